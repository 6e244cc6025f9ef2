// The CT-e documents dialog: the contract and the declaration of each selected CT-e filled from
// their models in the run's order, the authorisation check over the whole selection, and the
// freight letter and fuelling report handed to the opening screen.
#include <memory>
#include "fiscal_dialogs/U_eDocImpressaoDocumentos.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/office/OfficeDocument.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_dialogs/ModeloDocumentoFixture.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using U_eDocImpressaoDocumentos::TF_eDocImpressaoDocumentos;
namespace api = fiscal_dialogs::api;

using kalvotest::u;

// The opening manager screen: only what the dialog asks of it.
class TelaManager : public U_ControleTipoDocumento::ITelaEDoc {
public:
    // Calls are logged in the order they arrive and compared as a whole list, so one call too many
    // fails a test just as a missing one does.
    QStringList chamadas;
    // Null is enough here: the selected CT-e do not come from this screen but from the IN-clause
    // rows that abre writes under key 16.
    plat::db::DataSet* NFeSelecionada() override { return nullptr; }
    plat::db::DataSet* ParametrosVendas() override { return nullptr; }
    bool abaRomaneioVisivel() const override { return false; }
    void dadosCancelamento(const QString&, const QString&, int, int, int, bool) override {}
    void exibirLog(const QString&, unsigned) override {}
    void resolverNFeFacade(plat::db::DataSet&) override {}
    // The bool is formatted as a number, so the flag shows in the log: printing gives "carta 1"
    // and viewing gives "abastecimento 0". An expected list therefore also checks which button was
    // behind the call.
    void imprimeCartaFrete(bool p) override { chamadas << QStringLiteral("carta %1").arg(p); }
    void previewAbastecimentoViagem(bool p) override { chamadas << QStringLiteral("abastecimento %1").arg(p); }
};

// Database rows, office models and the stub screen for these tests. The form, the files opened and
// the print jobs are observed through the inherited modal, dialogs, abertos and impressos.
class DocumentosCTeTest : public modelotest::ModeloDocumentoTest {
protected:
    // Seeds two chains that decide which boxes can be ticked. The contract comes from the
    // company's parameters, which name model 100; the declaration comes from entity 50, the payer,
    // which is linked to model 200. Changing an id here breaks a link that the tests rely on
    // without naming it.
    DocumentosCTeTest()
    {
        // Entity 61 carries the same number as company 1, 47318625000160, which is what makes trip
        // 11 the company's own fleet. Trip 10 goes to entity 60, which has a different number. The
        // one fuelling row belongs to trip 10, so trip 11 has nothing to report.
        for (const char* s : {
                 "INSERT INTO KALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (1, 'Matriz', '47318625000160')",
                 "INSERT INTO KALVO_VEN.PARAMETROS (CODIGO_EMPRESA, ID_MODELO_DOCUMENTO_CONTRATO) VALUES (1, 100)",
                 "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO) VALUES (50, 'Pagador Ltda', '1', 'C')",
                 "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO) VALUES (60, 'Agregado Ltda', '2', 'T')",
                 "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO) VALUES (61, 'Frota Própria', '47318625000160', 'T')",
                 "INSERT INTO KALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) VALUES (1, 'Agregado Ltda', 60)",
                 "INSERT INTO KALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) VALUES (2, 'Frota Própria', 61)",
                 "INSERT INTO KALVO_VEN.DOCUMENTOS_TRANSPORTADORA (CODIGO_EMPRESA, ID_ENTIDADE, ID_MODELO_DOCUMENTO) VALUES (1, 50, 200)",
                 "INSERT INTO KALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, SUBCONTRATACAO, SUBCONTRATADO_ID_ENTIDADE) VALUES (10, 1, 1, 60)",
                 "INSERT INTO KALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, SUBCONTRATACAO, SUBCONTRATADO_ID_ENTIDADE) VALUES (11, 1, 1, 61)",
                 "INSERT INTO KALVO_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, QUANTIDADE) VALUES (1, 10, 300)",
             })
            host->execute(s);
        // id, number, situation, emission form, trip
        cte(1, 501, "A", 1, 10);
        cte(2, 502, "A", 1, 10);
        // This CT-e and the next share situation C and differ in the emission form, 1 against 5.
        // The authorisation test needs that single difference to show that the form decides the
        // outcome.
        cte(3, 503, "C", 1, 10);
        cte(4, 504, "C", 5, 10);
        cte(5, 505, "A", 1, 11);   // carried by the company's own fleet: no contract
        // CT-e 1 alone has a freight letter. In a selection of 1 and 2 the box is still enabled,
        // so one CT-e with a row is enough; for CT-e 5 it stays disabled.
        host->execute("INSERT INTO KALVO_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, SUBCONTRATADO_ID_ENTIDADE) VALUES (1, 1, 60)");
        // The tags must be spelled like the columns of query 1001 below, since filling goes by
        // column name.
        modelo(100, "D", QStringLiteral("contrato"), officetest::docx({u("Contrato do CT-e <<NUMERO_DOCUMENTO>> com <<NOME>>")}));
        // The query reads key 17, while abre writes the selection under key 16. The expected texts
        // name one CT-e per document, so key 17 has to hold a single CT-e each time a model is
        // filled; with both in it, the query would return two rows. Both joins go by id, giving
        // one row per CT-e.
        consulta(1001, 100, "CTE", QStringLiteral("SELECT C.NUMERO_DOCUMENTO, E.NOME FROM KALVO_FIS.CTE C, KALVO_FIS.CTE_VIAGEM V, KALVO_VEN.ENTIDADE E"
                                                  " WHERE C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 17)"
                                                  " AND V.ID_CTE_VIAGEM = C.ID_CTE_VIAGEM AND E.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE"));
        // An ODT model beside the DOCX one, so that one run has to handle both formats; the copies
        // end in .odt and .doc accordingly.
        modelo(200, "D", QStringLiteral("declaracao"), officetest::odt({u("Declaração do CT-e <<NUMERO_DOCUMENTO>>")}));
        consulta(2001, 200, "CTE", QStringLiteral("SELECT NUMERO_DOCUMENTO FROM KALVO_FIS.CTE WHERE ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 17)"));
    }

    // Inserts a CT-e and its link to the trip. Payer role 0 with sender 50 is fixed, so each CT-e
    // made here has entity 50 as payer and thus the declaration of model 200.
    void cte(int id, int numero, const char* situacao, int forma, int viagem)
    {
        host->execute(QStringLiteral("INSERT INTO KALVO_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, TIPO_CTE,"
                                     " ID_CTE_VIAGEM, TOMADOR_PAPEL, REMETENTE_ID_ENTIDADE) VALUES (%1, 1, %2, '%3', %4, 0, %5, 0, 50)")
                          .arg(id).arg(numero).arg(QString::fromLatin1(situacao)).arg(forma).arg(viagem)
                          .toStdString());
        // %1 appears twice, so the CT-e id also serves as the key of the link row: cte(2, 502,
        // "A", 1, 10) writes (2, 10, 2). Ids must therefore differ between calls.
        host->execute(QStringLiteral("INSERT INTO KALVO_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) VALUES (%1, %2, %1)")
                          .arg(id).arg(viagem).toStdString());
    }

    // The dialog as the manager opens it for these CT-e; `acao` drives it while it is shown.
    void abre(std::initializer_list<int> ctes, const std::function<void(TF_eDocImpressaoDocumentos&)>& acao)
    {
        // Key 16 is emptied first because a test may open the dialog more than once. Without this,
        // CT-e 3 from the first turn of the authorisation test would still be selected in the
        // second and stop it too.
        U_KALVO::LimpaClausulaIn(16);
        for (int id : ctes) U_KALVO::InsereClausulaIn(16, plat::Variant(id));
        // The dialog is obtained by name from the registry, as a caller would, so its registration
        // is exercised too. A failed assertion here leaves abre alone; the calling test goes on
        // with its own checks.
        const auto* f = api::DialogRegistry::get<api::ITF_eDocImpressaoDocumentos::Fabrica>(
            QString::fromLatin1(api::ITF_eDocImpressaoDocumentos::kNome));
        ASSERT_TRUE(f && *f);
        auto d = (*f)(tela);
        // The handler has to be queued before ShowModal, which does not return until the form is
        // closed. The click on B_Sair after the action is what ends it.
        modal->then([&](plat::ui::Form& form) {
            auto& t = dynamic_cast<TF_eDocImpressaoDocumentos&>(form);
            acao(t);
            t.B_Sair->click();
        });
        d->ShowModal();
    }
    // Sets all four boxes, so that a test does not depend on which ones the dialog ticked when it
    // opened.
    static void marca(TF_eDocImpressaoDocumentos& t, bool carta, bool abastecimento, bool contrato, bool declaracao)
    {
        t.chkCartaFrete->setChecked(carta);
        t.chkAbastecimento->setChecked(abastecimento);
        t.chkContrato->setChecked(contrato);
        t.chkDeclaracao->setChecked(declaracao);
    }

    TelaManager tela;
};

TEST_F(DocumentosCTeTest, TwoCTeWithContractAndDeclarationGiveFourDocumentsInOrder)
{
    // Starts at -1 so that an action that never ran cannot pass for a run with a count. The value
    // is copied out while the form is still open.
    int cont = -1;
    abre({1, 2}, [&](TF_eDocImpressaoDocumentos& t) {
        EXPECT_TRUE(t.chkContrato->isEnabled() && t.chkContrato->isChecked());
        EXPECT_TRUE(t.chkDeclaracao->isEnabled() && t.chkDeclaracao->isChecked());
        EXPECT_TRUE(t.chkCartaFrete->isEnabled() && t.chkCartaFrete->isChecked());
        EXPECT_TRUE(t.chkAbastecimento->isEnabled());
        marca(t, false, false, true, true);
        // The message appears during the click, so its expectation must be queued before it.
        dialogs->expect(MsgType::Information, u("Processo Concluído!"));
        t.B_Visualiza->click();
        cont = t.Motor.cont;
    });
    EXPECT_EQ(dialogs->pending(), 0u);
    EXPECT_EQ(cont, 4);
    // Per CT-e the contract before the declaration; each copy in the run's slot, all shown.
    const QString p = pasta();
    // In the two digits of each name the first follows the CT-e and the second is the running copy
    // number over the whole run: 10 and 11 for the first CT-e, 22 and 23 for the second. The size
    // is settled here before the loop below indexes the list.
    ASSERT_EQ(abertos, (QStringList{p + QStringLiteral("contrato-10.doc"), p + QStringLiteral("declaracao-11.odt"), p + QStringLiteral("contrato-22.doc"),
                                    p + QStringLiteral("declaracao-23.odt")}));
    const QStringList textos = {u("Contrato do CT-e 501 com Agregado Ltda\n"), u("Declaração do CT-e 501\n"),
                                u("Contrato do CT-e 502 com Agregado Ltda\n"), u("Declaração do CT-e 502\n")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plat::office::Document::open(abertos[i])->plainText(), textos[i]) << i;
    // Neither the freight letter nor the fuelling report was ticked, so the opening screen must
    // not have been called.
    EXPECT_TRUE(tela.chamadas.isEmpty());
    EXPECT_TRUE(impressos.isEmpty());
}

TEST_F(DocumentosCTeTest, PrintingGoesToTheCurrentPrinterOneCopyEachAndClosesTheApplication)
{
    abre({1, 2}, [&](TF_eDocImpressaoDocumentos& t) {
        // With the declaration left out the copy number advances once per CT-e, so the second
        // contract is 21 here and not 22 as in the run with both kinds.
        marca(t, false, false, true, false);
        dialogs->expect(MsgType::Information, u("Processo Concluído!"));
        t.B_Imprime->click();
        // Checked while the dialog is still open: the print run itself lets go of the office
        // application, without waiting for the form to close.
        EXPECT_EQ(t.Motor.MSWord, nullptr);
    });
    EXPECT_EQ(dialogs->pending(), 0u);
    ASSERT_EQ(impressos.size(), 2);
    // A print entry reads file, printer, number of copies. The start and the end are checked and
    // the printer name between them is left open, because it is whatever printer is current.
    EXPECT_TRUE(impressos[0].startsWith(u("contrato-10.doc "))) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[0].endsWith(u" 1")) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[1].startsWith(u("contrato-21.doc "))) << impressos[1].toStdString();
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(DocumentosCTeTest, AnUnauthorisedCTeInNormalEmissionStopsTheWholeRequest)
{
    // The second CT-e of the selection, and whether it must stop the request. CT-e 1 is authorised
    // in both cases, so the outcome depends on the other one.
    struct Caso {
        int outro;
        bool para;
    };
    // 503 cancelled in normal emission stops even the fuelling report; 504, in contingency, passes.
    for (const Caso& c : {Caso{3, true}, Caso{4, false}}) {
        // The stub screen lives as long as the test, so the log of the previous turn has to go.
        tela.chamadas.clear();
        abre({1, c.outro}, [&](TF_eDocImpressaoDocumentos& t) {
            // Fuelling alone is ticked: the check must stop a request that contains no office
            // document at all.
            marca(t, false, true, false, false);
            if (c.para)
                dialogs->expect(MsgType::Warning, u("O CT-e 503 Não esta com situação Autorizada! Por favor Verifique."));
            else
                dialogs->expect(MsgType::Information, u("Processo Concluído!"));
            t.B_Visualiza->click();
        });
        EXPECT_EQ(dialogs->pending(), 0u) << c.outro;
        // Both CT-e belong to trip 10, yet the report is asked for once for the selection, with 0
        // because it is viewed and not printed.
        EXPECT_EQ(tela.chamadas, c.para ? QStringList{} : QStringList{QStringLiteral("abastecimento 0")}) << c.outro;
        EXPECT_TRUE(abertos.isEmpty()) << c.outro;
    }
}

TEST_F(DocumentosCTeTest, FreightLetterAloneRunsNoOfficeDocument)
{
    abre({1}, [&](TF_eDocImpressaoDocumentos& t) {
        marca(t, true, false, false, false);
        dialogs->expect(MsgType::Information, u("Processo Concluído!"));
        t.B_Imprime->click();
        // A null pointer alone could also mean opened and closed again; together with a count of 0
        // it shows that no copy was made.
        EXPECT_EQ(t.Motor.MSWord, nullptr);
        EXPECT_EQ(t.Motor.cont, 0);
    });
    EXPECT_EQ(dialogs->pending(), 0u);
    EXPECT_EQ(tela.chamadas, QStringList{QStringLiteral("carta 1")});
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(impressos.isEmpty());
}

TEST_F(DocumentosCTeTest, KindsWithoutRowsCannotBeTickedAndNothingTickedIsRefused)
{
    // The own fleet's CT-e: no contract, no freight letter; its payer's declaration only.
    abre({5}, [&](TF_eDocImpressaoDocumentos& t) {
        // CT-e 5 fails each of the three for its own reason: its carrier is the company itself, it
        // has no row in CTE_CARTA_FRETE, and trip 11 has no fuelling.
        EXPECT_FALSE(t.chkContrato->isEnabled());
        EXPECT_FALSE(t.chkCartaFrete->isEnabled());
        EXPECT_FALSE(t.chkAbastecimento->isEnabled());
        EXPECT_TRUE(t.chkDeclaracao->isChecked());
        // The dialog ticked the declaration by itself, so it has to be cleared to reach the state
        // with nothing chosen. The refusal leaves the form open, and abre then closes it.
        t.chkDeclaracao->setChecked(false);
        dialogs->expect(MsgType::Warning, u("É Necessário Informar um Tipo de Documento!"));
        t.B_Visualiza->click();
    });
    EXPECT_EQ(dialogs->pending(), 0u);
    EXPECT_TRUE(abertos.isEmpty());
}

} // namespace
