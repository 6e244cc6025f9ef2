// The invoice detail over the demo invoices, opened from the list as a user does: what each
// invoice shows, the exit rules of the header, the discount apportionment and saving with the
// renumbering audit (one row with the save, none when the save fails).
#include <gtest/gtest.h>

#include <optional>
#include <QDate>
#include <QDateEdit>
#include "tests/support/LibraryTestSupport.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalhe_Impostos.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); long long itemApportionmentCalls(); }

namespace {

using plat::ui::Form;
using plat::ui::MsgType;
using plat::ui::Result;
using U_NotasEntrada::TF_NotasEntrada;
using U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe;

// Opens invoices from the list as a user does and checks the detail: its labels, panels and tabs,
// the exit rules of its edits, and saving. abre opens the list if needed and runs a test's action
// while the detail is shown. The detail edits the list's own invoice query, so nota() gives the
// record that both share. Results are read from that record, from the tables through host, and
// from the audit rows counted by auditoria.
class NotasEntradaDetalheTest : public librarytest::LibraryTest {
protected:
    // No list is opened here, so a test can still change the demo rows or the configuration before
    // its first abre.
    NotasEntradaDetalheTest() : LibraryTest(true)
    {
        erpdb::registerInvoiceRoutines();
        erpdb::registerPermissionsRoutines();
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        erros.emplace([this](const std::exception& e, QObject*) { textosErro << plat::ui::errorText(e); });
    }
    // Deletes the list while the handler that writes to textosErro is still in place, because the
    // members are destroyed after this body.
    ~NotasEntradaDetalheTest() override
    {
        delete lista;
        processDeferredDeletes();
    }

    void abreLista()
    {
        lista = invoicestest::abreListaNotas();
    }

    // Opens the invoice from the list; the action runs on the shown detail.
    void abre(int sequencial, const std::function<void(TF_NotasEntradaDetalhe&)>& acao)
    {
        // A later abre in the same test uses the same list, with whatever it loaded when first
        // opened. A test that changes the configuration must delete the list and set the pointer
        // to null to get a new one.
        if (!lista) abreLista();
        ASSERT_TRUE(lista->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", sequencial)) << sequencial;
        // The action is queued before the click that shows the detail. The click returns when the
        // detail is closed, so code after abre sees the result of the save or the cancel.
        modal->then([&](Form&) { acao(*lista->Detalhe()); }, "F_NotasEntradaDetalhe");
        lista->B_Altera->click();
    }

    // Needs an open list. It stays usable after the detail is closed, because the query belongs to
    // the list.
    plat::db::Query& nota() { return *lista->Q_Nota_Entrada; }
    void sair(TF_NotasEntradaDetalhe& d) { d.B_Sair->click(); }
    // Types into a header edit and leaves it, as a user does, so its exit rule runs.
    static void digita(TF_NotasEntradaDetalhe&, plat::ui::DbEdit* e, const QString& texto)
    {
        plat::ui::focus(e);
        e->selectAll();
        // Typing an empty text would leave the selected content as it is, so the selection is
        // deleted with a key instead.
        if (texto.isEmpty()) plat::ui::pressKey(e, Qt::Key_Backspace);
        else plat::ui::typeText(e, texto);
        plat::ui::leave(e);
    }
    // Counts the log rows of the detail form for all invoices, so tests compare it with a count
    // taken before.
    long long auditoria()
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO.LOG_KALVO WHERE FORM = 'F_NotasEntradaDetalhe'").asInteger();
    }
    // Returns the visible item tabs in the fixed order of this list. Comparing the whole vector
    // also catches a tab that should have been hidden.
    std::vector<plat::ui::TabSheet*> abasDeItens(TF_NotasEntradaDetalhe& d)
    {
        std::vector<plat::ui::TabSheet*> v;
        for (auto* t : {d.TabSheetItens, d.TabSheetServicos, d.TabSheetItensNota, d.TabSheetEspecie, d.TabSheetDevolucao})
            if (d.PageControl1->tabVisible(t)) v.push_back(t);
        return v;
    }

    TF_NotasEntrada* lista = nullptr;
    QStringList textosErro;
    std::optional<plat::ui::ScopedExceptionHandler> erros;
};

// The action saves nothing: it checks what the detail shows once open, and what opening it set in
// the database session.
TEST_F(NotasEntradaDetalheTest, CattlePurchaseShowsItsMaterialItemsAndMarksTheSessionAsSupply)
{
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        EXPECT_EQ(d.caption(), "Detalhes Nota Entrada");
        EXPECT_EQ(d.PageControl1->activePage(), d.TabSheet1);
        EXPECT_EQ(d.LabelParte->text(), "Fornecedor");
        EXPECT_EQ(d.DBEdit1->dataField(), "CGC_FORNECEDOR");
        EXPECT_EQ(d.DBEdit1->text(), "123.456.789-09");
        EXPECT_EQ(abasDeItens(d), std::vector<plat::ui::TabSheet*>{d.TabSheetItens});
        EXPECT_EQ(d.Q_Item_Entrada->recordCount(), 2);
        EXPECT_EQ(d.Q_Item_Entrada->field("MATERIAL").asString(), "006001 - Boi gordo para abate");
        // The flag is held by the database package, so it is read through a function and not from
        // a table. Opening the detail sets it: 1 here, 0 for the return and the energy bill in the
        // tests below.
        EXPECT_EQ(host->scalar("SELECT KALVO_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO() FROM DUAL").asInteger(), 1);
        // A rural producer's invoice: values locked, no access key for a paper model.
        EXPECT_FALSE(d.Panel3->isEnabled());
        EXPECT_FALSE(d.DBEdit_ChaveAcessoNFe->isEnabled());
        EXPECT_FALSE(d.DBEditSubstituicao->isEnabled());
        EXPECT_FALSE(d.pnlNotaEnergiaEletrica->isVisibleTo(&d));
        EXPECT_FALSE(d.PnlControleTimbrado->isVisibleTo(&d));
        EXPECT_EQ(d.LabelEmpenho->text(), "Empenho");
        EXPECT_TRUE(d.PageControl1->tabVisible(d.TabSheetImpostos));
        EXPECT_TRUE(d.abaImpostos()->Q_Grid_Tributacao->active());
        EXPECT_TRUE(d.abaImpostos()->Q_Outra_Tributacao->active());
        EXPECT_TRUE(d.abaImpostos()->Q_Frete_Nota->active());
        // Asks for the group's own hidden flag, since its tab is not the active page and the group
        // is not on screen.
        EXPECT_FALSE(d.abaImpostos()->GrpTributacao->isHidden());
        EXPECT_FALSE(d.PageControl1->tabVisible(d.TabSheetRateioFrete));
        EXPECT_FALSE(d.PageControl1->tabVisible(d.TabSheetFinanceiro));
        // The number at opening, which the audit text later gives as the old one when the invoice
        // is renumbered.
        EXPECT_EQ(d.numero_antigo, 1212);
        sair(d);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// A return turns the party into the customer, both in the label and in the field behind the tax
// number edit, and has its own item query.
TEST_F(NotasEntradaDetalheTest, ReturnInvoiceLabelsThePartyCustomerAndShowsOnlyTheReturnTab)
{
    abre(4, [&](TF_NotasEntradaDetalhe& d) {
        EXPECT_EQ(d.LabelParte->text(), "Cliente");
        EXPECT_EQ(d.DBEdit1->dataField(), "CGC_CLIENTE");
        EXPECT_EQ(d.DBEditRazaoSocial->text(), "Supermercados Pantanal Ltda");
        EXPECT_EQ(abasDeItens(d), std::vector<plat::ui::TabSheet*>{d.TabSheetDevolucao});
        EXPECT_EQ(d.Q_Item_Devolucao->recordCount(), 2);
        EXPECT_EQ(d.Q_Item_Devolucao->field("VALOR_TOTAL").asFloat(), 11140.96);   // 286.4 kg x 38.90
        EXPECT_TRUE(d.B_Sair->isEnabled());
        EXPECT_EQ(host->scalar("SELECT KALVO_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO() FROM DUAL").asInteger(), 0);
        // No other taxes are added, changed or deleted on a return.
        for (QWidget* b : std::initializer_list<QWidget*>{d.abaImpostos()->b_adiciona_outros_impostos,
                                                          d.abaImpostos()->b_del_tributacao,
                                                          d.abaImpostos()->b_modifica_outros_impostos})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        sair(d);
    });
}

TEST_F(NotasEntradaDetalheTest, EnergyBillShowsThePanelAndTakesTheCompanysDefaultsWhereEmpty)
{
    // One field is null and the other 0, so that both forms of empty are shown to take the
    // company's defaults, 3 and 4.
    host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET CODIGO_TIPO_LIGACAO = NULL, CODIGO_GRUPO_TENSAO = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 13");
    abre(13, [&](TF_NotasEntradaDetalhe& d) {
        EXPECT_TRUE(d.pnlNotaEnergiaEletrica->isVisibleTo(&d));
        EXPECT_EQ(nota().field("CODIGO_TIPO_LIGACAO").asInteger(), 3);
        EXPECT_EQ(nota().field("CODIGO_GRUPO_TENSAO").asInteger(), 4);
        // Origin E without livestock: the free-description items.
        EXPECT_EQ(abasDeItens(d), std::vector<plat::ui::TabSheet*>{d.TabSheetItensNota});
        EXPECT_EQ(d.Q_ItemNotaServico->recordCount(), 3);
        EXPECT_TRUE(d.GroupBoxComplemento->isVisibleTo(&d));
        EXPECT_FALSE(d.DBEdit17->isVisibleTo(&d)) << "no transport modality on energy and freight";
        EXPECT_EQ(host->scalar("SELECT KALVO_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO() FROM DUAL").asInteger(), 0);
        // Opening the bill has already filled in the defaults, so the record is cancelled before
        // leaving to avoid the question about saving.
        nota().cancel();
        sair(d);
    });
    // Any other model hides the panel and sets both to 0.
    abre(12, [&](TF_NotasEntradaDetalhe& d) {
        EXPECT_FALSE(d.pnlNotaEnergiaEletrica->isVisibleTo(&d));
        EXPECT_EQ(nota().field("CODIGO_TIPO_LIGACAO").asInteger(), 0);
        EXPECT_EQ(nota().field("CODIGO_GRUPO_TENSAO").asInteger(), 0);
        nota().cancel();
        sair(d);
    });
}

TEST_F(NotasEntradaDetalheTest, CountryCodeDecidesTheStampPanelAndTheIvaCaption)
{
    // The same invoice is opened under both country codes, so the differences come from the
    // configuration alone. With 5860 the stamp panel and the IVA captions appear and changing
    // taxes is disabled; with 1058 it is the reverse.
    for (int pais : {5860, 1058}) {
        host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = " + std::to_string(pais));
        // The next abre must build a new list, made after the configuration was changed.
        delete lista;
        lista = nullptr;
        abre(35, [&](TF_NotasEntradaDetalhe& d) {
            EXPECT_EQ(d.PnlControleTimbrado->isVisibleTo(&d), pais == 5860) << pais;
            const int icms = d.DBGrid3->columnOf("ICMS");
            // Stops here if the column is missing, because the next line uses the result as an
            // index.
            ASSERT_GE(icms, 0);
            EXPECT_EQ(d.DBGrid3->column(icms).caption, pais == 5860 ? "IVA" : "ICMS");
            EXPECT_EQ(d.abaImpostos()->GrpTributacao->title(), pais == 5860 ? "IVA" : "ICMS/IPI/PIS/COFINS/ISS");
            EXPECT_EQ(d.abaImpostos()->b_update_tributacao->isEnabled(), pais != 5860);
            EXPECT_EQ(d.abaImpostos()->ModificaTributacao1->isEnabled(), pais != 5860);
            sair(d);
        });
    }
}

TEST_F(NotasEntradaDetalheTest, StampPanelStoresThePaymentFormItShows)
{
    // Under this country code the stamp panel is visible, so its payment form can take the focus.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 5860");
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        plat::ui::focus(d.DBCBFormaPagamento);
        d.DBCBFormaPagamento->setCurrentIndex(1);   // "CREDITO"
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible()) << textosErro.join("; ").toStdString();
    });
    EXPECT_EQ(host->scalar("SELECT FORMA_PAGAMENTO FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35").asText(), "CREDITO");
    // The column holds text, so the stored value is the word the box shows and not its index.
    EXPECT_EQ(host->scalar("SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE OWNER = 'KALVO_MAT' AND TABLE_NAME = 'NOTA_ENTRADA' AND COLUMN_NAME = 'FORMA_PAGAMENTO'").asText(), "VARCHAR2");
}

// The audit depends on the number having changed, not on the save: the first save changes the
// remarks and adds no row, the second goes from 1212 to 1213 and adds one.
TEST_F(NotasEntradaDetalheTest, RenumberedInvoiceSavedWritesExactlyOneAuditRow)
{
    const long long antes = auditoria();
    // Saved unchanged in number: no audit row.
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        nota().field("OBSERVACOES").setValue("Pesagem conferida.");
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(auditoria(), antes);
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        digita(d, d.DBEdit4, "1213");
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible()) << textosErro.join("; ").toStdString();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
    EXPECT_EQ(host->scalar("SELECT NOTA_ENTRADA FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35").asInteger(), 1213);
    // An assertion, because the queries below read the form's log row and need it to be there.
    ASSERT_EQ(auditoria(), antes + 1);
    const std::string texto = host->scalar("SELECT OBSERVACAO FROM KALVO.LOG_KALVO WHERE FORM = 'F_NotasEntradaDetalhe'").asText();
    // A match at position 0 means that the text starts with this prefix. What follows is the
    // moment of the save, which cannot be known in advance.
    EXPECT_EQ(texto.rfind("(Alteração) Numero Antigo da Nota: 1212 - Numero Novo da Nota: 1213 - Usuário: FISCAL - Data: ", 0), 0u) << texto;
    EXPECT_EQ(host->scalar("SELECT ACTION FROM KALVO.LOG_KALVO WHERE FORM = 'F_NotasEntradaDetalhe'").asText(), "update");
}

// A save is all or nothing in the database, while the screen keeps what was typed. The same detail
// is then saved again to show that the failure left it usable.
TEST_F(NotasEntradaDetalheTest, FailedSaveWritesNoAuditRowLeavesTheDatabaseAndKeepsTheEdits)
{
    const long long antes = auditoria();
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        // Kept as a copy, because the statement is replaced below and must be restored for the
        // second save.
        const QStringList original = lista->Upd_Nota_Entrada->modifySql.lines();
        // The apply step fails in the database.
        lista->Upd_Nota_Entrada->modifySql.assign({"UPDATE KALVO_MAT.NOTA_ENTRADA SET COLUNA_QUE_NAO_EXISTE = 1",
                                                   " WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA"});
        // The new number would call for an audit row, so the unchanged count after the failure
        // shows that the row was rolled back or not written.
        digita(d, d.DBEdit4, "1299");
        nota().field("OBSERVACOES").setValue("Lote 14 corrigido.");
        d.B_Grava->click();
        ASSERT_EQ(textosErro.size(), 1);
        EXPECT_TRUE(d.isVisible()) << "the detail stays open";
        EXPECT_EQ(auditoria(), antes) << "no audit row of a failed save";
        EXPECT_FALSE(nota().database()->inTransaction());
        EXPECT_EQ(host->scalar("SELECT NOTA_ENTRADA FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35").asInteger(), 1212);
        // Still null, so the failed save did not leave its update time behind either.
        EXPECT_TRUE(host->scalar("SELECT DATA_ATUALIZACAO FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35").isNull());
        // The record must still be in edit: the second save stores these same values without
        // anything being typed again.
        EXPECT_EQ(nota().state(), plat::db::DataSetState::Edit);
        EXPECT_EQ(nota().field("NOTA_ENTRADA").asInteger(), 1299);
        EXPECT_EQ(d.DBEdit4->text(), "1299");
        EXPECT_EQ(nota().field("OBSERVACOES").asString(), "Lote 14 corrigido.");
        // Mended, the next save stores the edits with their one audit row.
        lista->Upd_Nota_Entrada->modifySql.assign(original);
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    // Two attempts, one row: the failed save added nothing and the successful one added its own.
    EXPECT_EQ(auditoria(), antes + 1);
    EXPECT_EQ(host->scalar("SELECT NOTA_ENTRADA FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35").asInteger(), 1299);
}

TEST_F(NotasEntradaDetalheTest, SaveRefusedByAnExitRuleWritesNoAuditRowAndLeavesNoTransaction)
{
    // With this flag the category of invoice 12 shows the panel that holds the edits typed into
    // below.
    host->execute("UPDATE KALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 40");
    const long long antes = auditoria();
    abre(12, [&](TF_NotasEntradaDetalhe& d) {
        const int numero = int(nota().field("NOTA_ENTRADA").asInteger());
        digita(d, d.DBEdit4, QString::number(numero + 1));
        // The cost object typed last is left by the save itself, and its exit rule refuses it.
        plat::ui::focus(d.DBEdit47);
        // The refusal must come from B_Grava leaving this edit. If another control were active,
        // the exit rule would not run inside the save.
        ASSERT_EQ(d.activeControl(), d.DBEdit47);
        d.DBEdit47->selectAll();
        plat::ui::typeText(d.DBEdit47, "999");
        dialogs->expect(MsgType::Warning, QString::fromUtf8("Objeto de Custo não esta Ativo!!"));
        d.B_Grava->click();
        EXPECT_TRUE(d.isVisible());
        // Unlike the failure in the database, this refusal comes before the invoice is written,
        // yet it must also close the transaction.
        EXPECT_FALSE(nota().database()->inTransaction()) << "the audit row's transaction is gone with the refusal";
        EXPECT_EQ(auditoria(), antes);
        EXPECT_EQ(nota().field("NOTA_ENTRADA").asInteger(), numero + 1) << "the edits stay";
        // The edits survived the refusal, so they are dropped here to leave without a question.
        nota().cancel();
        sair(d);
    });
    EXPECT_EQ(auditoria(), antes);
}

// Answering No closes the detail and cancels the record. The old remarks are then read from the
// list's query, which shows that the draft is gone from the shared record too.
TEST_F(NotasEntradaDetalheTest, ClosingWithChangesAsksAndNoCancelsThem)
{
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        nota().field("OBSERVACOES").setValue("Rascunho");
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
        sair(d);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(nota().field("OBSERVACOES").asString(), QString::fromUtf8("Lote 14 - 48 cabeças, pesagem na balança da fazenda."));
    EXPECT_EQ(auditoria(), 0);
}

// One exit rule as data: the text typed into an edit, the warning it raises and the field it
// leaves behind. The edit is named by its object name, which the test uses to find it.
struct CasoSaida {
    const char* nome;
    const char* edit;
    const char* texto;
    const char* mensagem;       // warning; empty: none
    const char* campo;          // field checked afterwards
    const char* esperado;       // its value ("" = null)
};

// Joins the detail fixture with a CasoSaida parameter, so one test body serves the whole table of
// cases.
class SaidaTest : public NotasEntradaDetalheTest, public ::testing::WithParamInterface<CasoSaida> {};

TEST_P(SaidaTest, ExitRuleOfTheHeader)
{
    const CasoSaida& c = GetParam();
    // The fuel invoice, its category showing the carrier panel with the transport modality.
    host->execute("UPDATE KALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 40");
    abre(12, [&](TF_NotasEntradaDetalhe& d) {
        auto* e = d.findChild<plat::ui::DbEdit*>(c.edit);
        // A misspelt edit name in the table fails here instead of through a null pointer.
        ASSERT_NE(e, nullptr);
        // Expected before typing, because leaving the edit at the end of digita is what raises the
        // warning.
        if (*c.mensagem) dialogs->expect(MsgType::Warning, QString::fromUtf8(c.mensagem));
        digita(d, e, QString::fromUtf8(c.texto));
        const plat::db::Field& f = nota().field(c.campo);
        // A null field is compared as an empty text, which is why the table can write "" for null.
        // Numbers are compared as text too, such as "2003" for the supplier's code.
        EXPECT_EQ(f.isNull() ? QString() : f.asString(), QString::fromUtf8(c.esperado));
        // A refused value keeps the user in the edit. Cases without a message make no claim about
        // the focus.
        if (*c.mensagem) EXPECT_EQ(d.activeControl(), e) << "the focus goes back to the edit";
        nota().cancel();
        sair(d);
    });
}

// The rules are covered by pairs of found and unfound values. For example, modality 02 copies the
// description FERROVIÁRIO, while 77 warns and leaves the modality's id null. The unknown supplier
// is the quiet case: no warning, but the party's name is cleared.
INSTANTIATE_TEST_SUITE_P(Cabecalho, SaidaTest, ::testing::Values(
    CasoSaida{"UnknownTransportModality", "DBEdit17", "77", "Modalidade de Transporte não encontrada!", "ID_MODALIDADE_TRANSPORTE", ""},
    CasoSaida{"TransportModalityCopiesItsRow", "DBEdit17", "02", "", "DESCRICAO_MODALIDADE_TRANSP", "FERROVIÁRIO"},
    CasoSaida{"EmptyTransportModalityClearsIt", "DBEdit17", "", "", "UTILIZA_PLACA", "0"},
    CasoSaida{"UnknownDocumentModel", "DBEdtModeloDocumento", "99", "Modelo do Documento inválido ou não cadastrado!", "ID_MODELO_DOCUMENTO_EFD", ""},
    CasoSaida{"DocumentModelTakesItsId", "DBEdtModeloDocumento", "55", "", "ID_MODELO_DOCUMENTO_EFD", "1"},
    CasoSaida{"UnknownSupplierTaxNumberClearsTheParty", "DBEdit1", "00.000.000/0000-00", "", "RAZAO_SOCIAL_FORNECEDOR", ""},
    CasoSaida{"SupplierTaxNumberTakesItsRow", "DBEdit1", "04.512.778/0001-30", "", "CODIGO_FORNECEDOR", "2003"},
    CasoSaida{"CityTakesItsName", "DBEdit19", "5107602", "", "CID_ORIG_DESC", "Rondonópolis"},
    CasoSaida{"CarrierTakesItsName", "DBEdit52", "1", "", "RAZAO_SOCIAL_TRANSPORTADORA", "Transportes Boiadeiro Ltda"},
    CasoSaida{"InactiveCostObject", "DBEdit47", "999", "Objeto de Custo não esta Ativo!!", "DESCRICAO_OBJETO_CUSTO", ""}),
    [](const ::testing::TestParamInfo<CasoSaida>& i) { return std::string(i.param.nome); });

TEST_F(NotasEntradaDetalheTest, DiscountChangeApportionsOverTheItemsOrAsksWhenTaxesWereTypedByHand)
{
    // The values panel of a producer's invoice is locked: the rule runs as the edit's exit.
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        // Does by hand what leaving the edit would do: puts the discount in the record and runs
        // the edit's exit handler. The locked edit cannot be typed into.
        auto sai = [&](double desconto) {
            nota().field("DESCONTOS").setValue(desconto);
            plat::ui::runHandler(d.DBEdit39, [&] { plat::ui::events(d.DBEdit39).onExit(d.DBEdit39); });
        };
        // Changed after the detail was opened, and the question still appears: the exit rule looks
        // at the items when it runs.
        host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 1 WHERE SEQUENCIAL_ITEM_ENTRADA = 1");
        // Back at the show-time value: nothing runs.
        sai(0);
        // Taxes typed by hand: the question; No puts the old discount back.
        dialogs->expect(MsgType::Warning, QString::fromUtf8("Existem tributações que foram alteradas manualmente"), Result::No);
        sai(500);
        // The old discount is the one held when the detail was shown, 0. That leaves the next 500
        // a real change again.
        EXPECT_EQ(nota().field("DESCONTOS").asFloat(), 0.0);
        // No hand-typed taxes: saved and apportioned at once, the invoice back in edit.
        host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = 1");
        sai(500);
        EXPECT_EQ(nota().state(), plat::db::DataSetState::Edit);
        // Nothing is cancelled first: the discount has been saved already, so leaving raises no
        // question.
        sair(d);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
    EXPECT_EQ(host->scalar("SELECT DESCONTOS FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35").asReal(), 500.0);
    // The items' shares must add up to the header's discount exactly, with no cents lost in the
    // division.
    EXPECT_DOUBLE_EQ(host->scalar("SELECT SUM(VALOR_DESCONTO) FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35").asReal(), 500.0);
}

// Contrast with the producer's paper invoice, whose key edit is disabled: here the edit is open
// and the 44-character key is still there after a save without changes.
TEST_F(NotasEntradaDetalheTest, InterstateBoxesInvoiceIsSavedWithItsAccessKey)
{
    abre(7002, [&](TF_NotasEntradaDetalhe& d) {
        EXPECT_TRUE(d.DBEdit_ChaveAcessoNFe->isEnabled());
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible()) << "the detail stays open";
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
    EXPECT_EQ(host->scalar("SELECT LENGTH(CHAVE_ACESSO_NFE) FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 7002").asInteger(), 44);
}

// The boxes bought from Sao Paulo (invoice 7002, its values open), the item's taxes typed by
// hand: typing a discount and leaving the field asks once; Yes saves the discount and apportions
// it once, No puts the old discount back and stores nothing.
struct CasoDesconto {
    const char* nome;
    // The button the simulated user presses, taken from Result.
    int resposta;
    // The discount in the record after leaving the edit, the one stored in the invoice, and the
    // share stored in its item.
    double descontoNaTela, descontoGravado, descontoDoItem;
    // How many apportionment runs the answer must cause.
    long long rateios;
};

// The detail fixture again, with the answer to the question as its parameter.
class DescontoTest : public NotasEntradaDetalheTest, public ::testing::WithParamInterface<CasoDesconto> {};

TEST_P(DescontoTest, DiscountTypedOverHandTypedTaxesAsksOnce)
{
    const CasoDesconto& c = GetParam();
    host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 1 WHERE SEQUENCIAL_ITEM_ENTRADA = 7004");
    // The counter goes on across tests in the same process, so the difference is compared and not
    // the value.
    const long long antes = erpdb::itemApportionmentCalls();
    abre(7002, [&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.DBEdit39->isEnabled());
        dialogs->expect(MsgType::Warning, QString::fromUtf8("Existem tributações que foram alteradas manualmente"), c.resposta);
        // Typed with a decimal comma, as on screen; the record then holds 250.
        digita(d, d.DBEdit39, QStringLiteral("250,00"));
        EXPECT_DOUBLE_EQ(nota().field("DESCONTOS").asFloat(), c.descontoNaTela);
        EXPECT_EQ(erpdb::itemApportionmentCalls() - antes, c.rateios);
        // After Yes the discount is already stored, so this cancel does not undo it, as the
        // queries below confirm.
        nota().cancel();
        sair(d);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
    EXPECT_DOUBLE_EQ(host->scalar("SELECT DESCONTOS FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 7002").asReal(),
                     c.descontoGravado);
    // An item without a discount may hold null, which NVL turns into the 0 expected after No.
    EXPECT_DOUBLE_EQ(host->scalar("SELECT NVL(VALOR_DESCONTO, 0) FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 7004").asReal(),
                     c.descontoDoItem);
}

// Yes gives 250 in the record, the invoice and the item with one apportionment. No gives 0 in the
// three places and no apportionment.
INSTANTIATE_TEST_SUITE_P(Respostas, DescontoTest, ::testing::Values(
    CasoDesconto{"YesSavesAndApportions", Result::Yes, 250, 250, 250, 1},
    CasoDesconto{"NoPutsTheOldDiscountBack", Result::No, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CasoDesconto>& i) { return std::string(i.param.nome); });

// Reaches the carrier search both ways: F3 on the edit with a choice made, and the button with the
// search cancelled. The name is checked as well as the code, because the exit rule fills it in
// after the choice.
TEST_F(NotasEntradaDetalheTest, F3SearchesTheCarrierAndItsExitRuleFillsTheName)
{
    host->execute("UPDATE KALVO_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 40");
    abre(12, [&](TF_NotasEntradaDetalhe& d) {
        modal->then([&](Form& f) {
            auto* busca = plat::ui::control<QLineEdit>(&f, "Word_Search");
            plat::ui::typeText(busca, "rodoboi");
            plat::ui::pressEnter(busca);   // one hit: chosen at once
        }, "F_PesquisaGlobal5");
        plat::ui::pressKey(d.DBEdit52, Qt::Key_F3);
        EXPECT_EQ(nota().field("SEQUENCIAL_TRANSPORTADORA").asInteger(), 2);
        EXPECT_EQ(nota().field("RAZAO_SOCIAL_TRANSPORTADORA").asString(), "Rodoboi Transportes de Gado Ltda");
        // A cancelled search changes nothing.
        modal->then([&](Form& f) { plat::ui::control<plat::ui::ToolButton>(&f, "B_Cancela")->click(); }, "F_PesquisaGlobal5");
        d.SpeedButton10->click();
        // Still carrier 2 from the first search, so cancelling did not clear the field either.
        EXPECT_EQ(nota().field("SEQUENCIAL_TRANSPORTADORA").asInteger(), 2);
        nota().cancel();
        sair(d);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// The button must put the item's row in edit before the editor is shown, which is checked from
// inside the editor. The editor is then left without saving.
TEST_F(NotasEntradaDetalheTest, ItemModifyOpensTheMaterialItemEditorOnTheRow)
{
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        // The item buttons act on the items tab, so it is brought to the front as a user would.
        d.PageControl1->setActivePage(d.TabSheetItens);
        EXPECT_TRUE(d.b_modifica_item->isEnabled());
        // Queued before the click on b_modifica_item, which does not return until the editor is
        // closed.
        modal->then([&](Form& f) {
            EXPECT_EQ(d.Q_Item_Entrada->state(), plat::db::DataSetState::Edit);
            // The editor gives an item without a use the consumption use, so leaving asks.
            dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
            plat::ui::control<plat::ui::ToolButton>(&f, "B_Sair")->click();
        }, "F_NotasEntradaDetalheItem");
        d.b_modifica_item->click();
        EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
        sair(d);
    });
}

// With the unified chart, saving checks the invoice's cost object against those the account
// allows. The refusal leaves the detail open, so the cost object can be corrected and saved in the
// same session.
TEST_F(NotasEntradaDetalheTest, UnifiedChartRefusesACostObjectTheAccountDoesNotAllow)
{
    host->execute("UPDATE KALVO.CONFIG_KALVO SET PLANO_CONTAS_UNIFICADO = 1");
    // Allows cost object 20 for the account. Object 30 is not added, so the first save is refused
    // and the second goes through.
    host->execute("INSERT INTO KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) VALUES (2, 20)");
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        EXPECT_EQ(d.LabelEmpenho->text(), QString::fromUtf8("Conta Contábil"));
        nota().field("CODIGO_EMPENHO").setValue("3.1.01");
        nota().field("CODIGO_OBJETO_CUSTO").setValue(30);
        // Of type Error, unlike the Warning given by the exit rule for an inactive cost object.
        dialogs->expect(MsgType::Error, QString::fromUtf8("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "));
        d.B_Grava->click();
        EXPECT_TRUE(d.isVisible());
        // An allowed one saves.
        nota().field("CODIGO_OBJETO_CUSTO").setValue(20);
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    // Read after closing: 20 was stored, and the refused 30 left no trace.
    EXPECT_EQ(host->scalar("SELECT CODIGO_OBJETO_CUSTO FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35").asInteger(), 20);
}

} // namespace
