/*
 * Keeps the screen's emission mode, service status, certificate warning and contingency indicators
 * in step with the e-document manager server. Requests go out through manager_, and the plain-text
 * replies are checked by validaException and cut at their markers into labels and a position of
 * comboModo. That position is the shared state: the obterFormaEmissao methods turn it back into a
 * code and a name for the next mode request. Company settings come from manager_->Q_Parametros,
 * which has to be open before it is read. The constructor and destructor also maintain which
 * Manager screen counts as the open one.
 */
#include "fiscal_documents/U_eDoc.h"

#include "platform/db/DataSource.h"

#include <QRegularExpression>
#include <QUrl>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc_CupomNFCe.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;

TF_eDoc* F_eDoc = nullptr;

namespace {

using fiscal_documents::campos::textoDe;

// The text after the marker (empty when it is missing).
QString depois(const QString& t, const QString& marcador, int mais = 0)
{
    // Used in a chain, a missing marker empties the rest: every later cut then works on an empty
    // text and its label ends up blank.
    const qsizetype p = t.indexOf(marcador);
    return p < 0 ? QString() : t.mid(p + marcador.size() + mais);
}

// The text before the marker (all of it when it is missing), "|" and ";" as blanks, trimmed.
QString antes(const QString& t, const QString& marcador)
{
    // With the marker "SCAN=", the text "SVCRS|SCAN=x" gives "SVCRS": the cut leaves "SVCRS|", the
    // bar becomes a blank and the trim drops it.
    const qsizetype p = t.indexOf(marcador);
    QString v = p < 0 ? t : t.left(p);
    return v.replace(u'|', u' ').replace(u';', u' ').trimmed();
}

QString semQuebras(QString t) { return t.replace(u'\r', u' ').replace(u'\n', u' ').trimmed(); }

} // namespace

// The order matters: the client comes first because the coupon helper is built on it and on its
// parameter query, and the previous screen has to be read before this one takes its place in
// telaManagerAberta.
TF_eDoc::TF_eDoc(QWidget* owner, const QString& name) : TF_eDocBase(owner, name)
{
    manager_ = std::make_unique<U_ClienteManager::TClienteManager>(telaManager());
    managerNFCe_ = std::make_unique<U_eDoc_ManagerNFCe::TManagerNFCe>(*this, *manager_, nfce_, manager_->Q_Parametros);
    montarCupomNFCe();
    anterior_ = dynamic_cast<TF_eDoc*>(U_ControleTipoDocumento::telaManagerAberta());
    formulario_ = std::make_unique<C_eDoc_Formulario::TImpressaoFormulario>(this);
    U_ControleTipoDocumento::telaManagerAberta() = this;
    U_ControleTipoDocumento::telaManagerBoletos() = &telaBoletos();
    ligarBotoesNFe();
    ligarCTe();
    ligarMDFe();
    ligarPosFaturamento();
    ligarDocumentos();
    ligarAverbacao();
}

TF_eDoc::~TF_eDoc()
{
    // The screen that was open before this one is the open one again.
    TF_eDoc* antes = anterior_.data();
    // The place is handed back only if this screen still holds it; when a newer screen is the open
    // one, freeing this one changes nothing. anterior_ is a QPointer, so a previous screen already
    // freed gives null here.
    if (U_ControleTipoDocumento::telaManagerAberta() == this) U_ControleTipoDocumento::telaManagerAberta() = antes;
    if (U_ControleTipoDocumento::telaManagerBoletos() == &telaBoletos())
        U_ControleTipoDocumento::telaManagerBoletos() = antes ? &antes->telaBoletos() : nullptr;
}

void TF_eDoc::setarParametrosEDoc(const plat::Variant& cnpj) { manager_->setarParametrosEDoc(cnpj); }

// The query is closed before the company is set, so the rows always come from a new run for that
// company.
void TF_eDoc::abrirParametros(int codigoEmpresa)
{
    plat::db::Query& q = manager_->Q_Parametros;
    q.close();
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    q.open();
}

void TF_eDoc::garantirParametros()
{
    // A query that is already open is kept, whichever company it was opened for; use
    // abrirParametros when the company has changed.
    if (!manager_->Q_Parametros.active()) abrirParametros(codigoEmpresaPrincipal());
}

bool TF_eDoc::pais5860()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT CODIGO_PAIS_EMPRESA FROM KALVO.CONFIG_KALVO")});
    q.open();
    // A missing row or a null code counts as a different country, so the status requests go ahead.
    return !q.isEmpty() && !q.field(0).isNull() && q.field(0).asFloat() == 5860;
}

void TF_eDoc::mostrarMotivo(bool visivel) { GroupBoxMotivoContingencia->setVisible(visivel); }

void TF_eDoc::prepararModosAoMostrar()
{
    // This call ends in a silent abort when the EPEC interval is zero, and the indicators below
    // are then not refreshed.
    HabilitarControleContingenciaEPEC(true);
    TrataIndicadoresContingencia(obterFormaEmissaoNFe());
}

void TF_eDoc::TimerStandByTimer() { TrataIndicadoresContingencia(obterFormaEmissaoNFe()); }

// ---- modes ----

TFormaEmissao TF_eDoc::obterFormaEmissaoNFe() const
{
    TFormaEmissao f;
    f.MotivoContingencia = obterMotivoContingencia();
    const QString texto = comboModo->currentText();
    // FS-DA is recognized by its position, the others by their text, because the third entry is
    // SVC-AN or SVC-RS depending on the company. Any other text counts as Normal, code 1.
    if (comboModo->currentIndex() == 1) f = {5, QStringLiteral("FS-DA"), f.MotivoContingencia};
    else if (texto == u"SVC-AN") f = {6, QStringLiteral("SVC-AN"), f.MotivoContingencia};
    else if (texto == u"SVC-RS") f = {7, QStringLiteral("SVC-RS"), f.MotivoContingencia};
    else if (texto == u"EPEC") f = {4, QStringLiteral("EPEC"), f.MotivoContingencia};
    else f = {1, QStringLiteral("Normal"), f.MotivoContingencia};
    return f;
}

// The CT-e modes go by position alone, in the same order validarStatusCTe selects them: 2 is
// SVC-RS and 3 is SVC-SP. No selection (-1) falls to Normal.
TFormaEmissao TF_eDoc::obterFormaEmissaoCTe() const
{
    const QString motivo = obterMotivoContingencia();
    switch (comboModo->currentIndex()) {
    case 1: return {5, QStringLiteral("FS-DA"), motivo};
    case 2: return {7, QStringLiteral("SVC-RS"), motivo};
    case 3: return {8, QStringLiteral("SVC-SP"), motivo};
    default: return {1, QStringLiteral("Normal"), motivo};
    }
}

// Rebuilds the combo from freshly read parameters. The order of the entries is a contract, since
// the status readers select positions 0 to 3 by number; without a parameter row the third entry is
// SVC-RS. The selection goes back to Normal, so the server's mode has to be applied afterwards.
void TF_eDoc::carregarModosNFe()
{
    abrirParametros(codigoEmpresaPrincipal());
    plat::db::Query& p = manager_->Q_Parametros;
    const QString svc = !p.isEmpty() ? p.field(QStringLiteral("svc")).asString() : QStringLiteral("SVC-RS");
    comboModo->clear();
    comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), svc, QStringLiteral("EPEC")});
    comboModo->setCurrentIndex(0);
    comboModo->tag = 0;
    marcarModoDesabilitado(1, true);
}

void TF_eDoc::carregarModoManager()
{
    try {
        QString valor;
        if (abaCTeAtiva()) {
            // retornaModoCTe has already selected position 1 when it answers "CONTINGENCIA"; that
            // word matches no mode below, so the selection stays.
            valor = retornaModoCTe();
        } else {
            const QString r = manager_->get(abaMDFeAtiva() ? QStringLiteral("/ManagerAPIWeb/mdfe/modo?getconfig")
                                                           : QStringLiteral("/ManagerAPIWeb/nfe/modo?getconfig"));
            // "\r\n" is tried first so that a Windows line end counts as one break.
            static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
            for (const QString& linha : r.split(quebra)) {
                const qsizetype igual = linha.indexOf(u'=');
                // The key is compared without regard to case or blanks, so "modooperacao = SVCRS"
                // gives "SVCRS". If the key is repeated, the last line wins.
                if (igual > 0 && linha.left(igual).trimmed().compare(QLatin1String("ModoOperacao"), Qt::CaseInsensitive) == 0)
                    valor = linha.mid(igual + 1).trimmed();
            }
        }
        const QString v = valor.toUpper();
        int posicao = -1;
        if (v == u"NORMAL") posicao = 0;
        else if (v == u"FSDA" || v == u"FS") posicao = 1;
        else if (v == u"SVCAN" || v == u"SVCRS") posicao = 2;
        else if (v == u"EPEC") posicao = 3;
        if (posicao >= 0 && posicao < comboModo->count()) {
            // The selection follows the server here, so the combo's signals are held back: this is
            // not a user asking for a mode change. The tag is set by hand to match.
            const QSignalBlocker bloqueio(comboModo);
            comboModo->setCurrentIndex(posicao);
            comboModo->tag = posicao;
        }
        mostrarMotivo(comboModo->currentIndex() != 0);
        exibirFalhaComunicacao(false, QString());
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The flag is set on the screen and on its client alike, so both know that the server did
        // not answer properly.
        FSemControle = true;
        manager_->FSemControle = true;
        exibirFalhaComunicacao(true, u("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. [")
                                         + textoDe(e) + QStringLiteral("]"));
    }
}

QString TF_eDoc::retornaModoCTe()
{
    const QString r = manager_->get(QStringLiteral("/ManagerAPIWeb/cte/modo?getconfig"));
    manager_->validaException(r);
    const QString t = r.toUpper();
    // Any mode but FSDA returns "NORMAL" and leaves the screen untouched; only the FSDA branch
    // sets the environment label, the combo and the reason box.
    if (!t.contains(QLatin1String("MODOOPERACAO=FSDA"))) return QStringLiteral("NORMAL");
    lblAmbiente->setText(depois(t, QStringLiteral("AMBIENTE=")).left(1) == u"2" ? u("Homologação") : u("Produção"));
    {
        const QSignalBlocker bloqueio(comboModo);
        comboModo->setCurrentIndex(1);
    }
    mostrarMotivo(true);
    return QStringLiteral("CONTINGENCIA");
}

void TF_eDoc::alterarModoSelecionado()
{
    if (abaCTeAtiva()) {
        alterarModoCTe(obterFormaEmissaoCTe().descricao);
    } else if (abaMDFeAtiva()) {
        alterarModoMDFe(obterFormaEmissaoMDFe().descricao);
    } else {
        alterarModoNFe(obterFormaEmissaoNFe().descricao);
        // The EPEC control belongs to the NF-e, so its timer is set again only after an NF-e mode
        // change, even one that failed and was reported.
        HabilitarControleContingenciaEPEC(true);
    }
}

// Drops everything up to the first delimiter, "|" when the client has none: "OK|SVCRS" gives
// "SVCRS". A reply without a delimiter is returned whole.
QString TF_eDoc::validarModo(const QString& retorno) const
{
    const QString d = manager_->delimitador.isEmpty() ? QStringLiteral("|") : manager_->delimitador;
    const qsizetype p = retorno.indexOf(d);
    return (p < 0 ? retorno : retorno.mid(p + d.size())).trimmed();
}

void TF_eDoc::pedirModo(const char* tipo, const QString& nome)
{
    RichProgresso->clear();
    exibirLog(u("Solicitando alteração de modo ..."), clBlack);
    const QString r = manager_->get(QStringLiteral("/ManagerAPIWeb/") + QLatin1String(tipo) + QStringLiteral("/modo?Modo=")
                                    + QString::fromLatin1(QUrl::toPercentEncoding(nome)));
    exibirLog(QStringLiteral("recuperando retorno ..."), clBlack);
    // The reply is checked before it is logged as the new mode; an exception goes to the
    // alterarModo method that called, which shows the failure.
    manager_->validaException(r);
    exibirLog(validarModo(r), clBlack);
}

void TF_eDoc::avisarModoAlterado(bool contingencia, const QString& nome)
{
    mostrarMotivo(contingencia);
    if (contingencia)
        messageDlg(u("Modo de Emissão alterado com sucesso para Contingência ") + nome + QStringLiteral("\n")
                       + u("Informe o Motivo da Contingência."),
                   MsgType::Information);
    else
        messageDlg(u("Modo de Emissão alterado com sucesso para ") + nome, MsgType::Information);
}

void TF_eDoc::avisarFalhaModo(const std::exception& e)
{
    messageDlg(u("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!") + QStringLiteral("\n")
                   + textoDe(e),
               MsgType::Error);
}

void TF_eDoc::alterarModoNFe(const QString& modo)
{
    // The server's names carry no hyphen, unlike the combo's: "SVC-RS" is sent as "SVCRS".
    // "Normal" and "EPEC" go as they are.
    QString nome = modo;
    if (nome == u"FS-DA") nome = QStringLiteral("FSDA");
    else if (nome == u"SVC-AN") nome = QStringLiteral("SVCAN");
    else if (nome == u"SVC-RS") nome = QStringLiteral("SVCRS");
    try {
        pedirModo("nfe", nome);
        avisarModoAlterado(nome.toUpper() != u"NORMAL", nome);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        avisarFalhaModo(e);
        consultarStatusNFe();
    }
}

void TF_eDoc::alterarModoCTe(const QString& modo)
{
    try {
        pedirModo("cte", QString(modo).remove(u'-').trimmed());
        // In position 1, FS-DA, the service status is not asked for. Otherwise the query runs
        // before the success notice, so an exception from it is reported as a failed change.
        if (comboModo->currentIndex() != 1) consultarStatusCTe();
        // For the CT-e only FS-DA asks for a reason; SVC-RS and SVC-SP get the plain success
        // message, in line with validarStatusCTe.
        avisarModoAlterado(modo.toUpper() == u"FS-DA", modo);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        avisarFalhaModo(e);
    }
}

void TF_eDoc::alterarModoMDFe(const QString& modo)
{
    try {
        pedirModo("mdfe", modo);
        // Any mode other than Normal is contingency for the MDF-e, and its message carries no mode
        // name.
        const bool contingencia = modo.toUpper() != u"NORMAL";
        avisarModoAlterado(contingencia, contingencia ? QString() : QStringLiteral("Normal"));
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        avisarFalhaModo(e);
        consultarStatusMDFe();
    }
}

// ---- status ----

void TF_eDoc::consultarStatusAbaAtiva()
{
    if (pais5860()) return;
    try {
        // The NF-e is the fallback for every tab that is not MDF-e, CT-e or NFS-e.
        if (abaMDFeAtiva()) consultarStatusMDFe();
        else if (abaCTeAtiva()) consultarStatusCTe();
        else if (abaNFSeAtiva()) return;   // the NFS-e status comes with the NFS-e operations
        else consultarStatusNFe();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // A failed status query goes to the log in red and opens no dialog.
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::consultarStatusNFe()
{
    // The button doubles as a guard: while it is off, calls from code are ignored as well, so the
    // server is not asked again before the timer turns it back on.
    if (pais5860() || !btnAtualizaStatus->isEnabled()) return;
    const QString atual = obterFormaEmissaoNFe().descricao;
    // The mode is taken from the combo before any request; with FS-DA or EPEC selected the service
    // is not consulted.
    if (atual == u"FS-DA" || atual == u"EPEC") return;
    btnAtualizaStatus->setEnabled(false);
    exibirLog(u("Consultando Status do Serviço..."), clBlack);
    const QString r = manager_->get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
    if (certificadoVencidoManager(r)) return;
    // Clearing the communication notice turns the buttons back on; the status button stays
    // off until the timer gives it back.
    btnAtualizaStatus->setEnabled(false);
    // This has to come before validarStatus: it resets the combo to Normal, and the reply then
    // selects the mode really in force.
    carregarModosNFe();
    const QString modo = validarStatus(r);
    if (modo != u"EPEC") {
        // The labels and the combo already show the reply by the time it is checked; with EPEC the
        // check is skipped and the timer is stopped.
        manager_->validaException(r);
        TimerAtualizaStatus->setEnabled(true);
    } else {
        TimerAtualizaStatus->setEnabled(false);
    }
    RichProgresso->clear();
}

void TF_eDoc::consultarStatusCTe()
{
    if (pais5860()) return;
    const QString r = manager_->get(QStringLiteral("/ManagerAPIWeb/cte/status"));
    // The expired certificate is looked for first, so it appears as the screen's notice and not as
    // a general error.
    if (certificadoVencidoManager(r)) return;
    manager_->validaException(r);
    validarStatusCTe(r);
}

void TF_eDoc::consultarStatusMDFe()
{
    if (pais5860()) return;
    const QString r = manager_->get(QStringLiteral("/ManagerAPIWeb/mdfe/status"));
    if (certificadoVencidoManager(r)) return;
    manager_->validaException(r);
    validarStatusMDFe(r);
}

// Reads the reply from left to right, each cut starting where the last one ended, so the markers
// have to come in this order: AMBIENTE, MODOATUAL, SCAN, NORMAL. Returns the mode as the server
// spells it, which consultarStatusNFe compares with "EPEC".
QString TF_eDoc::validarStatus(const QString& retorno)
{
    QString t = semQuebras(retorno);
    t = depois(t, QStringLiteral("AMBIENTE="));
    lblAmbiente->setText(antes(t, QStringLiteral("MODOATUAL")));
    t = depois(t, QStringLiteral("MODOATUAL="));
    const QString modo = antes(t, QStringLiteral("SCAN="));
    int posicao = -1;
    if (modo == u"Normal") posicao = 0;
    else if (modo == u"FSDA" || modo == u"FS") posicao = 1;
    else if (modo == u"SVCAN" || modo == u"SVCRS") posicao = 2;
    else if (modo == u"EPEC") posicao = 3;
    // SVCAN and SVCRS share position 2 because the combo holds only the company's own SVC entry.
    // An unknown mode keeps the current selection.
    if (posicao >= 0 && posicao < comboModo->count()) {
        const QSignalBlocker bloqueio(comboModo);
        comboModo->setCurrentIndex(posicao);
        comboModo->tag = posicao;
    }
    mostrarMotivo(comboModo->currentIndex() != 0);
    t = depois(t, QStringLiteral("SCAN="));
    lblScan->setText(antes(t, QStringLiteral("NORMAL=")));
    t = depois(t, QStringLiteral("NORMAL="));
    lblSefaz->setText(antes(t, u("[Estatística]")));
    return modo;
}

void TF_eDoc::validarStatusCTe(const QString& retorno)
{
    QString t = depois(retorno, QStringLiteral("AMBIENTE="));
    lblAmbiente->setText(antes(t, QStringLiteral("MODOATUAL")));
    t = depois(t, QStringLiteral("MODOATUAL="));
    // The mode's length is found in the first ten characters: "SVCRS|SCAN=" contains SVCRS, so
    // five characters are taken and position 2 is selected. With no known name the combo is left
    // alone.
    const QString inicio = t.left(10).toUpper();
    int tamanho = 0;
    if (inicio.contains(QLatin1String("NORMAL"))) tamanho = 6;
    else if (inicio.contains(QLatin1String("FSDA"))) tamanho = 4;
    else if (inicio.contains(QLatin1String("SVCRS")) || inicio.contains(QLatin1String("SVCSP"))) tamanho = 5;
    if (tamanho > 0) {
        const QString modo = t.left(tamanho).trimmed();
        int posicao = -1;
        if (modo == u"Normal") posicao = 0;
        else if (modo == u"FSDA") posicao = 1;
        else if (modo == u"SVCRS") posicao = 2;
        else if (modo == u"SVCSP") posicao = 3;
        if (posicao >= 0 && posicao < comboModo->count()) {
            const QSignalBlocker bloqueio(comboModo);
            comboModo->setCurrentIndex(posicao);
            comboModo->tag = posicao;
        }
    }
    mostrarMotivo(comboModo->currentIndex() == 1);
    t = depois(t, QStringLiteral("SCAN="));
    lblScan->setText(antes(t, QStringLiteral("NORMAL=")));
    t = depois(t, QStringLiteral("NORMAL="));
    lblSefaz->setText(antes(t, u("[Estatística]")));
}

void TF_eDoc::validarStatusMDFe(const QString& retorno)
{
    QString t = depois(retorno, QStringLiteral("AMBIENTE="));
    lblAmbiente->setText(antes(t, QStringLiteral("MODOATUAL")));
    t = depois(t, QStringLiteral("MODOATUAL="));
    // Only two positions exist for the MDF-e reader: a text starting with Normal selects 0, and
    // anything else, an empty one included, selects 1.
    const int tamanho = t.left(10).toUpper().contains(QLatin1String("NORMAL")) ? 6 : 12;
    {
        const QSignalBlocker bloqueio(comboModo);
        // The server spells the mode "NORMAL" or "Normal".
        comboModo->setCurrentIndex(t.left(tamanho).trimmed().compare(u"Normal", Qt::CaseInsensitive) == 0 ? 0 : 1);
        comboModo->tag = comboModo->currentIndex();
    }
    mostrarMotivo(comboModo->currentIndex() == 1);
    t = depois(t, QStringLiteral("NORMAL="));
    lblSefaz->setText(antes(t, u("[Estatística]")));
}

void TF_eDoc::VerificaVencimentoCertificado(const QString& tipo)
{
    // Cleared first so that an older warning does not stay on screen if the request fails.
    lblInfoCertificado->clear();
    try {
        garantirParametros();
        plat::db::Query& p = manager_->Q_Parametros;
        auto valor = [&](const char* c) {
            // The values go into a URL, so blanks, accents and "&" in a city or group name have to
            // be percent-encoded.
            return p.isEmpty() ? QString() : QString::fromLatin1(QUrl::toPercentEncoding(p.field(QLatin1String(c)).asString()));
        };
        // Without a parameter row the warning starts below 50 days.
        const int notificacao = p.isEmpty() ? 50 : p.field(QStringLiteral("qtd_dias_notificacao")).asInteger();
        const QString caminho = tipo == u"nfse"
            ? QStringLiteral("/ManagerAPIWeb/nfse/modo?GETVENCIMENTOCERTIFICADO&nomecidade=") + valor("cidade")
                  + QStringLiteral("&Grupo=") + valor("edoc_grupo") + QStringLiteral("&CNPJ=") + valor("cnpj")
            : QStringLiteral("/ManagerAPIWeb/") + tipo + QStringLiteral("/modo?GETVENCIMENTOCERTIFICADO&Grupo=")
                  + valor("edoc_grupo") + QStringLiteral("&CNPJ=") + valor("cnpj");
        const QString r = manager_->get(caminho).trimmed();
        manager_->validaException(r);
        // An empty reply is no error for the client, but it has no date to compute with, so it is
        // answered by a message and stops here.
        if (r.isEmpty()) {
            lblInfoCertificado->setText(u("Data de Validade do Certificado não encontrada!"));
            return;
        }
        // The whole trimmed reply is used as the date, so it has to read as DD/MM/YYYY HH24:MI:SS
        // for the database conversion.
        exibirAvisoCertificado(r, notificacao);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        messageDlg(u("Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager eDoc!")
                       + QStringLiteral("\n") + textoDe(e),
                   MsgType::Error);
    }
}

// ---- contingency ----

void TF_eDoc::TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao)
{
    garantirParametros();
    plat::db::Query& p = manager_->Q_Parametros;
    int pendentes = 0;
    // Pending documents are counted only in Normal mode and with the EPEC control active;
    // otherwise the count stays zero and the alert panel is hidden.
    if (Forma_Emissao.codigo == 1 && !p.isEmpty() && p.field(QStringLiteral("ativa_controle_epec")).asInteger() == 1) {
        plat::db::Query q;
        // Characters 21 and 22 of the access key hold the document model, so this keeps to model
        // 55; issue form 4 is the code obterFormaEmissaoNFe gives to EPEC.
        q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL"),
                      QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa AND CHAVE_ACESSO IS NOT NULL"),
                      QStringLiteral("   AND SUBSTR(CHAVE_ACESSO, 21, 2) = '55' AND SITUACAO = 'P' AND FORMA_EMISSAO = 4")});
        q.param(QStringLiteral("codigo_empresa")).setValue(p.field(QStringLiteral("codigo_empresa")).value());
        q.open();
        pendentes = q.field(0).asInteger();
    }
    lblTextoDocumentosPendentes->setText(u("Documentos em Contingência não Autorizados: %1 (Transmitir)").arg(pendentes));
    pnlAlerta->setVisible(pendentes > 0);
    pnlAlerta->setEnabled(pendentes > 0);
}

void TF_eDoc::HabilitarControleContingenciaEPEC(bool Habilitar)
{
    garantirParametros();
    plat::db::Query& p = manager_->Q_Parametros;
    // With the control inactive the timer is stopped whatever the caller asked for.
    if (p.isEmpty() || p.field(QStringLiteral("ativa_controle_epec")).asInteger() != 1) {
        TimerStandBy->setEnabled(false);
        return;
    }
    const int intervalo = p.field(QStringLiteral("controle_epec_intervalo")).asInteger();
    // A zero interval would make the timer fire without pause, so it is stopped, the user is
    // warned and the silent abort ends the caller's action too.
    if (intervalo == 0) {
        TimerStandBy->setEnabled(false);
        messageDlg(u("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor Verique!"),
                   MsgType::Warning);
        plat::abortSilently();
    }
    // The parameter is in minutes and the timer in milliseconds: 5 becomes 300000.
    TimerStandBy->setInterval(intervalo * 60000);
    TimerStandBy->setEnabled(Habilitar);
}

void TF_eDoc::btnContingenciaClick() { abrirContingenciaEPEC(); }

// True only when the reply holds PARALISADO together with 108 or 109; the word alone logs nothing
// and gives false. The codes are searched anywhere in the text, and 108 wins when both appear.
bool TF_eDoc::servicoSefazParalisado(const QString& retorno)
{
    const QString t = retorno.toUpper();
    if (!t.contains(QLatin1String("PARALISADO"))) return false;
    if (t.contains(QLatin1String("108"))) {
        exibirLog(u("SEFAZ: Serviço paralizado Momentaneamente"), clRed);
        return true;
    }
    if (t.contains(QLatin1String("109"))) {
        exibirLog(u("SEFAZ: Serviço paralizado sem Previsão"), clRed);
        return true;
    }
    return false;
}

// ---- point-of-sale variants ----

void TF_eDoc::AlterarModoNFeParametros(const QString& modo) { managerNFCe_->AlterarModoNFeParametros(modo); }

QString TF_eDoc::ConsultarStatusNFeParametros() { return managerNFCe_->ConsultarStatusNFeParametros(); }

TStatusNFCe TF_eDoc::ValidarStatusNFeParametros(const QString& retorno) const
{
    return U_eDoc_TX2NFCe::ValidarStatusNFeParametros(retorno);
}

} // namespace U_eDoc
