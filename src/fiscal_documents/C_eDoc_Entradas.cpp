// The entry points of the manager screen, the selection of its documents, the active tab's
// setup, the shipment and trip look-ups, the printing preferences and the invoicing-date and
// purchase-order checks.
#include <QDate>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
using plat::Variant;
using U_ControleTipoDocumento::TNFe;

namespace {

// Compared with vIdentificador in gerenciarNFe. Under any other identifier Q_NotasDestinadas stays
// closed there, so the view for an imported document cannot be reached.
const QString kListaNotas = QStringLiteral("Ex_F_Nota_Entrada_Novo");

using fiscal_documents::campos::campo;
// The field's integer as the field reads it (no test for null first).
int comoInteiro(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asInteger(); }
using fiscal_documents::campos::temLinhas;

// Returns after the message, so an entry point that warns must also return by itself. Use recusar
// when execution has to stop here.
void avisar(const char* texto) { messageDlg(u(texto), MsgType::Warning); }

// Never returns: after the error box the silent abort leaves the calling operation.
// validarDataFaturamento relies on this to run its tests one after another without else branches.
[[noreturn]] void recusar(const QString& texto)
{
    messageDlg(texto, MsgType::Error);
    plat::abortSilently();
}

// Runs at the end of the scope, also when it is left by an exception.
template <class F>
struct AoSair {
    F f;
    // Being a destructor it is implicitly noexcept, so the callable must not let an exception out:
    // that would end the program.
    ~AoSair() { f(); }
};
// Deduction guide: lets a scope guard be written as AoSair nome{[this] {...}} without naming the
// lambda's type, which an aggregate cannot do by itself before C++20.
template <class F>
AoSair(F) -> AoSair<F>;

} // namespace

// Walks over every sheet of the page control and sets its visibility either way, so a tab left
// visible by an earlier call is hidden unless it is in the list. Tabs that depend on a look-up are
// turned on after this call.
void TF_eDocBase::mostrarSomente(std::initializer_list<TabSheet*> abas)
{
    for (TabSheet* s : PageControl1->sheets()) {
        bool mostra = false;
        for (TabSheet* a : abas) mostra = mostra || a == s;
        PageControl1->setTabVisible(s, mostra);
    }
    // Off for all entry points by default. gerenciarRomaneio turns it on again and must therefore
    // do so after calling mostrarSomente.
    btnExportaRomaneioExcel->setVisible(false);
}

// Reloads the sales parameters for one company. It has to run before verificarEmissorNFe, which
// reads UTILIZA_NFE from the row left open here.
void TF_eDocBase::abrirParametrosVendas(int codigoEmpresa)
{
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    Q_ParametrosVendas->open();
    // temLinhas comes first so that the field is read only when there is a row. A company without
    // parameters gets false in both flags, and so does a value other than 1.
    utilizaSistemaMonitoramento = temLinhas(Q_ParametrosVendas) && comoInteiro(*Q_ParametrosVendas, "UTILIZA_MONITORAMENTO_VIAGEM") == 1;
    utilizaIntegracaoSafeTrace = temLinhas(Q_ParametrosVendas) && comoInteiro(*Q_ParametrosVendas, "INTEGRA_SAFE_TRACE") == 1;
}

// Common set-up for one kind of document. Callers pass a null CNPJ for "nfe" and "nfse" and the
// CNPJ of the current row for "cte" and "mdfe". The contingency reasons come from the main
// company's parameter, whichever CNPJ was given.
void TF_eDocBase::configuracaoManager(const QString& tipo, const Variant& cnpj)
{
    setarParametrosEDoc(cnpj);
    VerificaVencimentoCertificado(tipo);
    carregarMotivosContingencia(parametroEDoc("EDOC_MOTIVOS_CONTINGENCIA", codigoEmpresaPrincipal()));
}

// Tells whether the company whose sales parameters are open issues NF-e, and arranges the screen
// to match: Panel1 and Pnl_Impressao are always opposites. comCertificado matters only when the
// answer is false, where it also hides the certificate panel.
bool TF_eDocBase::verificarEmissorNFe(bool comCertificado)
{
    const bool emite = temLinhas(Q_ParametrosVendas) && comoInteiro(*Q_ParametrosVendas, "UTILIZA_NFE") == 1;
    Panel1->setVisible(emite);
    Pnl_Impressao->setVisible(!emite);
    if (!emite) {
        if (comCertificado) pnlVerificaCertificado->setVisible(false);
        // Gives a height of 395, the full 607 less the 212 of the panel that is not shown.
        resize(width(), 607 - 212);  // the status panel's design height
        // The property is kept in step with setEnabled, as in atualizarBotoesCTe. Changing only
        // one of them would leave the recorded state different from the visible one.
        BtnCancelaFormulario->setProperty("kalvo_habilitado", false);
        BtnCancelaFormulario->setEnabled(false);
    }
    return emite;
}

void TF_eDocBase::posicionarImpressao(const char* rotulo, int esquerda)
{
    (void)esquerda;   // the operations panel lays its buttons out itself
    // Only the caption changes. The positions passed by callers, such as 14, 273 or 350, have no
    // effect. The text is read as Latin-1, so the caption must not be UTF-8 with accents.
    LblDanfeDacte->setText(QString::fromLatin1(rotulo));
}

// ---- entry points ----

TNFe TF_eDocBase::gerenciarNFe(int id_nota_fiscal)
{
    // Keeps its initial values when Q_NFe brings no row; otherwise it is filled only after the
    // screen has closed.
    TNFe resultado;
    // Clears the flag on every way out, including the early returns and an exception, so the
    // answer for one note does not reach the next document managed.
    AoSair semGuia{[this] { V_ExistGuiaRecolhimento = false; }};
    mostrarSomente({TabSheetNFe});
    PageControl1->setActivePage(TabSheetNFe);
    Panel4->setVisible(false);
    btnComprovante->setVisible(true);

    Q_NFe->close();
    Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    // Closed even when it will not be reopened, so that rows of a previous note are not taken for
    // this one.
    Q_NotasDestinadas->close();
    if (vIdentificador == kListaNotas) {
        Q_NotasDestinadas->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
        Q_NotasDestinadas->open();
    }
    const int empresa = codigoEmpresaPrincipal();
    abrirParametros(empresa);
    abrirParametrosVendas(empresa);

    // Called after showModal, so the result reflects what Q_NFe holds when the user leaves the
    // screen, not what it held on entry.
    auto preencher = [&] {
        if (!temLinhas(Q_NFe)) return;
        resultado.id_nota = comoInteiro(*Q_NFe, "ID_NOTA_FISCAL");
        resultado.situacao = campo(*Q_NFe, "SITUACAO");
        resultado.descricao_situacao = campo(*Q_NFe, "SITUACAO_NOTA");
    };

    // The order of the tests matters: the query is open only for the list identifier, and
    // IMPORTADA is read only once a row is known to exist.
    const bool importado = vIdentificador == kListaNotas && temLinhas(Q_NotasDestinadas)
                           && comoInteiro(*Q_NotasDestinadas, "IMPORTADA") == 1;
    // This branch comes before the test for rows in Q_NFe, so an imported document can be shown
    // even when there is no own note. It also skips the certificate check and the ICMS guide
    // look-up, which concern own notes.
    if (importado) {
        // The DF-e tab is shown and made active before the NF-e tab is hidden, so the page being
        // hidden is no longer the current one.
        PageControl1->setTabVisible(TabSheetDFe, true);
        PageControl1->setActivePage(TabSheetDFe);
        PageControl1->setTabVisible(TabSheetNFe, false);
        comboModo->setEnabled(false);
        Panel1->setVisible(true);
        // The casts give the braced list a single element type, which the loop needs because the
        // widgets are of different classes. Issuing, cancelling and similar operations are
        // withdrawn here.
        for (QWidget* w : {static_cast<QWidget*>(pnlVerificaCertificado), static_cast<QWidget*>(Pnl_Impressao),
                           static_cast<QWidget*>(GroupCancelamento), static_cast<QWidget*>(GroupBoxEdoc),
                           static_cast<QWidget*>(lblOperacoes), static_cast<QWidget*>(lblExtras),
                           static_cast<QWidget*>(btnEnvia), static_cast<QWidget*>(btnResolve),
                           static_cast<QWidget*>(btnComprovante), static_cast<QWidget*>(btnDocumentos),
                           static_cast<QWidget*>(btnTermoCompromisso), static_cast<QWidget*>(btnEncerra),
                           static_cast<QWidget*>(btnInutiliza), static_cast<QWidget*>(BtnCertificados),
                           static_cast<QWidget*>(btnCancela), static_cast<QWidget*>(btnReenvia),
                           static_cast<QWidget*>(BtnMonitoramento)})
            w->setVisible(false);
        // What is left for an imported document: preview, print and export.
        for (QWidget* w : {static_cast<QWidget*>(btnPreview), static_cast<QWidget*>(btnImprime),
                           static_cast<QWidget*>(btnExporta)})
            w->setVisible(true);
        // Upper case makes "CTe" and "CTE" equal. A species that is neither NFE nor CTE keeps the
        // caption and tab text already there.
        const QString especie = campo(*Q_NotasDestinadas, "ESPECIE").toUpper();
        if (especie == u"NFE") {
            posicionarImpressao("DANFE", 14);
            PageControl1->setTabText(PageControl1->indexOf(TabSheetDFe), QStringLiteral(" NFe "));
        } else if (especie == u"CTE") {
            posicionarImpressao("DACTE", 14);
            PageControl1->setTabText(PageControl1->indexOf(TabSheetDFe), QStringLiteral(" CTe "));
        }
        btnExporta->setFixedWidth(75);
        if (comoInteiro(*Q_ParametrosVendas, "UTILIZA_NFE") == 1) {
            setarParametrosEDoc(Variant::null());
            Pnl_Impressao->setVisible(false);
            resize(width(), 531);
        }
        prepararComponentesAoGerenciar();
        showModal();
        preencher();
        return resultado;
    }

    // Reached only for documents that are not imported. Here the missing row ends the call with
    // the initial result.
    if (!temLinhas(Q_NFe)) {
        avisar("Nenhum documento eletrônico (Próprio) a ser gerenciado");
        return resultado;
    }
    GroupCancelamento->setVisible(campo(*Q_NFe, "SITUACAO") == u"C");
    // The certificate and contingency set-up runs only for a company that issues NF-e. Otherwise
    // verificarEmissorNFe has already reduced the window, and the height of 605 must not be
    // applied over it.
    if (verificarEmissorNFe(true)) {
        configuracaoManager(QStringLiteral("nfe"), Variant::null());
        pnlVerificaCertificado->setVisible(true);
        resize(width(), 605);
    }
    V_ExistGuiaRecolhimento = false;
    // For origin "FE" the cattle purchase order is found through the settlement linked to the
    // note's SEQUENCIAL_NOTA. The guide question can be asked only with that order's id.
    if (campo(*Q_NFe, "ORIGEM") == u"FE") {
        plat::db::Query ordem;
        ordem.sql.assign({QStringLiteral("SELECT A.ID_ORDEM_COMPRA_GADO FROM KALVO_PEC.ACERTO_NOTA_FISCAL ANF, KALVO_PEC.ACERTO A"),
                          QStringLiteral(" WHERE ANF.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota AND A.ID_ACERTO = ANF.ID_ACERTO")});
        ordem.param(QStringLiteral("sequencial_nota")).setValue(Q_NFe->field(QStringLiteral("SEQUENCIAL_NOTA")).value());
        ordem.open();
        // Only the first settlement found is used. Without a settlement, or with one whose
        // purchase order is null, the flag stays false.
        if (!ordem.isEmpty() && !ordem.field(0).isNull())
            V_ExistGuiaRecolhimento = existeGuiaRecolhimentoICMS(ordem.field(0).asInteger(), empresa);
    }
    // Runs after the guide flag has its value and before the screen opens, the same order the
    // purchase-order entry point keeps with its flags.
    prepararComponentesAoGerenciar();
    showModal();
    preencher();
    return resultado;
}

void TF_eDocBase::gerenciarOrdemCompra(int id_ordem_compra)
{
    // Both flags describe this order only, so they are cleared however the method ends, including
    // when the order is not found.
    AoSair semBloqueios{[this] {
        V_ExistGuiaRecolhimento = false;
        V_ValidaSigSifApuracaoFechamentoAbate = false;
    }};
    mostrarSomente({TabSheetOrdemCompra});
    PageControl1->setActivePage(TabSheetOrdemCompra);
    Panel4->setVisible(true);
    btnComprovante->setVisible(false);
    DBTVOrdemCompra->setColumnVisible(DBTVOrdemCompra->columnOf(QStringLiteral("ID_NOTA_FISCAL")), false);
    Q_OrdemCompra->close();
    Q_OrdemCompra->param(QStringLiteral("id_ordem_compra_gado")).setAsInteger(id_ordem_compra);
    Q_OrdemCompra->open();
    // Tested before anything else is set up, because the company used further down is read from
    // this row.
    if (!temLinhas(Q_OrdemCompra)) {
        avisar("Nenhum documento eletrônico (Próprio) a ser gerenciado");
        return;
    }
    // The company comes from the order itself, not from codigoEmpresaPrincipal, because the guide
    // parameter is looked up for the company that owns the order.
    const int empresa = comoInteiro(*Q_OrdemCompra, "CODIGO_EMPRESA");
    configuracaoManager(QStringLiteral("nfe"), Variant::null());
    // Both flags are set before the components are prepared and the modal screen starts; the guard
    // resets them once it closes.
    V_ValidaSigSifApuracaoFechamentoAbate = apuracaoAbateFechada(id_ordem_compra);
    V_ExistGuiaRecolhimento = existeGuiaRecolhimentoICMS(id_ordem_compra, empresa);
    prepararComponentesAoGerenciar();
    showModal();
}

void TF_eDocBase::gerenciarRomaneio()
{
    // Runs also on the return for an empty list. Clause 14 and the form's queries do not outlive
    // the call, so a new call cannot count on what was selected for this one.
    AoSair limpar{[this] {
        U_KALVO::LimpaClausulaIn(14);
        U_KALVO::FechaQueriesForm(this);
    }};
    mostrarSomente({TabSheetRomaneio});
    PageControl1->setActivePage(TabSheetRomaneio);
    Panel4->setVisible(true);
    btnExportaRomaneioExcel->setVisible(true);
    btnComprovante->setVisible(true);
    reabrir(*Q_Romaneio);
    // Leaves without a message, unlike the other entry points, which warn when there is nothing to
    // manage.
    if (!temLinhas(Q_Romaneio)) return;
    const int empresa = codigoEmpresaPrincipal();
    abrirParametros(empresa);
    abrirParametrosVendas(empresa);
    // The sales parameters were opened just above for the main company, and the answer depends on
    // them. Without NF-e the reduced layout stays and no certificate is checked.
    if (verificarEmissorNFe(true)) {
        pnlVerificaCertificado->setVisible(true);
        configuracaoManager(QStringLiteral("nfe"), Variant::null());
        resize(width(), 600);
    }
    // The first shipment in the list decides the trip and MDF-e look-ups below; further rows are
    // not consulted for them.
    Q_Romaneio->first();
    const int romaneio = comoInteiro(*Q_Romaneio, "SEQUENCIAL_ROMANEIO");
    // Each of the two look-ups may add its tab, trip or MDF-e, to the shipment tab. They must
    // follow mostrarSomente, which would hide those tabs again.
    verificarViagemRomaneio(romaneio);
    verificarMDFeRomaneioViagem(romaneio, 0);
    prepararComponentesAoGerenciar();
    showModal();
}

// Layout shared by the trip and the single CT-e screens. It only arranges widgets; the caller then
// opens its own query and decides what to do when it is empty.
void TF_eDocBase::mostrarAbaTransporte(TabSheet* aba)
{
    mostrarSomente({aba});
    PageControl1->setActivePage(aba);
    Panel4->setVisible(true);
    btnDocumentos->setVisible(true);
    BtnCertificados->setVisible(false);
    btnTermoCompromisso->setVisible(false);
    btnComprovante->setVisible(false);
    posicionarImpressao("DACTE", 273);
}

void TF_eDocBase::gerenciarViagem()
{
    mostrarAbaTransporte(TabSheetViagem);
    reabrir(*Q_Viagem);
    if (!temLinhas(Q_Viagem)) {
        avisar("Nenhum documento eletrônico a ser gerenciado");
        return;
    }
    Q_Viagem->first();
    // The CNPJ of the first row selects the configuration for the whole screen, so the emptiness
    // test has to come first.
    configuracaoManager(QStringLiteral("cte"), Q_Viagem->field(QStringLiteral("CNPJ")).value());
    carregarModosCTe();
    // Zero stands for the absent shipment, the reverse of the call in gerenciarRomaneio, which
    // knows the shipment and passes zero for the trip.
    verificarMDFeRomaneioViagem(0, comoInteiro(*Q_Viagem, "ID_CTE_VIAGEM"));
    prepararComponentesAoGerenciar();
    showModal();
}

void TF_eDocBase::gerenciarCTe()
{
    mostrarAbaTransporte(TabSheetCTe);
    reabrir(*Q_Cte);
    if (!temLinhas(Q_Cte)) {
        avisar("Nenhum documento eletrônico (Próprio) a ser gerenciado");
        return;
    }
    // Takes the issuer from the current CT-e row, which is why the empty result returns above.
    configuracaoManager(QStringLiteral("cte"), Q_Cte->field(QStringLiteral("CNPJ")).value());
    carregarModosCTe();
    prepararComponentesAoGerenciar();
    showModal();
}

void TF_eDocBase::gerenciarNFSe(int id_nota_fiscal)
{
    mostrarSomente({TabSheetNFSe});
    PageControl1->setActivePage(TabSheetNFSe);
    Panel4->setVisible(true);
    btnComprovante->setVisible(false);
    Q_NFSe->close();
    Q_NFSe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    Q_NFSe->open();
    if (!temLinhas(Q_NFSe)) {
        avisar("Nenhum documento eletrônico (Próprio) a ser gerenciado");
        return;
    }
    const int empresa = codigoEmpresaPrincipal();
    abrirParametros(empresa);
    abrirParametrosVendas(empresa);
    configuracaoManager(QStringLiteral("nfse"), Variant::null());
    // With false, a company that does not issue NF-e still gets the reduced layout, but the
    // certificate panel is left as it was.
    if (verificarEmissorNFe(false)) resize(width(), 600);
    showModal();
    carregarModosNFSe();
}

void TF_eDocBase::gerenciarMDFe()
{
    mostrarSomente({TabSheetMDFe});
    PageControl1->setActivePage(TabSheetMDFe);
    Panel4->setVisible(true);
    for (QWidget* w : {static_cast<QWidget*>(btnEncerra), static_cast<QWidget*>(btnPreview), static_cast<QWidget*>(btnExporta)})
        w->setVisible(true);
    for (QWidget* w : {static_cast<QWidget*>(btnInserirCondutor), static_cast<QWidget*>(btnComprovante),
                       static_cast<QWidget*>(btnInutiliza), static_cast<QWidget*>(btnDocumentos),
                       static_cast<QWidget*>(btnTermoCompromisso), static_cast<QWidget*>(BtnCertificados)})
        w->setVisible(false);
    // The caption follows the document type: DAMDFE is the printed form of an MDF-e, as DACTE is
    // for a CT-e and DANFE for an NF-e.
    posicionarImpressao("DAMDFE", 350);
    reabrir(*Q_MDFe);
    if (!temLinhas(Q_MDFe)) {
        avisar("Nenhum documento eletrônico (Próprio) a ser gerenciado");
        return;
    }
    Q_MDFe->first();
    configuracaoManager(QStringLiteral("mdfe"), Q_MDFe->field(QStringLiteral("EMITENTE_CNPJ")).value());
    carregarModosMDFe();
    prepararComponentesAoGerenciar();
    showModal();
}

// Keeps the values that verificarDataFaturamento uses later; nothing is checked here. The check
// runs only when the parameter is 1, and the date must be text in the form dd/MM/yyyy, because
// both the SQL and QDate parse it that way.
void TF_eDocBase::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                   int pCodigoEmpresa)
{
    vParametroDataFaturamento = pParametroDataFaturamento;
    vDataFaturamento = pDataFaturamento;
    vCodigoEmpresa = pCodigoEmpresa;
}

// Must be set before gerenciarNFe, which reads it to decide whether to look for an imported
// document.
void TF_eDocBase::fncSetIdentificador(const QString& pIdentificador) { vIdentificador = pIdentificador; }

void TF_eDocBase::fncSetEmitenteCTe(double pEmitente) { vEmitenteCTe = pEmitente; }

// ---- selections ----

plat::db::DataSet* TF_eDocBase::selecionarNFe()
{
    // Both clauses are emptied before the active tab fills them, so ids chosen on another tab do
    // not stay in the selection. Clause 1 takes the notes and clause 10 the receivable title.
    U_KALVO::LimpaClausulaIn(1);
    U_KALVO::LimpaClausulaIn(10);
    TabSheet* aba = PageControl1->activePage();
    if (aba == TabSheetNFe && temLinhas(Q_NFe)) {
        U_KALVO::InsereClausulaIn(1, Variant(Q_NFe->field(QStringLiteral("ID_NOTA_FISCAL")).asFloat()));
    } else if (aba == TabSheetNFSe && temLinhas(Q_NFSe)) {
        U_KALVO::InsereClausulaIn(1, Variant(Q_NFSe->field(QStringLiteral("ID_NOTA_FISCAL")).asFloat()));
        // A service note may have no receivable title; clause 10 then stays empty.
        const Variant titulo = Q_NFSe->field(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).value();
        if (!titulo.isEmptyOrNull()) U_KALVO::InsereClausulaIn(10, Variant(titulo.toDouble()));
    } else if (aba == TabSheetOrdemCompra) {
        selecionarOrdemCompra();
    } else if (aba == TabSheetRomaneio) {
        selecionarRomaneio();
    }
    // Reopened on every path, also when no branch added an id, so that the result follows the
    // clauses as they are now.
    reabrir(*Q_NFeSelecionada);
    // The data set belongs to the screen and is the same object on every call, so a pointer kept
    // from an earlier call sees the newer selection.
    return Q_NFeSelecionada;
}

plat::db::DataSet* TF_eDocBase::selecionarCTe()
{
    U_KALVO::LimpaClausulaIn(1);
    // Any active tab other than the single CT-e one is treated as the trip tab.
    if (PageControl1->activePage() == TabSheetCTe) selecionarCTeAvulso();
    else selecionarCTeViagem();
    reabrir(*Q_CTeSelecionado);
    return Q_CTeSelecionado;
}

// Rebuilds the selection from the marked rows of one grid and sets the buttons from the last row
// selected. With several CT-es marked, that one row decides for them all.
void TF_eDocBase::atualizarBotoesCTe(bool gradeViagem)
{
    U_KALVO::LimpaClausulaIn(1);
    inserirMarcadosGrade(gradeViagem ? *cxGridDBTViagem : *cxGridDBTCTeAvulso, 1, "ID_CTE");
    reabrir(*Q_CTeSelecionado);
    Q_CTeSelecionado->last();
    // The comparison below is case sensitive: "CTe" and "CT" lead to different button sets, and an
    // empty selection gives an empty text, which falls to the last branch and disables.
    const QString especie = temLinhas(Q_CTeSelecionado) ? campo(*Q_CTeSelecionado, "ESPECIE") : QString();
    if (especie == u"CTe") {
        habilitarBotoes(true, true);
    } else if (especie == u"CT") {
        // For species "CT" only print and preview are offered. A button marked kalvo_indisponivel
        // stays disabled even though kalvo_habilitado is recorded as true.
        for (QWidget* b : {static_cast<QWidget*>(btnImprime), static_cast<QWidget*>(btnPreview)}) {
            b->setProperty("kalvo_habilitado", true);
            b->setEnabled(!b->property("kalvo_indisponivel").toBool());
        }
        for (QWidget* b : {static_cast<QWidget*>(btnEnvia), static_cast<QWidget*>(btnResolve), static_cast<QWidget*>(btnCancela),
                           static_cast<QWidget*>(btnEncerra), static_cast<QWidget*>(btnReenvia), static_cast<QWidget*>(btnExporta),
                           static_cast<QWidget*>(btnInutiliza), static_cast<QWidget*>(btnDocumentos),
                           static_cast<QWidget*>(BtnCertificados)}) {
            b->setProperty("kalvo_habilitado", false);
            b->setEnabled(false);
        }
        btnTermoCompromisso->setVisible(false);
    } else {
        habilitarBotoes(false, false);
    }
    // Comes after the branches so that it can override them. A "CT" row with
    // DOCUMENTO_EMITIDO_FORA_SISTEMA equal to 1 has cancelling disabled above and enabled again
    // here, unless the button is marked unavailable.
    if (temLinhas(Q_CTeSelecionado) && comoInteiro(*Q_CTeSelecionado, "DOCUMENTO_EMITIDO_FORA_SISTEMA") == 1) {
        btnCancela->setProperty("kalvo_habilitado", true);
        btnCancela->setEnabled(!btnCancela->property("kalvo_indisponivel").toBool());
    }
}

// ---- active tab ----

void TF_eDocBase::configurarAbaAtiva()
{
    // Only the trip, shipment and MDF-e tabs are treated. On any other tab the buttons and
    // parameters stay as they are.
    TabSheet* aba = PageControl1->activePage();
    if (aba == TabSheetViagem) {
        // When the trip cannot be reopened, the method leaves before touching buttons or
        // parameters.
        if (!reabrirViagemRomaneio()) return;
        for (QWidget* w : {static_cast<QWidget*>(btnComprovante), static_cast<QWidget*>(btnTermoCompromisso),
                           static_cast<QWidget*>(btnEncerra), static_cast<QWidget*>(BtnCertificados)})
            w->setVisible(false);
        for (QWidget* w : {static_cast<QWidget*>(btnDocumentos), static_cast<QWidget*>(btnPreview),
                           static_cast<QWidget*>(btnExporta), static_cast<QWidget*>(btnInutiliza)})
            w->setVisible(true);
        posicionarImpressao("DACTE", 273);
        Q_Viagem->first();
        // Tabs of one screen can have different issuers, so the parameters are loaded again for
        // this row before the modes are filled and the service status is queried.
        setarParametrosEDoc(Q_Viagem->field(QStringLiteral("CNPJ")).value());
        carregarModosCTe();
        consultarStatusCTe();
    } else if (aba == TabSheetRomaneio) {
        for (QWidget* w : {static_cast<QWidget*>(btnComprovante), static_cast<QWidget*>(btnDocumentos),
                           static_cast<QWidget*>(btnTermoCompromisso), static_cast<QWidget*>(btnPreview),
                           static_cast<QWidget*>(btnExporta), static_cast<QWidget*>(btnInutiliza)})
            w->setVisible(true);
        btnEncerra->setVisible(false);
        BtnCertificados->setVisible(false);
        posicionarImpressao("DANFE", 273);
        // A null CNPJ, as in the NF-e entry points, replaces the issuer that a trip or MDF-e tab
        // may have set.
        setarParametrosEDoc(Variant::null());
        carregarModosNFe();
    } else if (aba == TabSheetMDFe) {
        reabrir(*Q_MDFe);
        for (QWidget* w : {static_cast<QWidget*>(btnInserirCondutor), static_cast<QWidget*>(btnComprovante),
                           static_cast<QWidget*>(btnDocumentos), static_cast<QWidget*>(btnTermoCompromisso),
                           static_cast<QWidget*>(btnPreview), static_cast<QWidget*>(btnInutiliza),
                           static_cast<QWidget*>(BtnCertificados)})
            w->setVisible(false);
        btnEncerra->setVisible(true);
        btnExporta->setVisible(true);
        posicionarImpressao("DAMDFE", 350);
        // The layout is already done at this point, so an empty tab shows the MDF-e buttons, while
        // everything that needs a row is skipped.
        if (!temLinhas(Q_MDFe)) return;
        Q_MDFe->first();
        setarParametrosEDoc(Q_MDFe->field(QStringLiteral("EMITENTE_CNPJ")).value());
        // Uses the company of the MDF-e row, whereas configuracaoManager takes the main company
        // for the same parameter.
        carregarMotivosContingencia(parametroEDoc("EDOC_MOTIVOS_CONTINGENCIA", comoInteiro(*Q_MDFe, "CODIGO_EMPRESA")));
        carregarModosMDFe();
        consultarStatusMDFe();
    }
}

void TF_eDocBase::verificarViagemRomaneio(int sequencialRomaneio)
{
    Q_VerificaFat_NFe_CTe->close();
    Q_VerificaFat_NFe_CTe->param(QStringLiteral("sequencial_romaneio")).setAsInteger(sequencialRomaneio);
    Q_VerificaFat_NFe_CTe->open();
    // A shipment without a trip leaves the stored trip fields and the trip tab untouched.
    if (Q_VerificaFat_NFe_CTe->isEmpty()) return;
    // The trip and its shipment are stored as a pair, and only then is the trip tab loaded for the
    // same shipment.
    v_id_viagem_romaneio = Q_VerificaFat_NFe_CTe->field(0).asInteger();
    v_sequencial_romaneio_viagem = sequencialRomaneio;
    habilitaEdoc_Nfe_Cte(sequencialRomaneio);
}

void TF_eDocBase::habilitaEdoc_Nfe_Cte(int sequencialRomaneio)
{
    Q_Viagem->close();
    // The trip tab keeps its data set, and so its grid, but takes the by-shipment SQL held in
    // Q_ViagemCteNfe. The query is closed first, and the parameter is set afterwards because it
    // belongs to the new text.
    Q_Viagem->sql.assign(Q_ViagemCteNfe->sql.lines());
    Q_Viagem->param(QStringLiteral("sequencial_romaneio")).setAsInteger(sequencialRomaneio);
    Q_Viagem->open();
    // Sets the tab both ways: a shipment with no rows also hides a trip tab that was visible.
    PageControl1->setTabVisible(TabSheetViagem, temLinhas(Q_Viagem));
}

// Looks for MDF-es by shipment or by trip. Both parameters are assigned in every call, with zero
// for the key the caller does not have, so no value from an earlier search remains.
void TF_eDocBase::verificarMDFeRomaneioViagem(int sequencialRomaneio, int idViagem)
{
    Q_VerificaFatVia_MDFe->close();
    Q_VerificaFatVia_MDFe->param(QStringLiteral("sequencial_romaneio")).setAsInteger(sequencialRomaneio);
    Q_VerificaFatVia_MDFe->param(QStringLiteral("id_cte_viagem")).setAsInteger(idViagem);
    Q_VerificaFatVia_MDFe->open();
    if (!Q_VerificaFatVia_MDFe->isEmpty()) habilitaEdocViagem(sequencialRomaneio, idViagem);
}

void TF_eDocBase::habilitaEdocViagem(int sequencialRomaneio, int idViagem)
{
    Q_MDFe->close();
    // Same exchange as in habilitaEdoc_Nfe_Cte: close, take the SQL of the template query, then
    // fill both parameters of the new text.
    Q_MDFe->sql.assign(Q_MDFeRomaneioViagem->sql.lines());
    Q_MDFe->param(QStringLiteral("sequencial_romaneio")).setAsInteger(sequencialRomaneio);
    Q_MDFe->param(QStringLiteral("id_cte_viagem")).setAsInteger(idViagem);
    Q_MDFe->open();
    PageControl1->setTabVisible(TabSheetMDFe, temLinhas(Q_MDFe));
}

// ---- printing preferences ----

void TF_eDocBase::carregarPreferenciasUsuario()
{
    ComboBoxImpressoras->clear();
    plat::db::Query entidade;
    // USER is the Oracle session user, so the preferences follow the database login. Upper case on
    // both sides ignores differences in case.
    entidade.sql.assign({QStringLiteral("SELECT ID_ENTIDADE FROM KALVO_RH.FUNCIONARIO WHERE UPPER(USERNAME) = UPPER(TRIM(USER))")});
    entidade.open();
    // Zero when the login has no employee record. gravarPreferenciasUsuario later writes this same
    // id to the row.
    idEntidadeUsuario_ = entidade.isEmpty() ? 0 : entidade.field(0).asInteger();
    Q_UsuarioPreferencias->close();
    Q_UsuarioPreferencias->param(QStringLiteral("id_entidade")).setAsInteger(idEntidadeUsuario_);
    Q_UsuarioPreferencias->open();
    // Read before insert, because afterwards the data set is no longer in the state that tells
    // whether a stored row existed.
    const bool semLinha = Q_UsuarioPreferencias->isEmpty();
    const bool usa = !semLinha && comoInteiro(*Q_UsuarioPreferencias, "UTILIZA_IMPRESSAO_EDOC") != 0;
    if (semLinha) {
        // The row is left in insert or edit state on purpose: the check box handler writes to it
        // only in those states, and gravarPreferenciasUsuario posts it. A new row gets its key
        // from the sequence here.
        Q_UsuarioPreferencias->insert();
        Q_UsuarioPreferencias->field(QStringLiteral("ID_USUARIO_PREFERENCIAS"))
            .setAsFloat(U_KALVO::ProximoSequencial(QStringLiteral("KALVO.SQ_USUARIO_PREFERENCIAS")));
    } else {
        Q_UsuarioPreferencias->edit();
    }
    {
        // Setting the box from the stored value must not count as a user click. With signals
        // blocked, the handler runs only through the explicit call below.
        const QSignalBlocker bloqueio(CheckUtilizaImpressaoEdoc);
        CheckUtilizaImpressaoEdoc->setChecked(usa);
    }
    if (usa) CheckUtilizaImpressaoEdocClick();
    else ComboBoxImpressoras->setVisible(false);
}

void TF_eDocBase::CheckUtilizaImpressaoEdocClick()
{
    // False when the query is closed or only being browsed. The printer list and its visibility
    // still follow the box, but no field is written.
    const bool editando = Q_UsuarioPreferencias->active() && Q_UsuarioPreferencias->state() != plat::db::DataSetState::Browse;
    if (CheckUtilizaImpressaoEdoc->isChecked()) {
        ComboBoxImpressoras->setVisible(true);
        if (editando) Q_UsuarioPreferencias->field(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).setAsInteger(1);
        // The stored printer is handed over only while the row is being edited; otherwise the name
        // is empty.
        carregarImpressorasEdoc(parametroEDoc("IMPRESSORAS_EDOC", codigoEmpresaPrincipal()),
                                editando ? campo(*Q_UsuarioPreferencias, "IMPRESSORA") : QString());
    } else {
        ComboBoxImpressoras->clear();
        ComboBoxImpressoras->setVisible(false);
        if (editando) Q_UsuarioPreferencias->field(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).setAsInteger(0);
    }
}

void TF_eDocBase::gravarPreferenciasUsuario()
{
    plat::db::Query& q = *Q_UsuarioPreferencias;
    if (!q.active()) return;
    // After a previous save, post has returned the data set to browsing, so it must enter insert
    // or edit again before the fields can be written.
    if (q.state() == plat::db::DataSetState::Browse) {
        if (q.isEmpty()) q.insert();
        else q.edit();
    }
    if (CheckUtilizaImpressaoEdoc->isChecked()) {
        q.field(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).setAsInteger(1);
        // With no printer chosen, the one already stored is kept instead of being overwritten with
        // an empty text.
        if (!ComboBoxImpressoras->currentText().isEmpty())
            q.field(QStringLiteral("IMPRESSORA")).setAsString(ComboBoxImpressoras->currentText());
    } else {
        q.field(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).setAsInteger(0);
        // Turning the option off also forgets the printer.
        q.field(QStringLiteral("IMPRESSORA")).setValue(Variant::null());
    }
    q.field(QStringLiteral("ID_ENTIDADE")).setAsInteger(idEntidadeUsuario_);
    q.post();
    plat::db::Database* db = q.database();
    // A transaction is opened only when none is running. Inside a caller's transaction the changes
    // are sent, but commit or rollback is left to that caller.
    const bool propria = db && !db->inTransaction();
    if (propria) db->startTransaction();
    try {
        q.applyUpdates();
        if (propria) db->commit();
    } catch (...) {
        if (propria) db->rollback();
        throw;
    }
    // Reached only after the updates were applied. On failure the exception is passed on first, so
    // the pending changes are not marked as done.
    q.commitUpdates();
}

// ---- invoicing date and purchase-order checks ----

void TF_eDocBase::verificarDataFaturamento()
{
    // The check is switched off unless the parameter is exactly 1, and it needs the shipment query
    // already open.
    if (vParametroDataFaturamento != 1 || !Q_Romaneio->active()) return;
    // The loop moves the shipment query itself and leaves it at the end, so a caller that needs a
    // certain row must position it again.
    Q_Romaneio->first();
    while (!Q_Romaneio->eof()) {
        // Rows with any other form of issue are not compared with the invoicing date.
        if (comoInteiro(*Q_Romaneio, "FORMA_EMISSAO") == 1) {
            const plat::db::Field& f = Q_Romaneio->field(QStringLiteral("DATA_SAIDA_ENTRADA"));
            // A null date becomes an empty text, which QDate turns into an invalid date. Qt orders
            // that before any valid date, so the note is refused as earlier than the invoicing
            // date.
            const QString movimento = f.isNull() ? QString() : f.asDateTime().toQDate().toString(QStringLiteral("dd/MM/yyyy"));
            // The first note that fails ends the whole loop, because the refusal does not return.
            validarDataFaturamento(vDataFaturamento, movimento, vCodigoEmpresa);
        }
        Q_Romaneio->next();
    }
}

void TF_eDocBase::validarDataFaturamento(const QString& dataFaturamento, const QString& dataMovimento, int codigoEmpresa)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT SITUACAO FROM KALVO_FIS.CONTROLE_DATA_FATURAMENTO"),
                  QStringLiteral(" WHERE DATA_FATURAMENTO = TO_DATE(:data_faturamento, 'DD/MM/YYYY')"),
                  QStringLiteral("   AND CODIGO_EMPRESA = :codigo_empresa")});
    q.param(QStringLiteral("data_faturamento")).setAsString(dataFaturamento);
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    q.open();
    // No row and a null status both end as an empty text, and are refused together with "P" as a
    // date not yet opened. "F" is refused as closed, and other values go on to the date
    // comparison.
    const QString situacao = q.isEmpty() ? QString() : q.field(0).asString();
    if (situacao.isEmpty() || situacao == u"P")
        recusar(u("Operação não permitida! A Data de Faturamento escolhida não foi aberta! "));
    if (situacao == u"F") recusar(u("Operação não permitida! A Data de Faturamento escolhida está Fechada! "));
    // Compared as dates because dd/MM/yyyy texts would be ordered by day before month and year.
    const QDate faturamento = QDate::fromString(dataFaturamento, QStringLiteral("dd/MM/yyyy"));
    const QDate movimento = QDate::fromString(dataMovimento, QStringLiteral("dd/MM/yyyy"));
    // Only equal dates pass both tests. With invoicing on the 10th, a note of the 9th is refused
    // here and one of the 11th by the next test.
    if (movimento < faturamento)
        recusar(u("Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na "
                  "tela principal! (Data Saída Nota: ")
                + dataMovimento + u(" Data de Faturamento: ") + dataFaturamento + QStringLiteral(")"));
    if (movimento > faturamento)
        recusar(u("A Data Movimento ") + dataMovimento + u(" maior que a Data do Faturamento ") + dataFaturamento);
}

bool TF_eDocBase::existeGuiaRecolhimentoICMS(int idOrdemCompra, int codigoEmpresa)
{
    plat::db::Query p;
    p.sql.assign({QStringLiteral("SELECT NVL(INFORMAR_GUIA_RECOLHIMENTO, 0) FROM KALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa")});
    p.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    p.open();
    // The company must have opted in with the value 1. Without a parameter row, guides are not
    // looked for and the answer is false.
    if (p.isEmpty() || p.field(0).asInteger() != 1) return false;
    plat::db::Query g;
    // COUNT over the column skips nulls, so a guide registered without a number does not count.
    // The aggregate returns one row even for zero guides, which is why the result is read without
    // an empty test.
    g.sql.assign({QStringLiteral("SELECT COUNT(NUMERO_GUIA) FROM KALVO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS"),
                  QStringLiteral(" WHERE ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado")});
    g.param(QStringLiteral("id_ordem_compra_gado")).setAsInteger(idOrdemCompra);
    g.open();
    return g.field(0).asInteger() > 0;
}

bool TF_eDocBase::apuracaoAbateFechada(int idOrdemCompra)
{
    plat::db::Query q;
    // Goes from the purchase order through its settlements to the slaughter lots, and needs the
    // lot to be listed in the inspection closing of the same slaughter date. NVL makes a null
    // status count as different from 'A'; without it the comparison would be unknown and drop the
    // row.
    q.sql.assign({QStringLiteral("SELECT COUNT(*)"),
                  QStringLiteral("  FROM KALVO_PEC.ACERTO A, KALVO_PEC.ACERTO_LOTE AL, KALVO_PEC.LOTE_ABATE ABATE,"),
                  QStringLiteral("       KALVO_PCP.SIGSIF_APURACAO_ABATE SIGSIF, KALVO_PCP.SIGSIF_APURACAO_ABATE_LOTE SL"),
                  QStringLiteral(" WHERE A.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado"),
                  QStringLiteral("   AND AL.ID_ACERTO = A.ID_ACERTO"),
                  QStringLiteral("   AND ABATE.ID_LOTE_ABATE = AL.ID_LOTE_ABATE"),
                  QStringLiteral("   AND SIGSIF.DATA_ABATE = ABATE.DATA"),
                  QStringLiteral("   AND SL.ID_SIGSIF_APURACAO_ABATE = SIGSIF.ID_SIGSIF_APURACAO_ABATE"),
                  QStringLiteral("   AND SL.ID_LOTE_ABATE = ABATE.ID_LOTE_ABATE"),
                  QStringLiteral("   AND SIGSIF.FECHAMENTO_DATA IS NOT NULL"),
                  QStringLiteral("   AND NVL(SIGSIF.SITUACAO, ' ') <> 'A'")});
    q.param(QStringLiteral("id_ordem_compra_gado")).setAsInteger(idOrdemCompra);
    q.open();
    // One closed lot is enough for true, even if other lots of the order are still open.
    return q.field(0).asInteger() > 0;
}

bool TF_eDocBase::mdfeAtivoDocumento(int idCte, int idNotaFiscal)
{
    Q_MDFeDocumentos->close();
    Q_MDFeDocumentos->param(QStringLiteral("id_nota_fiscal")).setAsInteger(idNotaFiscal);
    Q_MDFeDocumentos->param(QStringLiteral("id_cte")).setAsInteger(idCte);
    Q_MDFeDocumentos->open();
    // A document that is in no MDF-e counts as having no active one.
    if (Q_MDFeDocumentos->isEmpty()) return false;
    const QString s = campo(*Q_MDFeDocumentos, "SITUACAO_MDFE");
    // Every status except "D" and "C" counts as active, an empty one included. Only the row the
    // query is positioned on after opening is examined.
    return s != u"D" && s != u"C";
}

} // namespace C_eDoc
