// The component screen's shell and entry points: the DANFE printer box, the receipt consult
// settings of nfeConfig.ini, the NF-e entry point with its coupon case, the send, resolve and
// cancel buttons, and the service status, emission modes and certificate expiry read from the
// components.
#include "fiscal_components/U_eDoc_Nativo.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLayout>
#include <QPrinterInfo>
#include <QSettings>
#include <QTimer>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"
#include "frame/U_Datamodule_Library.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;
using plat::edoc::ModoOperacao;
using U_ClienteManager::clBlack;
using U_ClienteManager::clRed;
using U_ControleTipoDocumento::TFormaEmissao;

namespace {

using U_eDoc_Nativo::campos::textoDe;
using U_eDoc_Nativo::campos::erro;

// The contingency services by state, as the component back-end knows them.
const QStringList kCTeSVCSP = {"AP", "PE", "RR", "SP", "PR", "MG"};
// No state appears in both this list and kCTeSVCSP, and together they hold 27 codes. A code added
// to both would put two contingency entries in the mode combo, while the status consult would ask
// only SVC-SP.
const QStringList kCTeSVCRS = {"AC", "AL", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "PA", "PB",
                               "PI", "RJ", "RN", "RO", "SC", "SE", "TO", "MT", "MS", "RS"};
// Kept apart from the CT-e lists because the split differs: PR is under SVC-SP for CT-e but under
// SVC-RS for NF-e. This list and kNFeSVCRS share no state.
const QStringList kNFeSVCAN = {"AC", "AL", "AP", "CE", "DF", "ES", "MG", "PA", "PB", "PI",
                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
const QStringList kNFeSVCRS = {"AM", "BA", "GO", "MA", "MS", "MT", "PE", "PR"};

// Trims and upper-cases the state before the lookup, so " sp " matches "SP". An empty state
// belongs to no list, and the callers then offer no contingency service.
bool naLista(const QStringList& lista, const QString& uf) { return !uf.isEmpty() && lista.contains(uf.trimmed().toUpper()); }

// Runs its query again on each call, so a changed configuration is seen at once at the cost of a
// round trip. No row or a null country counts as false.
bool pais5860()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT CODIGO_PAIS_EMPRESA FROM KALVO.CONFIG_KALVO")});
    q.open();
    return !q.isEmpty() && !q.field(0).isNull() && q.field(0).asFloat() == 5860;
}

// The modes of a component put back when the scope ends.
struct ModoRestaurado {
    plat::edoc::Component& c;
    ModoOperacao modo;
    // Runs on exceptions too, so a failed consult cannot leave the component in a contingency
    // mode. The struct holds a reference: the component has to outlive the scope.
    ~ModoRestaurado() { c.setModoOperacao(modo); }
};

} // namespace

// Returned by reference so that a caller can assign its own printer source. While it is empty,
// FormCreateNativo asks Qt for the installed printers.
std::function<QStringList()>& TF_eDoc_Nativo::listaImpressoras()
{
    static std::function<QStringList()> lista;
    return lista;
}

// Adds the controls, handlers and queries that the rest of the class relies on. It reads no
// settings itself: it leaves that to FormCreateNativo through onCreate.
void TF_eDoc_Nativo::montarTelaNativa()
{
    // The Manager's printing controls are not part of this screen.
    CheckUtilizaImpressaoEdoc->setVisible(false);
    ComboBoxImpressoras->setVisible(false);
    lblImpressoras = new Label(QStringLiteral("Impressoras"), GroupBoxEdoc);
    lblImpressoras->setObjectName(QStringLiteral("lblImpressoras"));
    cmbImpressoras = new ComboBox(GroupBoxEdoc);
    cmbImpressoras->setObjectName(QStringLiteral("cmbImpressoras"));
    if (QLayout* l = GroupBoxEdoc->layout()) {
        l->addWidget(lblImpressoras);
        l->addWidget(cmbImpressoras);
    }
    Label22 = new Label(QStringLiteral("Situação SCAN"), GroupBoxEdoc);
    Label22->setObjectName(QStringLiteral("Label22"));
    if (QLayout* l = GroupBoxEdoc->layout()) l->addWidget(Label22);
    // The choice is saved when the drop-down closes, not on each index change, so
    // selecionarImpressoraDanfe can move the index without writing eDOC.ini.
    cmbImpressoras->onCloseUp = [this](QWidget*) { gravarImpressoraDanfe(); };
    events(btnEnvia).onClick = [this](QWidget*) { btnEnviaClick(); };
    events(btnResolve).onClick = [this](QWidget*) { btnResolveClick(); };
    events(btnCancela).onClick = [this](QWidget*) { btnCancelaClick(); };
    // An invalid QVariant removes a dynamic property in Qt, so kalvo_indisponivel is erased rather
    // than set to a value. The tooltip goes with it and the three buttons start enabled.
    for (QWidget* b : {static_cast<QWidget*>(btnEnvia), static_cast<QWidget*>(btnResolve), static_cast<QWidget*>(btnCancela)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setProperty("kalvo_habilitado", true);
        b->setToolTip(QString());
        b->setEnabled(true);
    }
    // With a TRelogioPasso installed the wait only advances that clock and returns at once.
    // Otherwise a local event loop runs for the given milliseconds: the screen keeps painting, and
    // timers and clicks can be handled in the middle of a wait.
    esperar = [](int ms) {
        if (C_eDoc::TRelogioPasso* relogio = C_eDoc::TRelogioPasso::instalado()) {
            relogio->avancar(ms);
            return;
        }
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec();
    };
    // Both queries have the form as parent, which frees them. The LEFT JOIN below keeps the
    // parameters row when no EMPRESA row matches; CNPJ and CIDADE are then null.
    Q_ParametrosNFe_ = new plat::db::Query(this);
    Q_ParametrosNFe_->setObjectName(QStringLiteral("Q_Parametros"));
    // The company's NF-e parameters with its CNPJ digits and city.
    Q_ParametrosNFe_->sql.assign({QStringLiteral("SELECT P.*, KALVO.SO_NUMERO(E.CGC) CNPJ, E.CIDADE"),
                                  QStringLiteral("  FROM KALVO_NFE.PARAMETROS P LEFT JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
                                  QStringLiteral(" WHERE P.CODIGO_EMPRESA = :codigo_empresa")});
    // The addresses of type "FA" of an entity with the company's SMTP settings.
    Q_email = new plat::db::Query(this);
    Q_email->setObjectName(QStringLiteral("Q_email"));
    // The two tables are not joined to each other: the entity filters one and the company the
    // other, so each address is paired with the company's SMTP row. The GROUP BY has no aggregate
    // and serves to drop repeated addresses.
    Q_email->sql.assign({QStringLiteral("SELECT EE.ID_ENTIDADE, EE.EMAIL, EE.TIPO_MAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP,"),
                         QStringLiteral("       P.USUARIO_AUT_SMTP, P.SENHA_EMAIL"),
                         QStringLiteral("  FROM KALVO_VEN.ENTIDADE_EMAIL EE, KALVO_NFE.PARAMETROS P"),
                         QStringLiteral(" WHERE EE.ID_ENTIDADE = :id_entidade AND EE.TIPO_MAIL = 'FA' AND P.CODIGO_EMPRESA = :codigo_empresa"),
                         QStringLiteral(" GROUP BY EE.ID_ENTIDADE, EE.EMAIL, EE.TIPO_MAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP,"),
                         QStringLiteral("          P.USUARIO_AUT_SMTP, P.SENHA_EMAIL")});
    onCreate = [this](Form&) { FormCreateNativo(); };
    montarCTe();
}

// ---- lifetime ----

int TF_eDoc_Nativo::lerConfiguracao(const QString& chave, int padrao)
{
    // Looks the key up in the NFe group beside the executable. For IntervaloConsulta with default
    // 5000: a missing key returns 5000 and writes it to the file, "3000" returns 3000, and "abc"
    // returns 5000 but leaves "abc" in the file.
    const QString arquivo = QDir(U_Datamodule_Library::pastaExecutavel()).filePath(QStringLiteral("nfeConfig.ini"));
    // Read as data: the file's values are numbers or the default, never anything else.
    QSettings ini(arquivo, QSettings::IniFormat);
    const QString valor = ini.value(QStringLiteral("NFe/") + chave).toString().trimmed();
    // A key that is present but blank is handled like a missing one.
    if (valor.isEmpty()) {
        ini.setValue(QStringLiteral("NFe/") + chave, QString::number(padrao));
        // QSettings delays its writes; without sync the status tested next would not yet reflect
        // this one.
        ini.sync();
        // A folder the user cannot write to keeps the file as it is; the default still holds.
        if (ini.status() != QSettings::NoError)
            qWarning().noquote() << "nfeConfig.ini:" << chave << "not written back to" << arquivo;
        return padrao;
    }
    bool ok = false;
    const int n = valor.toInt(&ok);
    // A value that is no number does not stop the screen: the default holds and the log says so.
    if (!ok) qWarning().noquote() << "nfeConfig.ini:" << chave << "=" << valor << "is not a number; using" << padrao;
    return ok ? n : padrao;
}

// The inherited FormCreate runs first, then the state of this screen is set. The printer list and
// FNomeImpressora must both be filled before the last call, which matches one against the other.
void TF_eDoc_Nativo::FormCreateNativo()
{
    FormCreate();
    FIs_NFCe = false;
    cmbImpressoras->clear();
    const QStringList impressoras = listaImpressoras() ? listaImpressoras()() : QPrinterInfo::availablePrinterNames();
    cmbImpressoras->addItems(impressoras);
    // The blank entry at the end lets the user choose no printer. With no printers the box stays
    // empty.
    if (!impressoras.isEmpty()) cmbImpressoras->addItem(QString());
    FIntervaloConsultaSefaz = lerConfiguracao(QStringLiteral("IntervaloConsulta"), 5000);
    FNumeroTentativas = lerConfiguracao(QStringLiteral("NumeroTentativas"), 2);
    QSettings edoc(QDir(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp()).filePath(QStringLiteral("eDOC.ini")),
                   QSettings::IniFormat);
    FNomeImpressora = edoc.value(QStringLiteral("NFe/Printer")).toString();
    selecionarImpressoraDanfe();
}

void TF_eDoc_Nativo::selecionarImpressoraDanfe()
{
    // Starting from -1 leaves nothing selected when the saved printer is no longer installed. A
    // saved empty name matches the blank entry added by FormCreateNativo.
    cmbImpressoras->setCurrentIndex(-1);
    for (int i = 0; i < cmbImpressoras->count(); ++i)
        if (cmbImpressoras->itemText(i) == FNomeImpressora) cmbImpressoras->setCurrentIndex(i);
}

void TF_eDoc_Nativo::gravarImpressoraDanfe()
{
    // The blank entry is stored as an empty name, which selects it again on the next opening. The
    // QSettings object writes the file when it goes out of scope.
    FNomeImpressora = cmbImpressoras->currentText();
    QSettings edoc(QDir(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp()).filePath(QStringLiteral("eDOC.ini")),
                   QSettings::IniFormat);
    edoc.setValue(QStringLiteral("NFe/Printer"), FNomeImpressora);
}

void TF_eDoc_Nativo::abrirParametros(int codigoEmpresa)
{
    // The query is closed first so that reopening it fetches the row of the new company rather
    // than keeping the old one.
    Q_ParametrosNFe_->close();
    Q_ParametrosNFe_->param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    Q_ParametrosNFe_->open();
}

// ---- entry points ----

U_ControleTipoDocumento::TNFe TF_eDoc_Nativo::gerenciarNFe(int id_nota_fiscal)
{
    // Decides from the database whether there is anything to manage and whether the note is a
    // coupon (model 65), then hands over to the base class. Both FIs_NFCe and spdNFCe_ are settled
    // before that call.
    plat::db::Query nota;
    nota.sql.assign({QStringLiteral("SELECT NF.CODIGO_EMPRESA, DECODE(NF.MODELO_DOCUMENTO_FISCAL, '65', 1, 0) IS_NFCE"),
                     QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = :id")});
    nota.param(QStringLiteral("id")).setAsInteger(id_nota_fiscal);
    nota.open();
    plat::db::Query importada;
    // MAX without GROUP BY yields one row even when nothing matches, and NVL turns its null into
    // 0. That is why field(0) can be read below without testing for an empty result.
    importada.sql.assign({QStringLiteral("SELECT NVL(MAX(NE.IMPORTADA), 0) FROM KALVO_MAT.NOTA_ENTRADA NE WHERE NE.ID_NOTA_FISCAL = :id")});
    importada.param(QStringLiteral("id")).setAsInteger(id_nota_fiscal);
    importada.open();
    // An id with no NOTA_FISCAL row is still accepted when its entry note is marked as imported;
    // the warning needs both to fail.
    if (nota.isEmpty() && importada.field(0).asInteger() == 0) {
        // The screen frees itself when closed: nothing of it is used after the warning.
        messageDlg(u("Não foi encontrado nenhum documento eletrônico a ser gerenciado"), MsgType::Warning);
        close();
        return {};
    }
    // Assigned on each call, so a coupon opened earlier does not leave the flag set for a later
    // NF-e.
    FIs_NFCe = !nota.isEmpty() && nota.field(QStringLiteral("IS_NFCE")).asInteger() == 1;
    if (FIs_NFCe) spdNFCe_ = U_ControleTipoDocumento::criarComponenteNFCe(nota.field(QStringLiteral("CODIGO_EMPRESA")).asInteger());
    return TF_eDocBase::gerenciarNFe(id_nota_fiscal);
}

void TF_eDoc_Nativo::mostrarAmbiente(int ambiente)
{
    // Any value other than 0 or 1 leaves the label with its previous text.
    if (ambiente == 0) lblAmbiente->setText(u("Produção"));
    else if (ambiente == 1) lblAmbiente->setText(u("Homologação"));
}

void TF_eDoc_Nativo::prepararComponentesAoGerenciar()
{
    // Picks one component by active tab, with the coupon tested after the MDF-e and CT-e tabs. For
    // the coupon and the NF-e the modes are loaded before the index is set, since loading clears
    // the combo.
    if (abaMDFeAtiva()) {
        prepararMDFeAoGerenciar();
        return;
    }
    // The CT-e and trip tabs: the CT-e modes (loaded by the entry point), the status through the
    // CT-e component and its environment; the trip tab takes the first mode before the query.
    if (abaCTeAtiva()) {
        const bool viagem = PageControl1->activePage() == TabSheetViagem;
        if (viagem) comboModo->setCurrentIndex(0);
        consultarStatusCTeComponente();
        if (!viagem) comboModo->setCurrentIndex(0);
        // The consult above switches the mode for a while and puts it back, so the mode read here
        // is the component's own and not the one used for the query.
        GroupBoxMotivoContingencia->setVisible(spdCTe().modoOperacao() != ModoOperacao::Normal);
        mostrarAmbiente(spdCTe().ambiente());
        return;
    }
    // Both the flag and the component are needed; without the component the note goes on through
    // the NF-e steps below.
    if (FIs_NFCe && spdNFCe_) {
        carregarModoNormal();
        comboModo->setCurrentIndex(0);
        consultarStatusNFCeComponente();
        GroupBoxMotivoContingencia->setVisible(false);
        mostrarAmbiente(spdNFCe_->ambiente());
        return;
    }
    carregarModosNFe();
    comboModo->setCurrentIndex(0);
    consultarStatusNFeComponente();
    GroupBoxMotivoContingencia->setVisible(spdNFe().modoOperacao() != ModoOperacao::Normal);
    mostrarAmbiente(spdNFe().ambiente());
}

// ---- buttons ----

void TF_eDoc_Nativo::btnEnviaClick()
{
    // The refusals come before the buttons are disabled, so they leave the buttons as they were.
    // After them one document type is chosen by tab, and whatever is not MDF-e, CT-e or NFS-e is
    // sent as NF-e.
    if (FIs_NFCe) {
        messageDlg(u("Atenção! Operação não permitida. O envio de documento NFC-e deve ser feito pelo PDV!"), MsgType::Warning);
        return;
    }
    verificarDataFaturamento();
    if (FSemControle) {
        messageDlg(u("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."), MsgType::Warning);
        plat::abortSilently();
    }
    habilitarBotoes(false, false);
    // The destructor enables the buttons again on each way out, including the returns per tab and
    // an exception from the sending.
    struct Volta { TF_eDoc_Nativo* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (abaMDFeAtiva()) {
        enviarMDFeFacade(*selecionarMDFe());
        return;
    }
    if (abaCTeAtiva()) {
        enviarCTeFacade(*selecionarCTe());
        return;
    }
    if (abaNFSeAtiva()) {
        enviarNFSeFacade(*selecionarNFSe());
        return;
    }
    enviarNFeFacade(*selecionarNFe());
    // Only the TabSheetRomaneio tab goes on to the two e-mail steps, and only after the sending
    // has returned without an exception.
    if (PageControl1->activePage() == TabSheetRomaneio) {
        EnviarEmailTransportadora(*Q_NFeSelecionada);
        enviarLayoutExpedicaoEmail(*Q_NFeSelecionada);
    }
}

void TF_eDoc_Nativo::btnResolveClick()
{
    // Same order of checks as in btnEnviaClick: coupon, billing date, process control, and only
    // then the buttons and the tab.
    if (FIs_NFCe) {
        messageDlg(u("Atenção! Operação não permitida. Resolver documento NFC-e deve ser feito pelo PDV!"), MsgType::Warning);
        return;
    }
    verificarDataFaturamento();
    if (FSemControle) {
        messageDlg(u("Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle."), MsgType::Warning);
        plat::abortSilently();
    }
    habilitarBotoes(false, false);
    struct Volta { TF_eDoc_Nativo* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (abaMDFeAtiva()) {
        resolverMDFeFacade(*selecionarMDFe());
        return;
    }
    if (abaCTeAtiva()) {
        resolverCTeFacade(*selecionarCTe());
        return;
    }
    if (abaNFSeAtiva()) {
        resolverNFSeFacade(*selecionarNFSe());
        return;
    }
    resolverNFeFacade(*selecionarNFe());
}

void TF_eDoc_Nativo::btnCancelaClick()
{
    verificarDataFaturamento();
    if (FSemControle) {
        messageDlg(u("Atenção! \"Não poder ser efetuado o Cancelamento do Documento Fiscal\"! Processo sem Controle."),
                   MsgType::Warning);
        plat::abortSilently();
    }
    // Declared ahead of the disabling, which for NF-e happens only after the user confirms. The
    // buttons are therefore enabled on leaving even when the user answers no.
    struct Volta { TF_eDoc_Nativo* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (abaMDFeAtiva()) {
        btnCancelaMDFe();
        return;
    }
    if (abaCTeAtiva()) {
        btnCancelaCTe();
        return;
    }
    plat::db::DataSet* selecao = selecionarNFe();
    try {
        if (!verificaSelecaoCancelamento(*selecao)) return;
        if (messageDlg(u("Deseja realmente Cancelar esta(s) NFe(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
            return;
        RichProgresso->clear();
        // respostaCancelamento is shared state that outlives the click. Clearing it before
        // gerenciaCancelamento keeps an earlier cancellation from opening GroupCancelamento below.
        C_eDoc::respostaCancelamento.justificativa.clear();
        C_eDoc::respostaCancelamento.cancelamento_nota = false;
        habilitarBotoes(false, false);
        gerenciaCancelamento(*selecao);
        if (utilizaSistemaMonitoramento) cancelarXMLViagemMonitoramento();
        if (C_eDoc::respostaCancelamento.cancelamento_nota && PageControl1->activePage() == TabSheetNFe)
            GroupCancelamento->setVisible(true);
    } catch (const plat::SilentAbort&) {
        // A silent abort puts the selection back without a word; other exceptions do the same and
        // also write their text in red to the log.
        restaurarSelecaoNFe(*selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoNFe(*selecao);
        escreverLog(QString(), clRed);
        escreverLog(textoDe(e), clRed);
    }
}

// ---- modes ----

TFormaEmissao TF_eDoc_Nativo::obterFormaEmissaoNFe() const
{
    // Maps the combo's text to the emission code: "SVC-RS" gives code 7 and "EPEC" gives 4.
    // Unlisted text, including an empty combo, falls back to code 1, Normal. The texts must match
    // those added by carregarModosNFe.
    const QString motivo = obterMotivoContingencia();
    const QString texto = comboModo->currentText();
    if (texto == u"FS-DA") return {5, QStringLiteral("FS-DA"), motivo};
    if (texto == u"SVC-AN") return {6, QStringLiteral("SVC-AN"), motivo};
    if (texto == u"SVC-RS") return {7, QStringLiteral("SVC-RS"), motivo};
    if (texto == u"EPEC") return {4, QStringLiteral("EPEC"), motivo};
    return {1, QStringLiteral("Normal"), motivo};
}

void TF_eDoc_Nativo::carregarModosNFe()
{
    // At most one contingency service is offered, by the component's state: SP gets Normal, SVC-AN
    // and EPEC, while PR gets Normal, SVC-RS and EPEC. A state in neither list gets no service
    // entry and leaves Label22 unchanged.
    comboModo->clear();
    comboModo->addItem(QStringLiteral("Normal"));
    const QString uf = spdNFe().uf();
    if (naLista(kNFeSVCAN, uf)) {
        comboModo->addItem(QStringLiteral("SVC-AN"));
        Label22->setText(QStringLiteral("Situação SVC-AN"));
    } else if (naLista(kNFeSVCRS, uf)) {
        comboModo->addItem(QStringLiteral("SVC-RS"));
        Label22->setText(u("Situação SVC-RS"));
    }
    comboModo->addItem(QStringLiteral("EPEC"));
    comboModo->tag = 0;
}

void TF_eDoc_Nativo::carregarModosCTe()
{
    // For SP the result is Normal, FS-DA, SVC-SP, EPEC and NFF. FS-DA has to stay second, because
    // the last line disables it by its index 1.
    comboModo->clear();
    comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA")});
    const QString uf = spdCTe().uf();
    if (naLista(kCTeSVCSP, uf)) {
        comboModo->addItem(QStringLiteral("SVC-SP"));
        Label22->setText(u("Situação SVC-SP"));
    }
    if (naLista(kCTeSVCRS, uf)) {
        comboModo->addItem(QStringLiteral("SVC-RS"));
        Label22->setText(u("Situação SVC-RS"));
    }
    comboModo->addItems({QStringLiteral("EPEC"), QStringLiteral("NFF")});
    comboModo->tag = 0;
    if (!vPermiteContigenciaFSDA) marcarModoDesabilitado(1, true);
}

void TF_eDoc_Nativo::carregarModoNormal()
{
    comboModo->clear();
    comboModo->addItem(QStringLiteral("Normal"));
    comboModo->tag = 0;
}

void TF_eDoc_Nativo::alterarModoSelecionado() { alterarModoFacade(); }

void TF_eDoc_Nativo::alterarModoNFe(const QString& modo)
{
    try {
        // Text that matches none of the four names leaves the component's mode as it was. The flag
        // passed to informarModoAlterado is read back from the component, not taken from the text.
        const QString m = modo.toUpper();
        plat::edoc::NFeComponent& nfe = spdNFe();
        if (m == u"NORMAL") {
            nfe.setModoOperacao(ModoOperacao::Normal);
            // Only the return to Normal clears the contingency reason; the other modes keep the
            // one chosen.
            ComboBoxMotivoContingencia->setCurrentIndex(-1);
        } else if (m == u"EPEC") {
            nfe.setModoOperacao(ModoOperacao::EPEC);
        } else if (m == u"SVC-AN") {
            nfe.setModoOperacao(ModoOperacao::SVCAN);
        } else if (m == u"SVC-RS") {
            nfe.setModoOperacao(ModoOperacao::SVCRS);
        }
        informarModoAlterado(nfe.modoOperacao() == ModoOperacao::Normal, modo);
    } catch (const plat::SilentAbort&) {
        // A silent abort has to pass through, or the general handler below would show it to the
        // user as an error.
        throw;
    } catch (const std::exception& e) {
        messageDlg(u("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!") + "\r" + textoDe(e),
                   MsgType::Error);
    }
}

// ---- status ----

QString TF_eDoc_Nativo::consultarStatusEm(plat::edoc::Component& componente, Label* rotulo)
{
    // Writes the outcome to the given label and returns the status code. A failed query returns an
    // empty string, so a caller comparing with "107" treats a failure like a service that is down.
    try {
        const TRetornoManager r = U_ControleTipoDocumento::lerRetornoStatus(componente.statusDoServico());
        // The status reader keeps the code in situacao and the reason in descricaoRetorno.
        rotulo->setText(r.situacao == u"107" ? u("Serviço em operação") : r.descricaoRetorno);
        return r.situacao;
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        rotulo->setText(u("Não foi possível verificar o status do serviço"));
        return {};
    }
}

void TF_eDoc_Nativo::consultarStatusNFCeComponente()
{
    if (spdNFCe_) consultarStatusEm(*spdNFCe_, lblSefaz);
}

void TF_eDoc_Nativo::consultarStatusNFeComponente()
{
    // Asks the normal service first, whatever mode is set, and the contingency one only if the
    // first does not answer 107. For SP that means a second query in SVCAN, shown in lblScan. The
    // mode set before the call is back in place on return.
    plat::edoc::NFeComponent& nfe = spdNFe();
    ModoRestaurado volta{nfe, nfe.modoOperacao()};
    nfe.setModoOperacao(ModoOperacao::Normal);
    if (consultarStatusEm(nfe, lblSefaz) != u"107") {
        if (naLista(kNFeSVCAN, nfe.uf())) nfe.setModoOperacao(ModoOperacao::SVCAN);
        else if (naLista(kNFeSVCRS, nfe.uf())) nfe.setModoOperacao(ModoOperacao::SVCRS);
        consultarStatusEm(nfe, lblScan);
    } else {
        lblScan->setText(u("Status do serviço não consultado - SEFAZ em Operação"));
    }
}

void TF_eDoc_Nativo::consultarStatusCTeComponente()
{
    // Unlike the NF-e consult, the contingency service is asked even when the normal one is in
    // operation, so both labels show a real answer.
    plat::edoc::CTeComponent& cte = spdCTe();
    ModoRestaurado volta{cte, cte.modoOperacao()};
    cte.setModoOperacao(ModoOperacao::Normal);
    consultarStatusEm(cte, lblSefaz);
    if (naLista(kCTeSVCSP, cte.uf())) {
        cte.setModoOperacao(ModoOperacao::SVCSP);
        consultarStatusEm(cte, lblScan);
    } else if (naLista(kCTeSVCRS, cte.uf())) {
        cte.setModoOperacao(ModoOperacao::SVCRS);
        consultarStatusEm(cte, lblScan);
    } else {
        // Reached when the component's state is blank or not one of the 27 codes in the two lists.
        lblScan->setText(u("UF não possui servidor de SCAN"));
    }
}

void TF_eDoc_Nativo::consultarStatusMDFeComponente()
{
    // MDF-e has one contingency mode for all states, so no list is consulted and both services are
    // asked each time.
    plat::edoc::MDFeComponent& mdfe = spdMDFe();
    ModoRestaurado volta{mdfe, mdfe.modoOperacao()};
    mdfe.setModoOperacao(ModoOperacao::Normal);
    consultarStatusEm(mdfe, lblSefaz);
    mdfe.setModoOperacao(ModoOperacao::Contingencia);
    consultarStatusEm(mdfe, lblScan);
}

void TF_eDoc_Nativo::consultarStatusAbaAtiva()
{
    // Country 5860 queries the status through its own dispatch only.
    if (pais5860()) {
        atualizarStatusFacade();
        return;
    }
    try {
        // NF-e is the fallback for any tab that is not MDF-e, CT-e or NFS-e. Errors end as red
        // text in the log instead of a dialog.
        if (abaMDFeAtiva()) consultarStatusMDFeComponente();
        else if (abaCTeAtiva()) consultarStatusCTeComponente();
        else if (abaNFSeAtiva()) consultarStatusNFSe();
        else consultarStatusNFe();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::consultarStatusNFe()
{
    // A disabled btnAtualizaStatus blocks the consult. Since this method disables it further down,
    // a second call returns at once until the button is enabled again.
    if (pais5860() || !btnAtualizaStatus->isEnabled()) return;
    const QString atual = obterFormaEmissaoNFe().descricao;
    // In these two modes no service is queried, and the button and the log stay untouched.
    if (atual == u"FS-DA" || atual == u"EPEC") return;
    try {
        btnAtualizaStatus->setEnabled(false);
        exibirLog(u("Consultando Status do Serviço..."), clBlack);
        consultarStatusNFeComponente();
        QDateTime vencimento;
        try {
            vencimento = spdNFe().vencimentoCertificado();
        } catch (const std::exception&) {
            return;   // no certificate to read: as an expired one
        }
        // An expired certificate leaves the timer as it is and the consulting message on screen.
        // An expiry equal to the current time still passes.
        if (U_KALVO::DataHoraServidor().toQt() > vencimento) return;
        // The consult has already restored the mode, so this tests the component's own mode: the
        // timer runs in any mode but EPEC.
        TimerAtualizaStatus->setEnabled(spdNFe().modoOperacao() != ModoOperacao::EPEC);
        RichProgresso->clear();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

// ---- EPEC control ----

void TF_eDoc_Nativo::HabilitarControleContingenciaEPEC(bool Habilitar)
{
    // Parameters already open are reused as they are; only a closed query is loaded, for the main
    // company.
    if (!Q_ParametrosNFe_->active()) abrirParametros(codigoEmpresaPrincipal());
    plat::db::Query& p = *Q_ParametrosNFe_;
    const plat::db::Field* ativa = p.isEmpty() ? nullptr : p.findField(QStringLiteral("ATIVA_CONTROLE_EPEC"));
    // No parameters row, no such column, or a value other than 1 all stop the timer, even when
    // Habilitar is true.
    if (!ativa || ativa->asInteger() != 1) {
        TimerStandBy->setEnabled(false);
        return;
    }
    const int intervalo = p.field(QStringLiteral("CONTROLE_EPEC_INTERVALO")).asInteger();
    // Zero, which a null would likewise be refused as if read that way, must not reach the timer:
    // Qt fires a zero interval as often as the event loop allows.
    if (intervalo == 0) {
        TimerStandBy->setEnabled(false);
        messageDlg(u("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor Verique!"),
                   MsgType::Warning);
        plat::abortSilently();
    }
    // The parameter is in minutes and the timer takes milliseconds: 15 becomes 900000. The
    // interval is set before the timer is switched on.
    TimerStandBy->setInterval(intervalo * 60000);
    TimerStandBy->setEnabled(Habilitar);
}

} // namespace U_eDoc_Nativo
