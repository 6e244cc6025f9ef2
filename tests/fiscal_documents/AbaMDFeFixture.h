#pragma once
// The MDF-e tab of the Manager screen on the demo database with the manager simulator: the demo
// manifests under key 16, the tab opened and driven, the marks set as the user ticks them, the
// manifest's columns and the requests the simulator received.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"

namespace mdfetest {

using U_eDoc::TF_eDoc;

class AbaMDFe : public edoctest::EDocTest {
protected:
    AbaMDFe()
    {
        for (int id : {611, 612, 613, 614, 615, 616})
            host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :id)", {id});
    }

    // Runs the checks on the MDF-e tab of the screen, then closes it.
    void naAba(const std::function<void(TF_eDoc&)>& checar)
    {
        TF_eDoc* t = dynamic_cast<TF_eDoc*>(cria(1));
        tela_ = t;
        bool mostrada = false;
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(*t);
            f.close();
        }, QStringLiteral("F_eDoc"));
        t->gerenciarMDFe();
        EXPECT_TRUE(mostrada);
    }
    // Marks exactly these manifests of the grid, as the user ticks and unticks them.
    static void marcar(TF_eDoc& t, const std::vector<int>& alvo)
    {
        plat::db::DataSet& ds = *t.Q_MDFe;
        for (ds.first(); !ds.eof(); ds.next()) {
            const int id = ds.field(QStringLiteral("ID_MDFE")).asInteger();
            const int valor = std::find(alvo.begin(), alvo.end(), id) != alvo.end() ? 1 : 0;
            if (ds.field(QStringLiteral("SEL")).asInteger() == valor) continue;
            ds.edit();
            ds.field(QStringLiteral("SEL")).setAsInteger(valor);
            ds.post();
        }
    }
    std::string coluna(int id, const char* c)
    {
        const engine::Value v = host->scalar(std::string("SELECT ") + c + " FROM KALVO_FIS.MDFE WHERE ID_MDFE = :id", {id});
        return v.isNull() ? "<null>" : v.asText();
    }
    std::string situacao(int id) { return coluna(id, "SITUACAO"); }
    std::string chave(int id) { return coluna(id, "CHAVE_ACESSO"); }
    std::vector<edocsim::LoggedRequest> pedidos(const std::string& caminho)
    {
        std::vector<edocsim::LoggedRequest> out;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path == caminho) out.push_back(r);
        return out;
    }
    // The manifest as the server holds it.
    void documento(int id, const std::string& situacaoManager)
    {
        edocsim::Document d;
        d.kind = "mdfe";
        d.key = chave(id);
        d.numero = coluna(id, "NUMERO_MDFE");
        d.serie = "1";
        d.situacao = situacaoManager;
        d.cstat = situacaoManager == "AUTORIZADA" ? "100" : situacaoManager == "CANCELADA" ? "135" : "999";
        d.motivo = situacaoManager == "AUTORIZADA" ? "Autorizado o uso do MDF-e" : "MDF-e " + situacaoManager;
        d.protocolo = "15026000099" + std::to_string(id);
        d.dtAutorizacao = "17/12/2026 10:00:00";
        d.dtCancelamento = "17/12/2026 11:30:00";
        d.nprotcanc = "15026000077" + std::to_string(id);
        sim.putDocument(d);
    }
    void script(const std::string& json) { sim.applyScript(json); }
    void set(const std::string& sql) { host->execute(sql); }
    QStringList log() const { return tela_->RichProgresso->lines(); }
    TF_eDoc* tela_ = nullptr;
};

} // namespace mdfetest
