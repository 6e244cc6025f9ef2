// The Manager screen on the demo database with the manager simulator: what each entry point
// shows, the status replies, the mode combo's rules, the mode change, the certificate notice,
// the EPEC indicator and the status button on a stepped clock, and the invoicing-date,
// purchase-order, MDF-e and printer checks.
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <vector>
#include <QAbstractItemView>
#include <QDate>
#include <QApplication>
#include <QKeyEvent>
#include "fiscal_documents/U_eDoc.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace {

namespace ctd = U_ControleTipoDocumento;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// Sends both halves of a keystroke straight to the widget, whether or not it has the focus.
// sendEvent is synchronous, so the handlers have run when this returns and the caller can check
// the result at once.
void tecla(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Base of the tests in this file. tela creates the screen on first use and telaNaNFe also loads an
// invoice without showing it. On a screen that is not shown isVisible is false for its child
// widgets, so those tests ask isVisibleTo(&t) instead.
class TelaEDoc : public edoctest::EDocTest {
protected:
    TF_eDoc& tela()
    {
        // Created once per test and only on the first call, so SQL and simulator settings made
        // before that call are already in place when the screen is built.
        if (!tela_) tela_ = dynamic_cast<TF_eDoc*>(cria(1));
        return *tela_;
    }
    // The screen on the demo NF-e 1 with its company's session, not shown.
    TF_eDoc& telaNaNFe()
    {
        TF_eDoc& t = tela();
        // The query is closed before its parameter changes and then opened again, so the row read
        // is the one of invoice 1. setarParametrosEDoc comes last, with that row loaded.
        t.Q_NFe->close();
        t.Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(1);
        t.Q_NFe->open();
        t.setarParametrosEDoc(plat::Variant::null());
        return t;
    }
    // Counts the requests the simulator logged for exactly this path. Tests use it to prove that a
    // query was made once, or not at all.
    int pedidos(const std::string& caminho)
    {
        int n = 0;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path == caminho) ++n;
        return n;
    }
    // CLAUSULA_IN hands lists of ids to the screen, grouped by key. In these tests 14 carries
    // shipments or trips, 15 CT-e, 23 NFS-e, and 10 receives the receivable title of a selected
    // NFS-e.
    long long chave(int k)
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = :k", {k}).asInteger();
    }
    TF_eDoc* tela_ = nullptr;
};

// ---- entry points ----

struct CasoEntrada {
    const char* nome;
    std::vector<std::string> preparo;              // SQL run first
    // Takes the interface and not TF_eDoc, so each case can use only what IImplementsEdoc offers.
    std::function<void(ctd::IImplementsEdoc&)> chamar;
    std::vector<const char*> abas;                 // visible tabs; empty: the screen is not shown
    const char* ativa = nullptr;
    // A height of -1 is not checked, nor is a label or active tab given as nullptr.
    int altura = -1;
    const char* rotulo = nullptr;                  // LblDanfeDacte
    const char* aviso = nullptr;                   // the warning instead of the screen
    std::function<void(TF_eDoc&)> confere;         // more checks on the shown screen
    // Set to false by one case, to show that imported invoice 131 opens only for a caller that has
    // given its identifier. Without it the same call ends in the warning.
    bool identificador = true;                     // the invoice list's identifier
};

void PrintTo(const CasoEntrada& c, std::ostream* os) { *os << c.nome; }

class EntradasDaTela : public TelaEDoc, public ::testing::WithParamInterface<CasoEntrada> {};

TEST_P(EntradasDaTela, ShowTheirTabsButtonsAndHeight)
{
    const CasoEntrada& c = GetParam();
    // The preparation must come before tela, so that the screen is built on the changed data.
    for (const std::string& sql : c.preparo) host->execute(sql);
    TF_eDoc& t = tela();
    if (c.identificador) t.fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    // The warning is raised inside the entry point, so it has to be announced before the call.
    if (c.aviso) dialogs->expect(MsgType::Warning, texto(c.aviso));
    bool mostrada = false;
    // The entry point returns only after the modal screen closes. The checks are therefore
    // registered beforehand and run while the screen is up, and the handler must close it or the
    // call would not come back.
    if (!c.abas.empty()) {
        modal->then([&](plat::ui::Form&) {
            mostrada = true;
            QStringList visiveis;
            for (plat::ui::TabSheet* s : t.PageControl1->sheets())
                if (t.PageControl1->tabVisible(s)) visiveis << s->objectName();
            QStringList esperadas;
            for (const char* a : c.abas) esperadas << QString::fromLatin1(a);
            EXPECT_EQ(visiveis, esperadas);
            if (c.ativa) EXPECT_EQ(t.PageControl1->activePage()->objectName(), QString::fromLatin1(c.ativa));
            if (c.altura > 0) EXPECT_EQ(t.height(), c.altura);
            if (c.rotulo) EXPECT_EQ(t.LblDanfeDacte->text(), QString::fromLatin1(c.rotulo));
            if (c.confere) c.confere(t);
            t.close();
        }, QStringLiteral("F_eDoc"));
    }
    c.chamar(t);
    // Without this, a screen that never opened would skip the checks in the handler and the case
    // would pass.
    EXPECT_EQ(mostrada, !c.abas.empty());
}

// Shipment 4001 under key 14, the way gerenciarRomaneio receives its list. The entry clears the
// key at the end, so a test that opens the screen again has to insert a row again.
const std::string kRomaneio = "INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4001)";

// The cases are positional and fields left off keep their defaults, so a new field of CasoEntrada
// belongs at the end. Where a company does not use NF-e the expected height is 607 - 212 = 395,
// the form without its electronic panel.
INSTANTIATE_TEST_SUITE_P(
    Entradas, EntradasDaTela,
    ::testing::Values(
        CasoEntrada{"OwnNfe", {}, [](ctd::IImplementsEdoc& e) { e.gerenciarNFe(1); }, {"TabSheetNFe"}, "TabSheetNFe",
                    605, "DANFE", nullptr,
                    [](TF_eDoc& t) {
                        // Panel4 stays hidden for a single invoice and shows for a shipment, as
                        // the shipment case further down checks.
                        EXPECT_FALSE(t.Panel4->isVisible());
                        EXPECT_TRUE(t.btnComprovante->isVisible());
                        EXPECT_FALSE(t.GroupCancelamento->isVisible());
                        EXPECT_TRUE(t.pnlVerificaCertificado->isVisible());
                        EXPECT_TRUE(t.btnEnvia->isVisible());
                        // Visible, enabled and without a tooltip are checked apart, since a button
                        // can be shown and still be greyed out or carry a hint.
                        EXPECT_TRUE(t.btnEnvia->isEnabled()) << "the NF-e send is offered";
                        EXPECT_TRUE(t.btnEnvia->toolTip().isEmpty());
                        EXPECT_TRUE(t.btnImprime->isEnabled()) << "printing is offered";
                        EXPECT_TRUE(t.btnImprime->toolTip().isEmpty());
                        EXPECT_TRUE(t.btnDocumentos->isEnabled()) << "the documents action is offered";
                        EXPECT_TRUE(t.btnDocumentos->toolTip().isEmpty());
                    }},
        CasoEntrada{"CancelledNfeShowsTheCancellation", {}, [](ctd::IImplementsEdoc& e) { e.gerenciarNFe(3); },
                    {"TabSheetNFe"}, "TabSheetNFe", 605, nullptr, nullptr,
                    [](TF_eDoc& t) { EXPECT_TRUE(t.GroupCancelamento->isVisible()); }},
        CasoEntrada{"UnknownNfeWarns", {}, [](ctd::IImplementsEdoc& e) {
                        // Besides warning, the call gives back a record whose id_nota is 0, and
                        // this is how a caller can tell that nothing was managed.
                        EXPECT_EQ(e.gerenciarNFe(999).id_nota, 0);
                    }, {}, nullptr, -1, nullptr, "Nenhum documento eletrônico (Próprio) a ser gerenciado"},
        CasoEntrada{"ImportedNfe", {}, [](ctd::IImplementsEdoc& e) { e.gerenciarNFe(131); }, {"TabSheetDFe"},
                    "TabSheetDFe", 531, "DANFE", nullptr,
                    [](TF_eDoc& t) {
                        // Imported NF-e and CT-e share one tab sheet. The caption, with a blank on
                        // either side, and the DANFE or DACTE label tell them apart.
                        EXPECT_EQ(t.PageControl1->tabText(t.PageControl1->indexOf(t.TabSheetDFe)), QStringLiteral(" NFe "));
                        EXPECT_TRUE(t.btnPreview->isVisible());
                        EXPECT_TRUE(t.btnImprime->isVisible());
                        EXPECT_TRUE(t.btnExporta->isVisible());
                        // An imported document can be previewed, printed and exported, but
                        // sending, cancelling and the choice of mode are withdrawn.
                        EXPECT_FALSE(t.btnEnvia->isVisible());
                        EXPECT_FALSE(t.btnCancela->isVisible());
                        EXPECT_FALSE(t.GroupBoxEdoc->isVisible());
                        EXPECT_FALSE(t.comboModo->isEnabled());
                    }},
        CasoEntrada{"ImportedCte", {}, [](ctd::IImplementsEdoc& e) { e.gerenciarNFe(132); }, {"TabSheetDFe"},
                    "TabSheetDFe", 531, "DACTE", nullptr,
                    [](TF_eDoc& t) {
                        EXPECT_EQ(t.PageControl1->tabText(t.PageControl1->indexOf(t.TabSheetDFe)), QStringLiteral(" CTe "));
                    }},
        CasoEntrada{"ImportedNfeWithoutTheListsIdentifier", {}, [](ctd::IImplementsEdoc& e) { e.gerenciarNFe(131); },
                    {}, nullptr, -1, nullptr, "Nenhum documento eletrônico (Próprio) a ser gerenciado", {}, false},
        CasoEntrada{"CompanyWithoutNfeGetsThePaperPanel",
                    {"UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1"},
                    [](ctd::IImplementsEdoc& e) { e.gerenciarNFe(1); }, {"TabSheetNFe"}, "TabSheetNFe", 607 - 212,
                    nullptr, nullptr,
                    [](TF_eDoc& t) {
                        // The electronic panel gives way to the paper-form one, and with no
                        // electronic documents the certificate check is hidden too.
                        EXPECT_FALSE(t.Panel1->isVisible());
                        EXPECT_TRUE(t.Pnl_Impressao->isVisible());
                        EXPECT_FALSE(t.BtnCancelaFormulario->isEnabled());
                        EXPECT_FALSE(t.pnlVerificaCertificado->isVisible());
                    }},
        CasoEntrada{"ShipmentWithTripAndMasterShipmentsMdfe", {kRomaneio},
                    [](ctd::IImplementsEdoc& e) { e.gerenciarRomaneio(); },
                    {"TabSheetRomaneio", "TabSheetViagem", "TabSheetMDFe"}, "TabSheetRomaneio", 600, "DANFE", nullptr,
                    [](TF_eDoc& t) {
                        EXPECT_TRUE(t.Panel4->isVisible());
                        EXPECT_TRUE(t.btnExportaRomaneioExcel->isVisible());
                        EXPECT_EQ(t.Q_Romaneio->recordCount(), 4);
                        EXPECT_EQ(t.Q_Viagem->recordCount(), 2) << "the CT-e of the shipment's trip orders";
                        // Shipment 4001 belongs to trip 301 and yet shows MDF-e 71, while the Trip
                        // case enters the same trip directly and gets 72. The two entry points
                        // must not share one MDF-e lookup.
                        EXPECT_EQ(t.Q_MDFe->field(QStringLiteral("NUMERO_MDFE")).asInteger(), 71);
                        EXPECT_EQ(t.v_id_viagem_romaneio, 301);
                    }},
        CasoEntrada{"ShipmentCompanyWithoutNfe",
                    {kRomaneio, "UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1"},
                    [](ctd::IImplementsEdoc& e) { e.gerenciarRomaneio(); },
                    {"TabSheetRomaneio", "TabSheetViagem", "TabSheetMDFe"}, "TabSheetRomaneio", 607 - 212, nullptr,
                    nullptr, [](TF_eDoc& t) { EXPECT_FALSE(t.BtnCancelaFormulario->isEnabled()); }},
        CasoEntrada{"EmptyShipmentsShowNothing", {"INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 9999)"},
                    [](ctd::IImplementsEdoc& e) { e.gerenciarRomaneio(); }, {}},
        CasoEntrada{"Trip", {"INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 301)"},
                    [](ctd::IImplementsEdoc& e) { e.gerenciarViagem(); }, {"TabSheetViagem", "TabSheetMDFe"},
                    "TabSheetViagem", -1, "DACTE", nullptr,
                    [](TF_eDoc& t) {
                        EXPECT_FALSE(t.btnComprovante->isVisible());
                        EXPECT_EQ(t.Q_MDFe->field(QStringLiteral("NUMERO_MDFE")).asInteger(), 72);
                        // Position 3 depends on the document type: SVC-SP in the CT-e list, EPEC
                        // in the NF-e list. Code that works with positions has to know which list
                        // is loaded.
                        EXPECT_EQ(t.comboModo->itemText(3), QStringLiteral("SVC-SP")) << "the CT-e modes";
                    }},
        CasoEntrada{"EmptyTripWarns", {}, [](ctd::IImplementsEdoc& e) { e.gerenciarViagem(); }, {}, nullptr, -1,
                    nullptr, "Nenhum documento eletrônico a ser gerenciado"},
        CasoEntrada{"Cte",
                    {"INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) SELECT 15, ID_CTE FROM KALVO_FIS.CTE WHERE ID_CTE BETWEEN 201 AND 205"},
                    [](ctd::IImplementsEdoc& e) { e.gerenciarCTe(); }, {"TabSheetCTe"}, "TabSheetCTe", -1, "DACTE",
                    nullptr,
                    [](TF_eDoc& t) {
                        EXPECT_EQ(t.Q_Cte->recordCount(), 5);
                        // A CT-e still in typing comes up already marked, so the user need not
                        // select it before sending.
                        EXPECT_EQ(t.Q_Cte->field(QStringLiteral("SEL")).asInteger(), 1) << "801 in typing";
                    }},
        CasoEntrada{"EmptyCteWarns", {}, [](ctd::IImplementsEdoc& e) { e.gerenciarCTe(); }, {}, nullptr, -1, nullptr,
                    "Nenhum documento eletrônico (Próprio) a ser gerenciado"},
        CasoEntrada{"NfseFromTheCallersKey",
                    {"INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (23, 111)",
                     "INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (23, 112)"},
                    [](ctd::IImplementsEdoc& e) { e.gerenciarNFSe(23); }, {"TabSheetNFSe"}, "TabSheetNFSe", 600,
                    nullptr, nullptr, [](TF_eDoc& t) { EXPECT_EQ(t.Q_NFSe->recordCount(), 2); }},
        CasoEntrada{"PurchaseOrder", {}, [](ctd::IImplementsEdoc& e) { e.gerenciarOrdemCompra(701); },
                    {"TabSheetOrdemCompra"}, "TabSheetOrdemCompra", -1, nullptr, nullptr,
                    [](TF_eDoc& t) {
                        EXPECT_EQ(t.Q_OrdemCompra->recordCount(), 3) << "producer, complement, cancelled return";
                        EXPECT_FALSE(t.btnComprovante->isVisible());
                        // Order 701 has no guide in the demo data, so this flag is false here and
                        // turns true in the next case, which inserts one.
                        EXPECT_FALSE(t.V_ExistGuiaRecolhimento);
                        EXPECT_FALSE(t.V_ValidaSigSifApuracaoFechamentoAbate);
                    }},
        CasoEntrada{"PurchaseOrderWithGuidesKeepsTheFlagWhileShown",
                    {"INSERT INTO KALVO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (701, '77')"},
                    [](ctd::IImplementsEdoc& e) { e.gerenciarOrdemCompra(701); }, {"TabSheetOrdemCompra"}, nullptr, -1,
                    nullptr, nullptr, [](TF_eDoc& t) { EXPECT_TRUE(t.V_ExistGuiaRecolhimento); }}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TelaEDoc, ShipmentEntryClearsKey14AndTheFlagsAfterwards)
{
    host->execute(kRomaneio);
    // A handler serves one opening of the screen, so it is registered again before each call that
    // shows it. The call with shipment 9999 shows nothing and gets none.
    modal->then([](plat::ui::Form& f) { f.close(); }, QStringLiteral("F_eDoc"));
    tela().gerenciarRomaneio();
    EXPECT_EQ(chave(14), 0);
    // Looks at the state after the call has returned, when nothing of the last shipment may stay
    // loaded for the next entry.
    EXPECT_FALSE(tela().Q_Romaneio->active()) << "the screen's queries are closed";

    // No shipment has the number 9999, so the entry leaves before showing the screen. The clean-up
    // has to happen on that path too.
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 9999)");
    tela().gerenciarRomaneio();
    EXPECT_EQ(chave(14), 0) << "no shipment rows: key 14 cleared all the same";

    host->execute("INSERT INTO KALVO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (701, '1')");
    modal->then([](plat::ui::Form& f) { f.close(); }, QStringLiteral("F_eDoc"));
    tela().gerenciarOrdemCompra(701);
    // The flag is true while the screen is up, as the entry case with guides shows, and must be
    // false again here. Otherwise the order's state would leak into the next document managed.
    EXPECT_FALSE(tela().V_ExistGuiaRecolhimento) << "the purchase-order flags end with the call";
}

TEST_F(TelaEDoc, SelectionsAndCancellationAnswers)
{
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (23, 111)");
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (23, 112)");
    TF_eDoc& t = tela();
    modal->then([&](plat::ui::Form& f) {
        // Moves to the second of the two rows, so that selecting the current row differs from
        // simply selecting the first.
        t.Q_NFSe->last();
        plat::db::DataSet* sel = t.selecionarNFe();
        EXPECT_EQ(sel->recordCount(), 1) << "the NFS-e tab selects the current row";
        // Key 10 gets the title of the selected row. A row without a title must leave the key
        // empty, hence 0 or 1 depending on the field.
        EXPECT_EQ(chave(10), t.Q_NFSe->field(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).isNull() ? 0 : 1);
        // The answer is kept in a global of C_eDoc and not in the screen. The values 1, 5 and 6
        // differ so that a swapped argument shows: 6 has to arrive as the destination order.
        t.dadosCancelamento(QStringLiteral("Erro de digitação"), QStringLiteral("M"), 1, 5, 6, true);
        EXPECT_EQ(C_eDoc::respostaCancelamento.justificativa, QStringLiteral("Erro de digitação"));
        EXPECT_EQ(C_eDoc::respostaCancelamento.sequencial_pedido_destino, 6);
        EXPECT_TRUE(C_eDoc::respostaCancelamento.cancelamento_nota);
        // Compared as an interface pointer, because with several base classes the address of the
        // ITelaEDoc part can differ from that of the form. The check is made inside the handler,
        // while the screen is open.
        EXPECT_EQ(ctd::telaManagerAberta(), static_cast<ctd::ITelaEDoc*>(&t));
        f.close();
    }, QStringLiteral("F_eDoc"));
    t.gerenciarNFSe(23);
}

TEST_F(TelaEDoc, PaperCtSelectionLeavesOnlyPrintAndPreview)
{
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) SELECT 15, ID_CTE FROM KALVO_FIS.CTE WHERE ID_CTE BETWEEN 201 AND 205");
    TF_eDoc& t = tela();
    modal->then([&](plat::ui::Form& f) {
        // Mark the paper CT 805 (the last in number order) besides the typed 801.
        t.Q_Cte->locate(QStringLiteral("NUMERO_DOCUMENTO"), plat::Variant(805));
        // The mark is a field of the row, so it needs edit and post. Posting is enough to refresh
        // the buttons, as no update method is called before the checks.
        t.Q_Cte->edit();
        t.Q_Cte->field(QStringLiteral("SEL")).setAsInteger(1);
        t.Q_Cte->post();
        // With 801 and the paper CT both marked, the paper one decides: sending and cancelling go
        // off for the whole selection, even though 801 alone could be sent.
        EXPECT_TRUE(TF_eDoc::habilitacaoPedida(t.btnImprime));
        EXPECT_TRUE(TF_eDoc::habilitacaoPedida(t.btnPreview));
        EXPECT_FALSE(TF_eDoc::habilitacaoPedida(t.btnEnvia));
        EXPECT_FALSE(TF_eDoc::habilitacaoPedida(t.btnCancela));
        EXPECT_FALSE(t.btnTermoCompromisso->isVisible());

        // The category changes in the database behind the open query. atualizarBotoesCTe must see
        // it without Q_Cte being opened again.
        host->execute("UPDATE KALVO_FIS.CTE SET ID_CATEGORIA_CTE = 3 WHERE ID_CTE = 205");
        t.atualizarBotoesCTe(false);
        EXPECT_TRUE(TF_eDoc::habilitacaoPedida(t.btnCancela)) << "issued outside the system";
        f.close();
    }, QStringLiteral("F_eDoc"));
    t.gerenciarCTe();
}

// ---- status replies ----

struct CasoStatus {
    const char* nome;
    char tipo;   // 'N' NF-e, 'C' CT-e, 'M' MDF-e
    const char* resposta;
    const char* ambiente;
    // Index in the mode combo after the reply is read. It means different modes for NF-e, CT-e and
    // MDF-e.
    int posicao;
    // nullptr for MDF-e, whose replies carry no SCAN field, so the label is left unchecked.
    const char* scan;
    const char* sefaz;
    // Whether the box for the contingency reason is offered in that mode.
    bool motivo;
};

void PrintTo(const CasoStatus& c, std::ostream* os) { *os << c.nome; }

class LeitoresDeStatus : public TelaEDoc, public ::testing::WithParamInterface<CasoStatus> {};

TEST_P(LeitoresDeStatus, ReadTheRecordedReply)
{
    const CasoStatus& c = GetParam();
    TF_eDoc& t = telaNaNFe();
    const QString r = texto(c.resposta);
    if (c.tipo == 'N') {
        // The list has to be filled before the reply is read, because the reader only picks an
        // entry. The CT-e and MDF-e branches fill theirs by hand, in the order the expected
        // positions rely on.
        t.carregarModosNFe();
        t.validarStatus(r);
    } else if (c.tipo == 'C') {
        t.comboModo->clear();
        t.comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-RS"), QStringLiteral("SVC-SP")});
        t.validarStatusCTe(r);
    } else {
        t.comboModo->clear();
        t.comboModo->addItems({QStringLiteral("Normal"), texto("Contingência")});
        t.validarStatusMDFe(r);
    }
    EXPECT_EQ(t.lblAmbiente->text(), texto(c.ambiente));
    EXPECT_EQ(t.comboModo->currentIndex(), c.posicao);
    if (c.scan) EXPECT_EQ(t.lblScan->text(), texto(c.scan));
    EXPECT_EQ(t.lblSefaz->text(), texto(c.sefaz));
    EXPECT_EQ(t.GroupBoxMotivoContingencia->isVisibleTo(&t), c.motivo);
}

// Replies are KEY=value fields parted by a bar. In NfeSvcAcrossLines the semicolon after the
// environment is dropped, the line break before SCAN is ignored, and SVCAN gives position 2. An
// unknown mode such as XPTO leaves the combo at 0. Among the CT-e cases FSDA asks for a reason
// while SVCSP does not.
INSTANTIATE_TEST_SUITE_P(
    Respostas, LeitoresDeStatus,
    ::testing::Values(
        CasoStatus{"NfeNormal", 'N',
                   "AMBIENTE=Homologação|MODOATUAL=Normal|SCAN=Status SCAN: 107 - Serviço SCAN em Operação|"
                   "NORMAL=Status Sefaz: 107 - Serviço em Operação|\r\n[Estatística]\r\nDocumentos=0",
                   "Homologação", 0, "Status SCAN: 107 - Serviço SCAN em Operação",
                   "Status Sefaz: 107 - Serviço em Operação", false},
        CasoStatus{"NfeSvcAcrossLines", 'N',
                   "AMBIENTE=Produção;|MODOATUAL=SVCAN|\r\nSCAN=Status SCAN: 108|NORMAL=Status Sefaz: 108 - Paralisado|[Estatística]",
                   "Produção", 2, "Status SCAN: 108", "Status Sefaz: 108 - Paralisado", true},
        CasoStatus{"NfeEpec", 'N', "AMBIENTE=Produção|MODOATUAL=EPEC|SCAN=x|NORMAL=y|[Estatística]", "Produção", 3, "x",
                   "y", true},
        CasoStatus{"NfeUnknownModeKeepsTheChoice", 'N', "AMBIENTE=Produção|MODOATUAL=XPTO|SCAN=x|NORMAL=y|", "Produção", 0,
                   "x", "y", false},
        CasoStatus{"CteFsda", 'C', "AMBIENTE=Homologação|MODOATUAL=FSDA|SCAN=a|NORMAL=b|[Estatística]", "Homologação", 1,
                   "a", "b", true},
        CasoStatus{"CteSvcsp", 'C', "AMBIENTE=Produção|MODOATUAL=SVCSP|SCAN=a|NORMAL=b|", "Produção", 3, "a", "b", false},
        CasoStatus{"MdfeContingency", 'M', "AMBIENTE=Homologação|MODOATUAL=CONTINGENCIA|NORMAL=Status Sefaz: 107|",
                   "Homologação", 1, nullptr, "Status Sefaz: 107", true},
        CasoStatus{"MdfeNormal", 'M', "AMBIENTE=Homologação|MODOATUAL=Normal|NORMAL=ok|[Estatística]", "Homologação", 0,
                   nullptr, "ok", false},
        CasoStatus{"MdfeNormalInCapitals", 'M', "AMBIENTE=Homologação|MODOATUAL=NORMAL|NORMAL=ok|[Estatística]", "Homologação", 0,
                   nullptr, "ok", false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TelaEDoc, PointOfSaleStatusSkipsThirteenCharacters)
{
    // "Status SCAN: " is thirteen characters long with its final blank, but "Status Sefaz: " is
    // fourteen. After the same cut the second text still begins with a blank, which must be gone
    // from the result as well.
    const ctd::TStatusNFCe s = telaNaNFe().ValidarStatusNFeParametros(
        texto("AMBIENTE=Homologação|MODOATUAL=SVCRS|SCAN=Status SCAN: 107 - ok|NORMAL=Status Sefaz: 107 - ok|[Estatística]"));
    EXPECT_EQ(s.Ambiente, texto("Homologação"));
    // This number is a code of its own and not a combo position: the SVC entry of the NF-e list
    // stands at 2.
    EXPECT_EQ(s.Modo, 5);
    EXPECT_EQ(s.SitScan, QStringLiteral("107 - ok"));
    EXPECT_EQ(s.SitSefaz, QStringLiteral("107 - ok"));
}

TEST_F(TelaEDoc, StatusQueryShowsTheManagersModeAndKeepsTheButtonOffForThreeMinutes)
{
    // Time moves only when the test steps this clock, so the three minutes pass without waiting
    // and the limit can be hit to the millisecond.
    C_eDoc::TRelogioPasso relogio;
    sim.setMode("nfe", "SVCAN");
    TF_eDoc& t = telaNaNFe();
    t.consultarStatusNFe();
    // The Manager answers SVCAN, but the text shown comes from the company's state, so the label
    // and the Manager's word differ on purpose.
    EXPECT_EQ(t.comboModo->currentText(), QStringLiteral("SVC-RS")) << "MS uses SVC-RS";
    EXPECT_EQ(t.lblAmbiente->text(), texto("Homologação"));
    EXPECT_FALSE(t.btnAtualizaStatus->isEnabled());
    EXPECT_EQ(t.RichProgresso->toPlainText(), QString()) << "the log is cleared";
    // Three minutes are 180000 ms. One millisecond short the button is still off, and the next
    // step turns it on.
    relogio.avancar(179999);
    EXPECT_FALSE(t.btnAtualizaStatus->isEnabled());
    relogio.avancar(1);
    EXPECT_TRUE(t.btnAtualizaStatus->isEnabled());
    // The timer stops itself after firing. Left running, it would fire again every three minutes
    // for nothing.
    EXPECT_FALSE(t.TimerAtualizaStatus->enabled());
}

TEST_F(TelaEDoc, CountryCode5860MakesNoStatusQuery)
{
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 5860");
    TF_eDoc& t = telaNaNFe();
    t.consultarStatusNFe();
    // The active tab's query is tried as well as the direct one, so that neither path reaches the
    // Manager for this country.
    t.consultarStatusAbaAtiva();
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/status"), 0);
}

TEST_F(TelaEDoc, PausedServiceNeedsTheWord)
{
    TF_eDoc& t = telaNaNFe();
    // Code 108 alone is not enough: without the word Paralisado the service counts as running and
    // nothing goes to the progress log.
    EXPECT_FALSE(t.servicoSefazParalisado(QStringLiteral("108 - Servico em manutencao")));
    EXPECT_EQ(t.RichProgresso->toPlainText(), QString());
    EXPECT_TRUE(t.servicoSefazParalisado(QStringLiteral("108 - Servico Paralisado Momentaneamente")));
    EXPECT_TRUE(t.servicoSefazParalisado(QStringLiteral("109 - Servico Paralisado sem Previsao")));
    // Only the two paused replies wrote a line, and the code chose the text: 108 momentarily, 109
    // without a forecast.
    EXPECT_EQ(t.RichProgresso->toPlainText(),
              texto("SEFAZ: Serviço paralizado Momentaneamente\nSEFAZ: Serviço paralizado sem Previsão"));
}

// ---- mode combo ----

TEST_F(TelaEDoc, FsdaBarredByMouseAndByKeyboard)
{
    sim.setMode("nfe", "SVCAN");
    TF_eDoc& t = tela();
    t.fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    modal->then([&](plat::ui::Form& f) {
        // The rest of the handler holds only while the company's parameters bar FS-DA, so it stops
        // here if the demo data allow it.
        ASSERT_FALSE(t.vPermiteContigenciaFSDA);
        EXPECT_TRUE(t.comboModo->desenhoProprio());
        // Entry 1 is drawn grey, and on white even when highlighted, so that it looks disabled
        // although the combo still lets the user reach it. The other entries use white text when
        // highlighted and black otherwise.
        EXPECT_EQ(t.comboModo->corTexto(1, false), QColor(Qt::gray));
        EXPECT_EQ(t.comboModo->corFundo(1, true), QColor(Qt::white));
        EXPECT_EQ(t.comboModo->corTexto(2, true), QColor(Qt::white));
        EXPECT_EQ(t.comboModo->corTexto(0, false), QColor(Qt::black));
        // The click refills the list, which adds the mark to FS-DA, and reads the status. SVCAN
        // then puts the combo on position 2, where the keyboard step below starts.
        t.btnAtualizaStatus->click();   // the NF-e list, marked, and the mode
        EXPECT_EQ(t.comboModo->itemText(1), QStringLiteral("FS-DA (Desabilitado)"));
        // Marking twice must not add the suffix twice.
        t.marcarModoDesabilitado(1, true);
        EXPECT_EQ(t.comboModo->itemText(1), QStringLiteral("FS-DA (Desabilitado)")) << "marked once per fill";
        ASSERT_EQ(t.comboModo->currentIndex(), 2);

        // Keyboard: the marked entry gives way to the previous mode.
        t.comboModo->setFocus();
        // Up from position 2 lands on 1, the barred entry, and the combo must return to 2 by
        // itself. No dialog is expected on this path, unlike with the mouse.
        tecla(t.comboModo, Qt::Key_Up);
        EXPECT_EQ(t.comboModo->currentIndex(), 2);

        // Mouse: FS-DA gives the warning and goes back to Normal.
        dialogs->expect(MsgType::Warning, texto("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."));
        // Choosing the entry in the open popup and pressing Return there picks it as a click
        // would, through another path than the arrow keys on the closed combo.
        t.comboModo->showPopup();
        t.comboModo->view()->setCurrentIndex(t.comboModo->model()->index(1, 0));
        tecla(t.comboModo->view(), Qt::Key_Return);
        EXPECT_EQ(t.comboModo->currentIndex(), 0);
        // The combo went back to Normal, but only on the screen: the Manager must still be in
        // SVCAN.
        EXPECT_EQ(sim.mode("nfe"), "SVCAN") << "no mode change was asked";

        // Mouse on another mode asks first; No keeps the Manager's mode.
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente mudar o Modo de Transmissão?"), Result::No);
        t.comboModo->showPopup();
        // Position 3 is EPEC, which is not barred, so the user is asked to confirm before anything
        // is sent.
        t.comboModo->view()->setCurrentIndex(t.comboModo->model()->index(3, 0));
        tecla(t.comboModo->view(), Qt::Key_Return);
        EXPECT_EQ(sim.mode("nfe"), "SVCAN");
        f.close();
    }, QStringLiteral("F_eDoc"));
    t.gerenciarNFe(1);
}

TEST_F(TelaEDoc, FailedModeChangeReadsTheStatusAgain)
{
    sim.setMode("nfe", "SVCAN");
    TF_eDoc& t = telaNaNFe();
    t.carregarModosNFe();
    edocsim::PathFailure falha;
    falha.failure = edocsim::Failure::Exception;
    falha.text = "Modo recusado";
    // The failure holds for the mode path only and until clearFailures. The status query that
    // follows the refusal can still succeed.
    sim.failPath("/ManagerAPIWeb/nfe/modo", falha);
    dialogs->expect(MsgType::Error, texto("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!"));
    t.alterarModoNFe(QStringLiteral("EPEC"));
    // The only status query here is the one made because the change failed; it brings the combo
    // back to 2, the SVCAN still in force, instead of leaving the refused EPEC on show.
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/status"), 1);
    EXPECT_EQ(t.comboModo->currentIndex(), 2) << "the combo shows the Manager's real mode";
    sim.clearFailures();

    // The same request, now accepted. Only after a successful change does the simulator's mode
    // become EPEC and the reason box appear.
    dialogs->expect(MsgType::Information, texto("Modo de Emissão alterado com sucesso para Contingência EPEC"));
    t.alterarModoNFe(QStringLiteral("EPEC"));
    EXPECT_EQ(sim.mode("nfe"), "EPEC");
    EXPECT_TRUE(t.GroupBoxMotivoContingencia->isVisibleTo(&t));
}

TEST_F(TelaEDoc, ManagerThatDoesNotAnswerLeavesTheScreenUsable)
{
    TF_eDoc& t = telaNaNFe();
    // Stopped after the screen is loaded and before the mode is read, so carregarModoManager is
    // the first to meet the dead connection. It must report this on the screen and not throw.
    sim.stop();
    t.carregarModoManager();
    EXPECT_TRUE(t.FSemControle);
    EXPECT_TRUE(t.pnlStatusComunicacaoManager->isVisibleTo(&t));
    // Only the fixed part is compared. The text after the bracket is the connection error, which
    // depends on the system.
    EXPECT_TRUE(t.MemoMensagemFalhaComunicacao->toPlainText().contains(
        texto("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. [")));
    EXPECT_FALSE(t.GroupBoxEdoc->isVisibleTo(&t));
    // What needs the Manager is switched off, while actions that do without it, such as the
    // receipt, stay available.
    EXPECT_FALSE(TF_eDoc::habilitacaoPedida(t.btnAtualizaStatus));
    EXPECT_TRUE(TF_eDoc::habilitacaoPedida(t.btnComprovante)) << "the extras stay on";
}

// ---- certificate ----

struct CasoCertificado {
    const char* nome;
    // Days from today, so that the cases do not age. Zero is today and a negative number is an
    // expired certificate.
    std::optional<int> dias;   // nullopt: the Manager names no date
    int notificacao;
    const char* mensagem;
};

void PrintTo(const CasoCertificado& c, std::ostream* os) { *os << c.nome; }

class Certificado : public TelaEDoc, public ::testing::WithParamInterface<CasoCertificado> {};

TEST_P(Certificado, NoticeByTheDaysLeft)
{
    const CasoCertificado& c = GetParam();
    // The notice limit is read with the company's parameters, so it has to be stored before
    // telaNaNFe loads them.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET QTD_DIAS_NOTIFICACAO = :n WHERE CODIGO_EMPRESA = 1", {c.notificacao});
    // The date goes out in the form day/month/year with the last second of the day. With no days
    // given the text is empty, the reply of a Manager that names no date.
    const QString data = c.dias ? QDate::currentDate().addDays(*c.dias).toString(QStringLiteral("dd/MM/yyyy")) + " 23:59:59"
                                : QString();
    sim.setCertificateExpiry("nfe", data.toStdString());
    TF_eDoc& t = telaNaNFe();
    t.VerificaVencimentoCertificado(QStringLiteral("nfe"));
    EXPECT_EQ(t.lblInfoCertificado->text(), texto(c.mensagem));
    // Without a date there is nothing to compare the date label with; only the message is checked.
    if (c.dias) {
        EXPECT_EQ(t.lblInfoDataCertificado->text(), data);
    }
}

// The notice starts when fewer days are left than the limit: 10 left of 50 warns, 10 of 10 does
// not yet. Today and an expired date have their own texts, as does a missing date.
INSTANTIATE_TEST_SUITE_P(
    Dias, Certificado,
    ::testing::Values(CasoCertificado{"TenOfFifty", 10, 50, "Faltam 10 Dia(s) para vencer o Certificado Digital!"},
                      CasoCertificado{"TenOfTen", 10, 10, ""},
                      CasoCertificado{"Today", 0, 50, "O Certificado Digital Vence Hoje!"},
                      CasoCertificado{"Expired", -3, 50, "O Certificado Digital expirou!"},
                      CasoCertificado{"NoDate", std::nullopt, 50, "Data de Validade do Certificado não encontrada!"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- EPEC ----

TEST_F(TelaEDoc, EpecIndicatorRefreshesEveryConfiguredInterval)
{
    C_eDoc::TRelogioPasso relogio;
    // The interval is stored in minutes and the timer counts milliseconds: 15 x 60 x 1000 =
    // 900000, the value checked below.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 15 WHERE CODIGO_EMPRESA = 1");
    // The demo's EPEC documents authorised: nothing is pending at first.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE FORMA_EMISSAO = 4");
    TF_eDoc& t = telaNaNFe();
    t.HabilitarControleContingenciaEPEC(true);
    EXPECT_TRUE(t.TimerStandBy->enabled());
    EXPECT_EQ(t.TimerStandBy->interval(), 900000);
    // A first look at the pending documents, made by hand. It has to find none, so that the
    // panel's later appearance can only come from the timer.
    t.TrataIndicadoresContingencia(t.obterFormaEmissaoNFe());
    EXPECT_FALSE(t.pnlAlerta->isVisibleTo(&t));

    // Two invoices become pending contingency documents behind the screen's back. The count shown
    // must be 2, and only once the interval has passed.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 4 WHERE ID_NOTA_FISCAL IN (1, 2)");
    relogio.avancar(899999);
    EXPECT_FALSE(t.pnlAlerta->isVisibleTo(&t));
    relogio.avancar(1);
    EXPECT_TRUE(t.pnlAlerta->isVisibleTo(&t));
    EXPECT_EQ(t.lblTextoDocumentosPendentes->text(), texto("Documentos em Contingência não Autorizados: 2 (Transmitir)"));

    // Outside the normal mode the list is refused.
    t.comboModo->setCurrentIndex(3);
    // The combo stands on EPEC, position 3. No handler for the list is registered at this point,
    // since the click must end in the warning.
    dialogs->expect(MsgType::Warning, texto("A forma de emissão deve estar no Modo Normal para realizar as transmissões."));
    t.btnContingencia->click();
    // In the normal mode the button opens the list.
    t.comboModo->setCurrentIndex(0);
    bool lista = false;
    modal->then([&](plat::ui::Form& f) {
        lista = true;
        f.close();
    }, "F_eDocContingenciaEPEC");
    t.btnContingencia->click();
    EXPECT_TRUE(lista);

    host->execute("UPDATE KALVO_NFE.PARAMETROS SET CONTROLE_EPEC_INTERVALO = 0 WHERE CODIGO_EMPRESA = 1");
    // The parameters are read again after the UPDATE, as the screen would otherwise go on with the
    // interval of 15.
    t.setarParametrosEDoc(plat::Variant::null());
    dialogs->expect(MsgType::Warning, texto("Intervalo para o Controle de Contingência EPEC não configurado"));
    // An interval of 0 gives the warning and then SilentAbort, which ends the action without a
    // second message. The timer enabled earlier in the test must be off afterwards.
    EXPECT_THROW(t.HabilitarControleContingenciaEPEC(true), plat::SilentAbort);
    EXPECT_FALSE(t.TimerStandBy->enabled());
}

// ---- invoicing date, purchase orders, MDF-e ----

struct CasoData {
    const char* nome;
    const char* faturamento;
    const char* movimento;
    const char* recusa;   // nullptr: passes
};

void PrintTo(const CasoData& c, std::ostream* os) { *os << c.nome; }

// Sets up a calendar for company 1 with a day in each situation: the 10th is open (A), the 12th
// not yet opened (P), the 13th closed (F) and the 15th has no situation. The 14th is left out, to
// stand for a missing day.
class DataFaturamento : public TelaEDoc, public ::testing::WithParamInterface<CasoData> {
protected:
    DataFaturamento()
    {
        for (const char* s : {"INSERT INTO KALVO_FIS.CONTROLE_DATA_FATURAMENTO VALUES (TO_DATE('10/05/2026', 'DD/MM/YYYY'), 1, 'A')",
                              "INSERT INTO KALVO_FIS.CONTROLE_DATA_FATURAMENTO VALUES (TO_DATE('12/05/2026', 'DD/MM/YYYY'), 1, 'P')",
                              "INSERT INTO KALVO_FIS.CONTROLE_DATA_FATURAMENTO VALUES (TO_DATE('13/05/2026', 'DD/MM/YYYY'), 1, 'F')",
                              "INSERT INTO KALVO_FIS.CONTROLE_DATA_FATURAMENTO VALUES (TO_DATE('15/05/2026', 'DD/MM/YYYY'), 1, NULL)"})
            host->execute(s);
    }
};

TEST_P(DataFaturamento, RefusesWhatTheCalendarDoesNotAllow)
{
    const CasoData& c = GetParam();
    if (c.recusa) dialogs->expect(MsgType::Error, texto(c.recusa));
    bool passou = false;
    // A refusal shows its message and throws SilentAbort. Only that exception is caught, so any
    // other still fails the test.
    try {
        tela().validarDataFaturamento(QString::fromLatin1(c.faturamento), QString::fromLatin1(c.movimento), 1);
        passou = true;
    } catch (const plat::SilentAbort&) {
    }
    EXPECT_EQ(passou, c.recusa == nullptr);
}

// In the two Moved cases the invoicing date is the open 10th, so only the movement date can be the
// cause. A day earlier and a day later have different messages. In the cases that test the
// calendar both dates are equal, which keeps the date comparison out of the way.
INSTANTIATE_TEST_SUITE_P(
    Datas, DataFaturamento,
    ::testing::Values(
        CasoData{"MovedTheDayBefore", "10/05/2026", "09/05/2026",
                 "A nota selecionada não pertence a mesma data de faturamento escolhida na tela principal! (Data Saída "
                 "Nota: 09/05/2026 Data de Faturamento: 10/05/2026)"},
        CasoData{"MovedTheDayAfter", "10/05/2026", "11/05/2026",
                 "A Data Movimento 11/05/2026 maior que a Data do Faturamento 10/05/2026"},
        CasoData{"SameDay", "10/05/2026", "10/05/2026", nullptr},
        CasoData{"NotOpenedYet", "12/05/2026", "12/05/2026", "A Data de Faturamento escolhida não foi aberta!"},
        CasoData{"Missing", "14/05/2026", "14/05/2026", "A Data de Faturamento escolhida não foi aberta!"},
        CasoData{"EmptySituation", "15/05/2026", "15/05/2026", "A Data de Faturamento escolhida não foi aberta!"},
        CasoData{"Closed", "13/05/2026", "13/05/2026", "A Data de Faturamento escolhida está Fechada!"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TelaEDoc, ShipmentDateCheckSkipsContingencyRowsAndIsOffUnlessAsked)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET DATA_SAIDA_ENTRADA = TO_DATE('10/05/2026', 'DD/MM/YYYY') "
                  "WHERE ID_NOTA_FISCAL BETWEEN 101 AND 104");
    // Runs after the first UPDATE, because 102 is in its range too and would get the 10th back. As
    // a contingency NF-e dated the 1st, it would be refused if it were checked.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4, DATA_SAIDA_ENTRADA = TO_DATE('01/05/2026', 'DD/MM/YYYY') "
                  "WHERE ID_NOTA_FISCAL = 102");
    host->execute("INSERT INTO KALVO_FIS.CONTROLE_DATA_FATURAMENTO VALUES (TO_DATE('10/05/2026', 'DD/MM/YYYY'), 1, 'A')");
    host->execute("INSERT INTO KALVO_FIS.CONTROLE_DATA_FATURAMENTO VALUES (TO_DATE('11/05/2026', 'DD/MM/YYYY'), 1, 'F')");
    host->execute(kRomaneio);
    TF_eDoc& t = tela();
    t.Q_Romaneio->open();
    // The first argument turns the check on, then come the invoicing date and the company.
    t.parametroControleDataFaturamento(1, QStringLiteral("10/05/2026"), 1);
    t.verificarDataFaturamento();   // the contingency NF-e of 01/05 is not checked
    // Reaching the end shows that the contingency row was passed over and did not stop the walk.
    EXPECT_TRUE(t.Q_Romaneio->eof()) << "the walk ends on the last row";

    t.parametroControleDataFaturamento(0, QStringLiteral("11/05/2026"), 1);
    t.verificarDataFaturamento();   // off: not even the closed date is refused

    // The same closed date as in the call before, now with the check on, so the refusal can only
    // come from the switch.
    t.parametroControleDataFaturamento(1, QStringLiteral("11/05/2026"), 1);
    dialogs->expect(MsgType::Error, texto("A Data de Faturamento escolhida está Fechada!"));
    // The refusal must leave verificarDataFaturamento as an exception, so that the caller's action
    // stops as well.
    EXPECT_THROW(t.verificarDataFaturamento(), plat::SilentAbort);
}

TEST_F(TelaEDoc, PurchaseOrderBlockers)
{
    TF_eDoc& t = tela();
    // Three things must agree: the order has a guide, the branch has order parameters, and they
    // ask for the guide. Each of the next checks takes one of them away.
    EXPECT_TRUE(t.existeGuiaRecolhimentoICMS(702, 1));
    EXPECT_FALSE(t.existeGuiaRecolhimentoICMS(701, 1));
    EXPECT_FALSE(t.existeGuiaRecolhimentoICMS(702, 2)) << "no order parameters for the branch";
    // A NULL in the parameter counts as not asked for, the same as having no parameters.
    host->execute("UPDATE KALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO SET INFORMAR_GUIA_RECOLHIMENTO = NULL");
    EXPECT_FALSE(t.existeGuiaRecolhimentoICMS(702, 1));

    EXPECT_FALSE(t.apuracaoAbateFechada(701)) << "the tally is not closed";
    // Closing sets the date and the situation together. Further down only the situation goes back
    // to A while the date stays, which shows that a closing date alone does not count.
    host->execute("UPDATE KALVO_PCP.SIGSIF_APURACAO_ABATE SET FECHAMENTO_DATA = SYSDATE, SITUACAO = 'F'");
    EXPECT_TRUE(t.apuracaoAbateFechada(701));
    host->execute("UPDATE KALVO_PCP.SIGSIF_APURACAO_ABATE SET SITUACAO = 'A'");
    EXPECT_FALSE(t.apuracaoAbateFechada(701)) << "an open tally does not count";
    EXPECT_FALSE(t.apuracaoAbateFechada(702));
}

TEST_F(TelaEDoc, MdfeInForceBySituation)
{
    TF_eDoc& t = tela();
    // Draft-like and ended situations release the document: D and C are not in force, while P, A
    // and E are, so the document still counts as carried.
    for (const auto& [situacao, ativo] : {std::pair{"D", false}, std::pair{"P", true}, std::pair{"A", true},
                                          std::pair{"E", true}, std::pair{"C", false}}) {
        host->execute("UPDATE KALVO_FIS.MDFE SET SITUACAO = :s WHERE ID_MDFE = 502", {std::string(situacao)});
        // The first argument is the CT-e and the second the NF-e, with 0 for the one not asked
        // about.
        EXPECT_EQ(t.mdfeAtivoDocumento(0, 103), ativo) << situacao;
        // The query stays on the MDF-e it found even when the answer is false, so a caller can
        // still read which one it was.
        EXPECT_EQ(t.Q_MDFeDocumentos->field(QStringLiteral("ID_MDFE")).asInteger(), 502);
    }
    EXPECT_TRUE(t.mdfeAtivoDocumento(201, 0)) << "the authorized MDF-e 71 carries CT-e 201";
    EXPECT_FALSE(t.mdfeAtivoDocumento(0, 101)) << "an NF-e no MDF-e carries";
}

TEST_F(TelaEDoc, PrinterListWithABlankEntry)
{
    TF_eDoc& t = tela();
    t.CheckUtilizaImpressaoEdoc->setChecked(true);
    // The empty piece between the two semicolons is dropped, so B stands at position 1 and not 2.
    // The second argument is the printer to preselect.
    t.carregarImpressorasEdoc(QStringLiteral("A;;B"), QStringLiteral("B"));
    ASSERT_EQ(t.ComboBoxImpressoras->count(), 2);
    EXPECT_EQ(t.ComboBoxImpressoras->itemText(1), QStringLiteral("B"));
    EXPECT_EQ(t.ComboBoxImpressoras->currentText(), QStringLiteral("B"));
    // A piece holding just a blank is dropped too, since position 1 is still B below. Z is not in
    // the list, so the first printer is chosen.
    t.carregarImpressorasEdoc(QStringLiteral("A; ;B"), QStringLiteral("Z"));
    EXPECT_EQ(t.ComboBoxImpressoras->currentText(), QStringLiteral("A"));
    // The first entry is on show, but the method answers with an empty name, and only a later
    // entry is named. Putting another printer first in the list therefore changes which one goes
    // unnamed.
    EXPECT_EQ(t.impressoraEdocSelecionada(), QString()) << "the first printer is the Manager's default";
    t.ComboBoxImpressoras->setCurrentIndex(1);
    EXPECT_EQ(t.impressoraEdocSelecionada(), QStringLiteral("B"));
    t.CheckUtilizaImpressaoEdoc->setChecked(false);
    // B is still chosen in the combo, but with the box unchecked the choice does not count.
    EXPECT_EQ(t.impressoraEdocSelecionada(), QString());
}

TEST_F(TelaEDoc, ClosingKeepsTheSavedPrinterOrClearsIt)
{
    // Ties the session's database user to employee 501. The first UPDATE takes the name away from
    // whoever holds it, so that 501 is the only match.
    host->execute("UPDATE KALVO_RH.FUNCIONARIO SET USERNAME = 'OUTRO' WHERE UPPER(USERNAME) = UPPER(USER)");
    host->execute("UPDATE KALVO_RH.FUNCIONARIO SET USERNAME = USER WHERE CODIGO_FUNCIONARIO = 501");
    // With no printers configured the combo is empty and cannot show the saved one. Closing must
    // not take that empty combo for the user's choice and wipe the preference.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET IMPRESSORAS_EDOC = NULL WHERE CODIGO_EMPRESA = 1");
    TF_eDoc& t = tela();
    modal->then([&](plat::ui::Form& f) {
        EXPECT_TRUE(t.CheckUtilizaImpressaoEdoc->isChecked());
        EXPECT_EQ(t.ComboBoxImpressoras->count(), 0);
        f.close();
    }, QStringLiteral("F_eDoc"));
    t.gerenciarNFe(1);
    // Flag and printer are read as one text, so a single comparison covers both.
    EXPECT_EQ(host->scalar("SELECT UTILIZA_IMPRESSAO_EDOC || ':' || IMPRESSORA FROM KALVO.USUARIO_PREFERENCIAS "
                           "WHERE ID_ENTIDADE = 9501").asText(),
              "1:Expedição Laser");

    modal->then([&](plat::ui::Form& f) {
        // click goes through the box's own handling like a user's action. Unchecking is a
        // deliberate choice, so this time closing saves 0 and clears the printer.
        t.CheckUtilizaImpressaoEdoc->click();
        f.close();
    }, QStringLiteral("F_eDoc"));
    t.gerenciarNFe(1);
    // NVL turns a cleared printer into a dash, because Oracle joins NULL as nothing and the result
    // would end at the colon.
    EXPECT_EQ(host->scalar("SELECT UTILIZA_IMPRESSAO_EDOC || ':' || NVL(IMPRESSORA, '-') FROM KALVO.USUARIO_PREFERENCIAS "
                           "WHERE ID_ENTIDADE = 9501").asText(),
              "0:-");
    // Closing twice must change the existing preference row and not add another.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.USUARIO_PREFERENCIAS").asInteger(), 1);
}

} // namespace
