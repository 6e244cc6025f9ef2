#pragma once
// The correction letters' tests: the demo database with the head office on a manager simulator
// (NF-e 1 authorised there; NF-e 4 with two letters and a recipient without an invoicing
// address), the screens made by their global names and driven through the modal runner, and
// the text-entry dialog's log kept for the test.
#include <functional>
#include <memory>
#include <QStringList>
#include "fiscal_dialogs/U_CartaCorrecaoEletronica.h"
#include "fiscal_dialogs/U_CartaCorrecaoEletronicaDetalhe.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/GlobalRegistry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/fiscal_documents/EDocFixture.h"

namespace ccetest {

using U_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica;
using U_CartaCorrecaoEletronicaDetalhe::TF_CartaCorrecaoEletronicaDetalhe;

inline QString u(const char* s) { return QString::fromUtf8(s); }

inline const std::string kChave1 = "50261147318625000160550010000012011100000010";
inline const std::string kChave4 = "50261147318625000160550010000003021100000040";
inline const std::string kChave5 = "51261147318625000160550010000015301100000050";

class CartaCorrecaoTest : public edoctest::EDocTest {
protected:
    CartaCorrecaoTest()
    {
        for (const std::string& k : {kChave1, kChave4}) {
            edocsim::Document d;
            d.key = k;
            d.numero = k.substr(25, 9);
            d.serie = "1";
            d.situacao = "AUTORIZADA";
            d.cstat = "100";
            d.protocolo = "150260000000001";
            sim.putDocument(d);
        }
        // The NF-e 4 has a second letter besides the demo's.
        host->execute("INSERT INTO KALVO_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIA, CORRECAO, TEXTO_CORRECAO, "
                      "SEQUENCIAL_EVENTO, DATA_REGISTRO_EVENTO, NUMERO_PROTOCOLO, DATA_CRIACAO, USUARIO_CRIACAO) "
                      "VALUES (2, 4, 2, 'Inclusão do lacre 00412 do veículo.', 'Inclusão do lacre 00412 do veículo.', "
                      "2, TRUNC(SYSDATE) - 1 + 0.45, '150260000900002', TRUNC(SYSDATE) - 1 + 0.45, 'FISCAL')");
    }

    // NF-e 4's recipient (1002) loses its invoicing addresses.
    void semEnderecoDeFaturamento() { host->execute("DELETE FROM KALVO_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 1002 AND TIPO_MAIL = 'FA'"); }

    std::shared_ptr<U_ControleTipoDocumento::IImplementsCCe> tela(const char* nome = "TF_CartaCorrecaoEletronica")
    {
        const auto* f = GlobalRegistry::callable<U_ControleTipoDocumento::TFabricaCCe>(QString::fromLatin1(nome));
        EXPECT_NE(f, nullptr) << nome;
        return f ? (*f)() : nullptr;
    }

    // Opens the letters of the NF-e, writes a new one with the text and presses "&OK"; `naTela`
    // runs on the screen after the dialog closed. The dialog's log is kept in `log`.
    short escreve(int nota, const QString& texto, const std::function<void(TF_CartaCorrecaoEletronica&)>& naTela = {},
                  const char* nome = "TF_CartaCorrecaoEletronica")
    {
        short qtde = -1;
        auto t = tela(nome);
        if (!t) return qtde;
        modal->then([&](plat::ui::Form& f) {
            auto& s = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
            s.B_Novo->click();
            if (naTela) naTela(s);
            s.B_Sair->click();
        });
        modal->then([&](plat::ui::Form& f) {
            auto& d = dynamic_cast<TF_CartaCorrecaoEletronicaDetalhe&>(f);
            d.cxMemoTextoCorrecao->setPlainText(texto);
            d.B_Grava->click();
            log = d.logProgresso->lines();
            aberto = d.isVisible();
            if (aberto) d.B_Sair->click();
        });
        t->gerenciarCCE(nota, qtde);
        return qtde;
    }

    int cartas(int nota)
    {
        return int(host->scalar("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :n", {nota}).asInteger());
    }
    QString coluna(int nota, int seq, const char* col)
    {
        const engine::Value v = host->scalar(std::string("SELECT NVL(TO_CHAR(") + col
                                                 + "), '-') FROM KALVO_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :n AND SEQUENCIAL_EVENTO = :s",
                                             {nota, seq});
        return QString::fromStdString(v.asText());
    }
    std::vector<edocsim::LoggedRequest> pedidos(const std::string& caminho) const
    {
        std::vector<edocsim::LoggedRequest> r;
        for (const auto& p : sim.log())
            if (p.path == "/ManagerAPIWeb/" + caminho) r.push_back(p);
        return r;
    }
    void falha(const std::string& caminho, edocsim::Failure tipo, const std::string& texto = "Erro simulado")
    {
        edocsim::PathFailure f;
        f.failure = tipo;
        f.text = texto;
        sim.failPath("/ManagerAPIWeb/" + caminho, f);
    }

    QStringList log;
    bool aberto = false;
};

} // namespace ccetest
