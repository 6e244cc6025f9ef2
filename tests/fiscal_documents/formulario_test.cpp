// Paper invoices of the head office (it issues no NF-e) on the Manager screen: the print of the
// typing invoices of a shipment with their category's stored layout, the limit of 50, a category
// without layout, a stored template of another format, and the cancellation buttons.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace {

namespace reg = fiscal_dialogs::api::DialogRegistry;
namespace api = fiscal_dialogs::api;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// Answers Ok without showing anything and notes each number it is given in the fixture's list.
// numeros has no initial value, so the factory must set it before the dialog is used.
struct Confirmacao : api::ITF_eDocValidaNumeroNota {
    QList<int>* numeros;
    int ShowModal() override { return Result::Ok; }
    void setNumeroNota(int n) override { *numeros << n; }
};

// Plays an operator who fills in the cancellation and confirms: ShowModal passes the data to the
// screen through dadosCancelamento and then returns Ok. What setImprime receives goes to the
// fixture's list, where the test reads which kind of cancellation was asked for.
struct Cancelamento : api::ITF_eDocCancelamento {
    U_ControleTipoDocumento::ITelaEDoc* tela = nullptr;
    QList<int>* imprime;
    int ShowModal() override
    {
        tela->dadosCancelamento(QStringLiteral("Formulario danificado"), QStringLiteral("1"), 0, 0, 0, true);
        return Result::Ok;
    }
    void setImprime(int i) override { *imprime << i; }
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    bool vVariosDocumentosComLeitor() const override { return false; }
};

class Formulario : public edoctest::EDocTest {
protected:
    Formulario()
    {
        // Turns company 1 into one without NF-e. naTela() creates the screen later, so the screen
        // starts with this setting.
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1");
        // The factories registered here capture this fixture, so the destructor has to remove each
        // of them under the same name.
        reg::add(QString::fromLatin1(api::ITF_eDocValidaNumeroNota::kNome),
                 api::ITF_eDocValidaNumeroNota::Fabrica([this](U_ControleTipoDocumento::ITelaEDoc&) {
                     auto d = std::make_unique<Confirmacao>();
                     d->numeros = &confirmados;
                     return std::unique_ptr<api::ITF_eDocValidaNumeroNota>(std::move(d));
                 }));
        reg::add(QString::fromLatin1(api::kSetCustomForm), api::TSetCustomForm([this](const QString& n, double l, double a) {
                     // A form named Custom of 18 by 18 is noted as "Custom 18x18".
                     formularios << QStringLiteral("%1 %2x%3").arg(n).arg(l).arg(a);
                 }));
        reg::add(QString::fromLatin1(api::ITF_eDocCancelamento::kNome),
                 api::ITF_eDocCancelamento::Fabrica([this](U_ControleTipoDocumento::ITelaEDoc& t) {
                     auto d = std::make_unique<Cancelamento>();
                     d->tela = &t;
                     d->imprime = &imprime;
                     return std::unique_ptr<api::ITF_eDocCancelamento>(std::move(d));
                 }));
        // Printing is replaced by a function that notes the document's texts joined by blanks, one
        // entry for each document. The call gives back the previous printer, which is kept for the
        // destructor to restore.
        anterior = TF_eDoc::setImpressoraNota([this](const plat::report::Document& d, const QString&) {
            impressos << d.texts(0).join(u' ');
        });
    }
    ~Formulario() override
    {
        TF_eDoc::setImpressoraNota(anterior);
        for (const char* n : {api::ITF_eDocValidaNumeroNota::kNome, api::kSetCustomForm, api::ITF_eDocCancelamento::kNome})
            reg::remove(QString::fromLatin1(n));
    }
    // quantos typing paper invoices of the counter-sale category in the shipment 4901.
    void romaneio(int quantos)
    {
        // Ids run from 8001 and invoice numbers from 1000: 50 gives 8001 to 8050 and 1000 to 1049,
        // while 0 inserts nothing. A second call with a count above 0 in the same test would
        // repeat the ids.
        for (int i = 0; i < quantos; ++i) {
            const int id = 8001 + i;
            host->execute("INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, ESPECIE, SITUACAO, "
                          "FORMA_EMISSAO, EMITENTE, TIPO_DOCUMENTO, NOME_DEST, CNPJ_CPF_DEST, VALOR_TOTAL, DATA_CRIACAO) "
                          "VALUES (:id, 1, :n, '2', 'NF', 'D', 1, 1, 1, 'Cliente Balcao', '12345678909', 10.5, SYSDATE)",
                          {id, 1000 + i});
            // This row ties the invoice to shipment 4901 and to category 31, whose stored layout
            // the print uses.
            host->execute("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, "
                          "ID_NOTA_FISCAL, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (:s, 1, :n, 'A', :id, 4901, 31)",
                          {id, 1000 + i, id});
        }
    }
    void naTela(const std::function<void(U_ControleTipoDocumento::IImplementsEdoc&)>& entrada,
                const std::function<void(TF_eDoc&)>& checar)
    {
        auto* t = dynamic_cast<TF_eDoc*>(cria(1));
        bool mostrada = false;
        // The handler must be in place before entrada() runs, because that call shows the screen
        // modally and returns only after it is closed. The checks therefore run inside the
        // handler, while the screen is open.
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(*t);
            // A failed ASSERT in checar leaves only that function, so the form is still closed and
            // the test can end.
            f.close();
        }, QStringLiteral("F_eDoc"));
        entrada(*t);
        // Without this, a screen that never opened would pass, as none of the checks in checar
        // would have run.
        EXPECT_TRUE(mostrada);
    }
    void abrirRomaneio(const std::function<void(TF_eDoc&)>& checar)
    {
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4901)");
        naTela([](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarRomaneio(); }, checar);
    }
    long long contar(const char* sql) { return host->scalar(sql).asInteger(); }

    QList<int> confirmados, imprime;
    QStringList formularios, impressos;
    TF_eDoc::TImpressoraNota anterior;
};

TEST_F(Formulario, FiftyTypingInvoicesArePrintedAndMarkedFiftyOneRefused)
{
    romaneio(50);
    abrirRomaneio([&](TF_eDoc& t) {
        ASSERT_TRUE(t.Pnl_Impressao->isVisibleTo(&t)) << "the paper panel of a company without NF-e";
        t.btnImprimeNota->click();
    });
    EXPECT_EQ(impressos.size(), 50);
    EXPECT_TRUE(impressos.value(0).contains(QStringLiteral("1000"))) << impressos.value(0).toStdString();
    EXPECT_TRUE(impressos.value(0).contains(QStringLiteral("1234567890-9"))) << impressos.value(0).toStdString();
    EXPECT_EQ(confirmados, QList<int>{1000}) << "the number asked is the first invoice's";
    // The form size is set once for the whole run, not for each of the 50 invoices.
    EXPECT_EQ(formularios, QStringList{QStringLiteral("Custom 18x18")});
    EXPECT_EQ(contar("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL > 8000 AND SITUACAO = 'A'"), 50);

    // The printed invoices go back to typing so that the second run finds 51 candidates: these 50
    // and the one inserted below with the next id, 8051.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL > 8000");
    romaneio(0);
    // romaneio() could not add this one, since it would start again from 8001.
    host->execute("INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, ESPECIE, SITUACAO, "
                  "FORMA_EMISSAO, EMITENTE, TIPO_DOCUMENTO, DATA_CRIACAO) VALUES (8051, 1, 1050, '2', 'NF', 'D', 1, 1, 1, SYSDATE)");
    host->execute("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, ID_NOTA_FISCAL, "
                  "SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (8051, 1, 1050, 'A', 8051, 4901, 31)");
    impressos.clear();
    abrirRomaneio([&](TF_eDoc& t) {
        dialogs->expect(MsgType::Warning, texto("Atenção! Envio não permitido, selecione no máximo 50 Notas"));
        t.btnImprimeNota->click();
    });
    EXPECT_TRUE(impressos.isEmpty());
    // Not one of the 51 is marked as printed: the limit refuses the whole run instead of printing
    // the first 50.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL > 8000 AND SITUACAO = 'A'"), 0);
}

TEST_F(Formulario, AnInvoiceWithoutUsableLayoutStopsTheRunAndPrintsNothing)
{
    struct Caso {
        const char* nome;
        int id;
        const char* preparo;
        const char* mensagem;
    };
    // Invoice 172 belongs to a category with no layout and needs no change to the data. Invoice
    // 171 has one, so its stored template is replaced by text in another report format.
    const Caso casos[] = {
        {"category without layout", 172, "", "Layout não cadastrado na Categoria Remessa em Consignacao! Por favor, verifique!"},
        {"a template of another format", 171,
         "UPDATE KALVO_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = 'object ppReport1: TppReport' WHERE ID_LAYOUT_NOTA_FISCAL = 1",
         "não é um modelo de relatório desta instalação e nada foi impresso."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.preparo) host->execute(c.preparo);
        naTela([&](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarNFe(c.id); }, [&](TF_eDoc& t) {
            dialogs->expect(MsgType::Error, texto(c.mensagem));
            t.btnImprimeNota->click();
        });
        EXPECT_TRUE(impressos.isEmpty());
        EXPECT_EQ(host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {c.id}).asText(), "D");
    }
}

TEST_F(Formulario, FormOnlyCancelPassesOneAndIsOfferedOnlyOnTheShipmentTab)
{
    romaneio(1);
    // Cancelling takes a printed invoice, so the new one is moved from D to A first.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 8001");
    abrirRomaneio([&](TF_eDoc& t) {
        // The same call is made on both tabs, so the difference in BtnCancelaFormulario comes from
        // the tab alone.
        t.habilitaControlesImpressao(true, false);
        ASSERT_TRUE(t.BtnCancelaFormulario->isEnabled());
        t.b_SelecionarTodos->click();
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) Nota(s)?"), Result::Yes);
        t.BtnCancelaFormulario->click();
    });
    EXPECT_EQ(imprime, QList<int>{1});
    EXPECT_EQ(host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 8001").asText(), "C");

    naTela([](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarNFe(171); }, [&](TF_eDoc& t) {
        t.habilitaControlesImpressao(true, false);
        EXPECT_FALSE(t.BtnCancelaFormulario->isEnabled()) << "the invoice tab";
        EXPECT_TRUE(t.BtnCancelaIntegral->isEnabled());
        // A typing paper invoice is not cancelled: only printed (authorized) ones are.
        dialogs->expect(MsgType::Warning, texto("Não é permitido o cancelamento da(s) nota(s) 901 pois somente"));
        t.BtnCancelaIntegral->click();
        // The paper cancellation itself, reached with a typing invoice, warns and cancels nothing.
        dialogs->expect(MsgType::Warning, texto("na situação \"Impressa\"!"));
        // Calling the method directly goes past the button's own check and shows that the method
        // refuses a typing invoice by itself.
        t.cancelarNotaImpressa(171);
    });
    // Still the single entry from the first half: neither refusal passed anything on to the
    // cancellation dialog.
    EXPECT_EQ(imprime, QList<int>{1});
    EXPECT_EQ(host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 171").asText(), "D");
}

} // namespace
