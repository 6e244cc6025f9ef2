// The component screen's cross-document operations: number voiding (the voiding dialog, and the
// NF-e range voided through the NF-e component for it), the XML export from the stored XML, the
// e-mail resend with the CT-e's DACTE exported and mailed by the CT-e component, the printing of
// MDF-e, CT-e and NF-e through the components (on the screen's printer or as merged PDFs), the
// previews of NF-e and CT-e, and the preview and print of an imported incoming document. The
// document checks, questions and closing messages are the Manager screen's.
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using U_eDoc::TF_eDoc;
namespace reg = fiscal_dialogs::api::DialogRegistry;
using namespace campos;

namespace {

// Timestamp for the names of merged files, on a 24-hour clock: 7 March 2025 at 14:05:09 gives
// "07032025140509". The text changes from one second to the next, not within a second.
QString agora() { return QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")); }
QString pastaTemporaria() { return U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(); }

// A text of one column of one row by its id (empty when there is no row).
QString colunaPorId(const QString& sql, double id)
{
    plat::db::Query q;
    q.sql.assign({sql});
    // The statement passed in must name its parameter :id, and its first column is the one read.
    q.param(QStringLiteral("id")).setAsFloat(id);
    q.open();
    // A missing row and a null column both come back as an empty text, so the caller cannot tell
    // them apart. xmlNFe() relies on this to go on to its second source.
    return q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
}

QString xmlCTe(double id_cte)
{
    return colunaPorId(QStringLiteral("SELECT ARQUIVO_CTE FROM KALVO_FIS.CTE WHERE ID_CTE = :id"), id_cte);
}

// Writes a text as a UTF-8 file; a file that cannot be written raises its error.
void gravarTexto(const QString& arquivo, const QString& texto) { plat::files::writeBlobToFile(texto.toUtf8(), arquivo); }

// The factory of a dialog registered under its global name; a missing one is said and gives null.
template <class Dialogo>
const typename Dialogo::Fabrica* fabricaDe()
{
    // Two things are tested below: that the name is registered and that the registered function is
    // not empty. The warning is given here, so on null a caller has nothing more to say.
    const QString nome = QString::fromLatin1(Dialogo::kNome);
    const auto* f = reg::get<typename Dialogo::Fabrica>(nome);
    if (f && *f) return f;
    messageDlg(reg::unavailableText(nome), MsgType::Warning);
    return nullptr;
}

// The buttons come back at the end of an operation, however it ends.
struct Volta {
    // Declared as a local at the top of an operation, it covers early returns and exceptions
    // alike, so those paths need no call of their own. The screen must outlive it.
    TF_eDoc_Nativo* t;
    // habilitarBotoes() must not throw from here: an exception leaving a destructor ends the
    // program.
    ~Volta() { t->habilitarBotoes(true, false); }
};

// The imported document's XML as delivered by the tax authority (Q_XMLMDeExportados).
struct XmlImportado {
    // Kept apart from the text because a row can exist with an empty XML.
    // acoesDocumentoImportado() warns and aborts when there is no row, but looks for the
    // component's file when the row is there and the text is empty.
    bool existe = false;
    QString xml;
};
XmlImportado xmlImportado(const QString& chave)
{
    plat::db::Query x;
    x.setObjectName(QStringLiteral("Q_XMLMDeExportados"));
    x.sql.assign({QStringLiteral("SELECT CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML FROM KALVO_FIS.MDE_XMLNFE"),
                  QStringLiteral(" WHERE CHAVE = :chave AND ARQUIVO_XML IS NOT NULL")});
    x.param(QStringLiteral("chave")).setAsString(chave);
    x.open();
    // A row whose ARQUIVO_XML is null is filtered out by the statement, so it counts as not
    // existing.
    if (x.isEmpty()) return {};
    return {true, QString::fromUtf8(x.field(QStringLiteral("ARQUIVO_XML")).asBytes())};
}

} // namespace

// Makes the five document buttons usable and connects them to their operations. Marks left on a
// button by an earlier unavailable state are taken off first.
void TF_eDoc_Nativo::montarDocumentos()
{
    for (QWidget* b : {static_cast<QWidget*>(btnImprime), static_cast<QWidget*>(btnPreview), static_cast<QWidget*>(btnExporta),
                       static_cast<QWidget*>(btnReenvia), static_cast<QWidget*>(btnInutiliza)}) {
        // An invalid value removes the dynamic property altogether instead of storing an empty
        // one.
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        // The state last asked for the button is respected: with the property set to false it
        // stays disabled, and with no property at all it is enabled.
        const QVariant pedido = b->property("kalvo_habilitado");
        b->setEnabled(!pedido.isValid() || pedido.toBool());
    }
    events(btnImprime).onClick = [this](QWidget*) { imprimeFacade(); };
    events(btnPreview).onClick = [this](QWidget*) { previewFacade(); };
    events(btnExporta).onClick = [this](QWidget*) { exportarXmlFacade(); };
    events(btnReenvia).onClick = [this](QWidget*) { reenviarEmailFacade(); };
    events(btnInutiliza).onClick = [this](QWidget*) {
        // inutilizarFacade() does not empty the log itself, whereas the export does so once a
        // folder has been chosen.
        RichProgresso->clear();
        inutilizarFacade();
    };
}

void TF_eDoc_Nativo::indisponivel(const QString& operacao) { escreverLog(operacao + u(": ") + u(C_eDoc::kIndisponivel), clRed); }

QString TF_eDoc_Nativo::xmlNFe(double id_nota)
{
    // The invoice's own XML comes first. Without it, the XML of a coupon with the same access key
    // is used; ROWNUM = 1 keeps that to one row when several coupons match. Empty means neither
    // had it, and callers have to allow for that.
    const QString xml = colunaPorId(QStringLiteral("SELECT ARQUIVO_NFE FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id"), id_nota);
    if (!xml.isEmpty()) return xml;
    return colunaPorId(QStringLiteral("SELECT C.XML_SEFAZ FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_PDV.CUPOM C"
                                      " WHERE NF.ID_NOTA_FISCAL = :id AND C.CHAVE_ACESSO = NF.CHAVE_ACESSO AND ROWNUM = 1"),
                       id_nota);
}

// ---- voiding ----

void TF_eDoc_Nativo::inutilizarFacade()
{
    using fiscal_dialogs::api::ITF_Inutilizacao_eDoc;
    // MDF-e and CT-e are turned away with a message before the dialog; what remains is NF-e or
    // NFS-e.
    if (abaMDFeAtiva()) {
        messageDlg(u("Falta Desenvolver!"), MsgType::Warning);
        return;
    }
    if (abaCTeAtiva()) {
        // The component back-end has no CT-e voiding: the tax authority switched the service off.
        messageDlg(u("A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço "
                     "de Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001"),
                   MsgType::Error);
        return;
    }
    // On a null factory nothing else happens, as fabricaDe() has already shown its warning.
    if (const auto* f = fabricaDe<ITF_Inutilizacao_eDoc>()) {
        std::unique_ptr<ITF_Inutilizacao_eDoc> d = (*f)(*this);
        // Has to be set before the dialog is shown: 1 on the NFS-e tab, 0 otherwise. The dialog is
        // modal and is freed when this block ends.
        d->setarTipoInutilizacao(abaNFSeAtiva() ? 1 : 0);
        d->ShowModal();
    }
}

TRetornoManager TF_eDoc_Nativo::InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                              const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                              const QString& aJustificativa)
{
    return U_ControleTipoDocumento::inutilizarNFe(spdNFe(), aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa);
}

// ---- XML export ----

void TF_eDoc_Nativo::exportarXmlFacade()
{
    // Declared before the imported-document branch, so the buttons come back on that path too.
    Volta volta{this};
    if (modoDocumentoImportado()) {
        acaoImportada("Exportar");
        return;
    }
    try {
        const bool mdfe = abaMDFeAtiva();
        // The MDF-e tab wins, so at most one of the two flags is true; with both false the NF-e
        // path is taken.
        const bool cte = !mdfe && abaCTeAtiva();
        if (mdfe) {
            plat::db::DataSet& sel = *selecionarMDFe();
            sel.first();
            // This check and the CT-e one return nothing, so they can stop the export just by an
            // exception, caught below. The NF-e check answers false instead, which ends the export
            // quietly.
            verificaSelecaoExportaXMLMDFe(sel);
        } else if (cte) {
            plat::db::DataSet& sel = *selecionarCTe();
            sel.first();
            TF_eDoc::verificaSelecaoExportaXMLCTe(sel);
        } else if (!TF_eDoc::verificaSelecaoExportaXml(*selecionarNFe())) {
            return;
        }
        if (messageDlg(u("Deseja realmente Exportar o XML?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
        habilitarBotoes(false, false);
        const QString pasta = selectDirectory(QStringLiteral("siSelecionaPasta"));
        // An empty folder means the choice was cancelled. The buttons were disabled just above and
        // volta enables them again.
        if (pasta.isEmpty()) return;
        RichProgresso->clear();
        // The selection is fetched anew after the questions. For the MDF-e this fills the list of
        // marked ids again and reopens the query, so its cursor starts afresh.
        gerenciaExportacao(mdfe ? *selecionarMDFe() : cte ? *selecionarCTe() : *selecionarNFe(), pasta);
        exibirLog(QString(), clGreen);
        exibirLog(u("Xml gerado com Sucesso no caminho: ") + pasta, clGreen);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(QString(), clRed);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::gerenciaExportacao(plat::db::DataSet& selecao, const QString& pasta)
{
    // The active tab decides the kind for each row, and with it where the XML comes from: the
    // MDF-e's is a column of the selection, the CT-e's is read by its id here, and the NF-e's is
    // read later inside exportarXMLNFe().
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (abaMDFeAtiva()) exportarXmlMDFe(campo(selecao, "CHAVE_ACESSO"), pasta, campo(selecao, "ARQUIVO_MDFE"));
        else if (abaCTeAtiva())
            exportarXMLCTe(campo(selecao, "CHAVE_ACESSO"), pasta, xmlCTe(numero(selecao, "ID_CTE")));
        else exportarXMLNFe(campo(selecao, "CHAVE_ACESSO"), pasta, numero(selecao, "ID_NOTA_FISCAL"));
    }
}

void TF_eDoc_Nativo::exportarXMLNFe(const QString& chave_acesso, const QString& pasta, double id_nota)
{
    // gerenciaExportacao() has no NFS-e branch, so its rows arrive here as if they were NF-e and
    // are turned away one by one.
    if (abaNFSeAtiva()) {
        exibirLog(u("Recuperando XML"), clBlack);
        indisponivel(u("Exportação do XML da NFS-e"));
        return;
    }
    // The invoice of this row only: its stored XML.
    gravarXmlExportado(chave_acesso, pasta, [id_nota] { return xmlNFe(id_nota); });
}

void TF_eDoc_Nativo::exportarXMLCTe(const QString& chave_acesso, const QString& pasta, const QString& xml)
{
    // Opening the parameters is part of the supplied function so that it runs inside the try of
    // gravarXmlExportado(); a failure there is reported like any other export problem.
    gravarXmlExportado(chave_acesso, pasta, [this, xml] {
        if (!Q_ParametrosNFe_->active()) abrirParametros(codigoEmpresaPrincipal());
        return xml;
    });
}

// The XML arrives as a function and not as text, so that errors in loading it are caught and
// reported here together with those of writing the file.
void TF_eDoc_Nativo::gravarXmlExportado(const QString& chave_acesso, const QString& pasta, const std::function<QString()>& xml)
{
    try {
        exibirLog(u("Recuperando XML"), clBlack);
        const QString texto = xml();
        // Checked before the file is written, so a text refused by an exception leaves no file in
        // the folder.
        validaException(texto);
        // Named by the key inside the chosen folder.
        gravarTexto(plat::files::pathInFolder(pasta, chave_acesso + QStringLiteral(".xml")), texto);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The failure is shown in a message box first, and the same text then goes to erro().
        const QString msg = u("Problemas ao exportar XML!") + "\r" + textoDe(e);
        messageBox(msg, caption(), Btn::Ok, MsgType::Error);
        habilitarBotoes(true, false);
        erro(msg);
    }
}

// ---- e-mail resend ----

void TF_eDoc_Nativo::reenviarEmailFacade()
{
    Volta volta{this};
    // Each tab has its own branch ending in a return; what runs past all of them is the NF-e.
    if (!abaMDFeAtiva() && abaCTeAtiva()) {
        plat::db::DataSet& selecao = *selecionarCTe();
        try {
            selecao.first();
            verificaSelecaoReenviarEmailCTe(selecao, false);
            if (messageDlg(u("Deseja reenviar o email da CTe?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
            RichProgresso->clear();
            habilitarBotoes(false, false);
            gerenciaReenvioEmailsCte(selecao, false);
        } catch (const plat::SilentAbort&) {
        } catch (const std::exception& e) {
            // A failure is written to the log instead of a dialog, and the method then ends
            // normally.
            exibirLog(textoDe(e), clRed);
        }
        return;
    }
    if (abaMDFeAtiva()) {
        plat::db::DataSet& selecao = *selecionarMDFe();
        try {
            selecao.first();
            verificaSelecaoReenviarEmailMDFe(selecao, false);
            if (messageDlg(u("Deseja reenviar o email da MDFe?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
            RichProgresso->clear();
            habilitarBotoes(false, false);
            gerenciaReenvioEmailsMDFe(selecao, false);
        } catch (const plat::SilentAbort&) {
        } catch (const std::exception& e) {
            exibirLog(textoDe(e), clRed);
        }
        return;
    }
    if (abaNFSeAtiva()) {
        gerenciaReenvioemailsNFSe(*selecionarNFSe());
        return;
    }
    plat::db::DataSet& sel = *selecionarNFe();
    // A refused selection ends everything here, including the bank-slip question below. This NF-e
    // part has no try of its own, so exceptions go on to the caller after volta has run.
    if (!verificaSelecaoReenviarEmail(sel, false)) return;
    // Answering No skips the invoice e-mail but not the bank slips, which have a question of their
    // own.
    if (messageDlg(u("Deseja reenviar o email da nota Fiscal eletrônica?"), MsgType::Confirmation, Btn::YesNo) == Result::Yes) {
        RichProgresso->clear();
        habilitarBotoes(false, false);
        gerenciaReenvioemails(sel, false);
    }
    if (!Q_ParametrosNFe_->active()) abrirParametros(codigoEmpresaPrincipal());
    const plat::db::Field* boleto = Q_ParametrosNFe_->isEmpty() ? nullptr : Q_ParametrosNFe_->findField(QStringLiteral("ENVIAR_EMAIL_BOLETO"));
    // The question comes last in the condition, so it is asked just when the parameter exists, is
    // not null and equals 1.
    if (boleto && !boleto->isNull() && boleto->asInteger() == 1
        && messageDlg(u("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"), MsgType::Confirmation, Btn::YesNo)
               == Result::Yes) {
        RichProgresso->clear();
        habilitarBotoes(false, false);
        gerarEnviarBoletos(*selecionarNFe(), bank_slips::TOperacaoBoleto::opReenviar);
    }
    // Depends on the tab alone; the answers given above do not matter.
    if (PageControl1->activePage() == TabSheetRomaneio) indisponivel(u("Email da transportadora e arquivo de expedição"));
}

void TF_eDoc_Nativo::verificaSelecaoReenviarEmailCTe(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao)
{
    // After an authorization nothing is checked here; gerenciaReenvioEmailsCte() then passes over
    // the rows whose situation is not "A".
    if (pEnviandoAposAutorizacao) return;
    TF_eDoc::verificaSelecaoReenviarEmailCTe(selecao);
}

void TF_eDoc_Nativo::gerenciaReenvioEmailsCte(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao)
{
    // The recipient of each taker role (0 sender, 1 dispatcher, 2 receiver, 3 recipient, 4 payer).
    static const char* const papeis[] = {"REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATARIO", "TOMADOR"};
    // One query serves all rows: it is closed, given the row's id and opened again for each CT-e.
    plat::db::Query cte;
    cte.sql.assign({QStringLiteral("SELECT TOMADOR_PAPEL, REMETENTE_ID_ENTIDADE, REMETENTE_RAZAO_SOCIAL, EXPEDIDOR_ID_ENTIDADE,"),
                    QStringLiteral("       EXPEDIDOR_RAZAO_SOCIAL, RECEBEDOR_ID_ENTIDADE, RECEBEDOR_RAZAO_SOCIAL, DESTINATARIO_ID_ENTIDADE,"),
                    QStringLiteral("       DESTINATARIO_RAZAO_SOCIAL, TOMADOR_ID_ENTIDADE, TOMADOR_RAZAO_SOCIAL, ARQUIVO_CTE"),
                    QStringLiteral("  FROM KALVO_FIS.CTE WHERE ID_CTE = :id_cte")});
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (pEnviandoAposAutorizacao && campo(selecao, "SITUACAO") != u"A") continue;
        cte.close();
        cte.param(QStringLiteral("id_cte")).setAsFloat(numero(selecao, "ID_CTE"));
        cte.open();
        // A selected CT-e without a stored row is skipped, and the next one goes on.
        if (cte.isEmpty()) continue;
        // A null role becomes -1. That and any value outside 0 to 4 leave the entity at 0 and the
        // name empty, and the range test also keeps the array index valid. Role 3, for example,
        // gives "DESTINATARIO", so DESTINATARIO_ID_ENTIDADE and DESTINATARIO_RAZAO_SOCIAL are
        // read.
        const int papel = cte.field(QStringLiteral("TOMADOR_PAPEL")).isNull() ? -1 : inteiro(cte, "TOMADOR_PAPEL");
        double entidade = 0;
        QString nome;
        if (papel >= 0 && papel <= 4) {
            const QString p = QLatin1String(papeis[papel]);
            const plat::db::Field& id = cte.field(p + QStringLiteral("_ID_ENTIDADE"));
            entidade = id.isNull() ? 0 : id.asFloat();
            nome = cte.field(p + QStringLiteral("_RAZAO_SOCIAL")).asString();
        }
        const QString xml = campo(cte, "ARQUIVO_CTE");
        // The log is the opposite of the flag: a resend asked for by the user is logged, a send
        // after authorization is not. Splitting at the line feeds loses nothing, since
        // enviarEmailCTe() joins the lines with the same character.
        enviarEmailCTe(campo(selecao, "CHAVE_ACESSO"), !pEnviandoAposAutorizacao, xml.split(u'\n'), inteiro(selecao, "CODIGO_EMPRESA"),
                       nome, campo(selecao, "NUMERO_DOCUMENTO"), entidade);
    }
}

void TF_eDoc_Nativo::enviarEmailCTe(const QString& chave_acesso, bool comLog, const QStringList& xml, int codigo_empresa,
                                    const QString& nome, const QString& numero_documento, double id_entidade)
{
    try {
        const QString pasta = pastaTemporaria();
        const QString arquivoXml = plat::files::pathInFolder(pasta, chave_acesso + QStringLiteral(".xml"));
        const QString pdf = plat::files::pathInFolder(pasta, chave_acesso + QStringLiteral(".pdf"));
        const QString texto = xml.join(QStringLiteral("\n"));
        // Both attachments are prepared once, named by the key, before any address is read; a
        // DACTE that fails to export therefore means no e-mail for this CT-e.
        gravarTexto(arquivoXml, texto);
        spdCTe().exportarDacteParaPdf(texto, QString(), 1, pdf);
        const QString assunto = u("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numero_documento;
        const QString corpo = u("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico");
        if (comLog) {
            exibirLog(u("Configurando envio de email..."), clBlack);
            exibirLog(u("Carregando parâmetros..."), clBlack);
        }
        plat::db::Query& q = *Q_email;
        // Q_email is a shared query, so it is closed before the parameters change; an entity of 0
        // is passed like any other.
        q.close();
        q.param(QStringLiteral("id_entidade")).setAsFloat(id_entidade);
        q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigo_empresa);
        q.open();
        // Without addresses the loop below does not run, so nothing is sent; the reason is told
        // just when logging was asked for.
        if (q.isEmpty() && comLog)
            exibirLog(u("Não existe email cadastrado para destinatário: ") + nome + u(", cte :") + numero_documento, clRed);
        // One e-mail for each address row, all with the same two files. The try surrounds the
        // loop, so a failure at the second of three addresses also leaves out the third.
        for (q.first(); !q.eof(); q.next()) {
            if (comLog) exibirLog(u("Enviando email..."), clBlack);
            plat::edoc::EmailSettings& s = spdCTe().emailSettings();
            // The settings are filled again on each pass, which is why clearing the password at
            // the end of one pass does not disturb the next address.
            configurarEmail(s, q, assunto, corpo);
            struct Esquece {
                plat::edoc::EmailSettings& s;
                ~Esquece() { s.senha.clear(); }   // the password is kept no longer than the send
            } esquece{s};
            spdCTe().enviarConhecimentoTomadorAnexos(arquivoXml, pdf, {});
            // Without logging an empty line is still written for each e-mail sent.
            exibirLog(comLog ? u("Recuperando retorno...") : QString(), clBlack);
            if (comLog) exibirLog(u("! CTe: ") + numero_documento + u(" ! Destinatário :") + nome, clGreen);
        }
    } catch (const plat::SilentAbort&) {
        // A silent abort is not treated as one CT-e's failure: it leaves the method and ends the
        // whole run.
        throw;
    } catch (const std::exception& e) {
        // One CT-e's failure is logged and the next one goes on.
        habilitarBotoes(true, false);
        if (comLog) exibirLog(textoDe(e), clRed);
    }
}

// ---- printing ----

QString TF_eDoc_Nativo::exportarDanfeTemporaria(const QString& chave_acesso, const QString& xml)
{
    const QString pdf = plat::files::pathInFolder(pastaTemporaria(), chave_acesso + QStringLiteral(".pdf"));
    // Caminho_RTM is normally filled when the parameters open; this covers a print asked for
    // before that and uses the same default.
    if (Caminho_RTM.isEmpty()) Caminho_RTM = spdNFe().templateFolder() + QStringLiteral("Danfe\\retrato.rtm");
    try {
        // Both the coupon flag and the component are needed for the coupon layout; with the flag
        // alone the NF-e component is used.
        if (FIs_NFCe && spdNFCe_)
            spdNFCe_->exportarDanfce(QStringLiteral("1"), xml, spdNFCe_->templateFolder() + QStringLiteral("Danfce\\retrato.rtm"), 1, pdf);
        else spdNFe().exportarDanfe(QStringLiteral("1"), xml, Caminho_RTM, 1, pdf, false);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(u(" Falha ao obter a DANFE da NFe!") + "\r" + textoDe(e));
    }
    return pdf;
}

plat::db::DataSet* TF_eDoc_Nativo::selecionarMDFe()
{
    // Created at the first use and kept; later calls fill the list of ids again and reopen the
    // same query. A cursor position held from an earlier call is therefore lost.
    if (!Q_MDFeSelecionado) {
        Q_MDFeSelecionado = new plat::db::Query(this);
        Q_MDFeSelecionado->setObjectName(QStringLiteral("Q_MDFeSelecionado"));
        Q_MDFeSelecionado->sql.assign(
            {QStringLiteral("SELECT M.ID_MDFE, M.CODIGO_EMPRESA, 'MDF' ESPECIE, M.SERIE, M.NUMERO_MDFE, M.SITUACAO, M.SITUACAO SITUACAO_MDFE,"),
             QStringLiteral("       M.FORMA_EMISSAO, M.EMITENTE_CNPJ, M.CHAVE_ACESSO, M.SEQUENCIAL_ROMANEIO, M.NUMERO_PROTOCOLO,"),
             QStringLiteral("       TO_CHAR(M.DATA_AUTORIZACAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(M.DATA_AUTORIZACAO, 'HH24:MI:SS') DATA_HORA_EVENTO,"),
             QStringLiteral("       M.ARQUIVO_MDFE"),
             QStringLiteral("  FROM KALVO_FIS.MDFE M"),
             QStringLiteral(" WHERE M.ID_MDFE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
             QStringLiteral(" ORDER BY M.NUMERO_MDFE")});
    }
    // The old ids have to go before the marked ones are written, because the statement reads its
    // rows through this list. With 7 left over and 10 and 12 marked, skipping this would bring
    // back all three. The query is then reopened to see the new list.
    U_KALVO::LimpaClausulaIn(1);
    inserirMarcadosGrade(*cxGridDBTVMDFe, 1, "ID_MDFE");
    Q_MDFeSelecionado->close();
    Q_MDFeSelecionado->open();
    return Q_MDFeSelecionado;
}

void TF_eDoc_Nativo::imprimeFacade()
{
    Volta volta{this};
    if (modoDocumentoImportado()) {
        acaoImportada("Imprimir");
        return;
    }
    // MDF-e and CT-e: each printable document on the screen's printer; a component's failure
    // ends the printing with its error.
    if (abaMDFeAtiva() || abaCTeAtiva()) {
        const bool mdfe = abaMDFeAtiva();
        habilitarBotoes(false, false);
        plat::db::DataSet& sel = mdfe ? *selecionarMDFe() : *selecionarCTe();
        // Here the empty selection ends with a silent abort for the caller to handle, whereas the
        // NF-e part below simply returns.
        if (!sel.active() || sel.isEmpty()) {
            messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
            plat::abortSilently();
        }
        QStringList recusados;
        bool impresso = false;
        for (sel.first(); !sel.eof(); sel.next()) {
            if (mdfe) {
                const QString s = campo(sel, "SITUACAO_MDFE");
                // Form 1 needs situation E, A or C; any other form is printed whatever the
                // situation. A refused MDF-e is remembered by its number for the closing message,
                // and the loop goes on.
                if (s != u"E" && s != u"A" && s != u"C" && inteiro(sel, "FORMA_EMISSAO") == 1) {
                    recusados << campo(sel, "NUMERO_MDFE");
                    continue;
                }
                spdMDFe().imprimirMdfe(campo(sel, "ARQUIVO_MDFE"), QString(), FNomeImpressora);
            } else {
                const QString s = campo(sel, "SITUACAO");
                // The same rule without E: a CT-e in situation E and form 1 is refused, in form 2
                // it is printed.
                if (s != u"A" && s != u"C" && inteiro(sel, "FORMA_EMISSAO") == 1) {
                    recusados << campo(sel, "NUMERO_DOCUMENTO");
                    continue;
                }
                // The XML is read by id for this row, whereas the MDF-e's comes with its
                // selection.
                spdCTe().imprimirDacte(xmlCTe(numero(sel, "ID_CTE")), QString(), FNomeImpressora);
            }
            impresso = true;
        }
        TF_eDoc::mensagemImpressao(recusados, impresso);
        return;
    }
    if (abaNFSeAtiva()) {
        indisponivel(u("Impressão da NFS-e"));
        return;
    }
    // Key 5 collects the invoices set aside for the conference; ids left from an earlier print
    // would be counted at the end.
    U_KALVO::LimpaClausulaIn(5);
    habilitarBotoes(false, false);
    // Any failure inside the NF-e print ends it without a message.
    try {
        plat::db::DataSet& sel = *selecionarNFe();
        if (!sel.active() || sel.isEmpty()) {
            messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
            return;
        }
        sel.first();
        // Read from the first row and applied to the whole selection, so one print does not mix
        // PDF files and direct printing.
        const bool pdf = inteiro(sel, "IMPRIME_DOCUMENTO_PDF") != 0;
        QStringList recusados, arquivos;
        bool impresso = false;
        for (sel.first(); !sel.eof(); sel.next()) {
            const QString chave = campo(sel, "CHAVE_ACESSO");
            const double id = numero(sel, "ID_NOTA_FISCAL");
            const QString situacao = campo(sel, "SITUACAO");
            const bool imprimivel = situacao == u"A" || inteiro(sel, "FORMA_EMISSAO") != 1;
            if (pdf) {
                // In PDF mode an invoice that cannot be printed goes to the conference list and is
                // not reported as refused.
                if (imprimivel) arquivos << exportarDanfeTemporaria(chave, xmlNFe(id));
                else U_KALVO::InsereClausulaIn(5, plat::Variant(id));
            } else if (imprimivel) {
                if (FIs_NFCe && spdNFCe_) spdNFCe_->imprimirDanfce(QStringLiteral("1"), xmlNFe(id), QString(), FNomeImpressora);
                else spdNFe().imprimirDanfe(QStringLiteral("1"), xmlNFe(id), QString(), FNomeImpressora);
                impresso = true;
            } else if (situacao == u"C" && inteiro(sel, "NFE_TARJA_CANCELADA") == 1) {
                // A cancelled invoice with this setting is not sent to the printer here: it is put
                // on the list and counts as printed for the closing message.
                U_KALVO::InsereClausulaIn(5, plat::Variant(id));
                impresso = true;
            } else {
                recusados << campo(sel, "NUMERO_DOCUMENTO");
            }
        }
        if (!arquivos.isEmpty()) {
            QString mesclado;
            // The separate DANFEs are joined so that one file goes to the printer.
            U_KALVO::MesclaPDFs(arquivos, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf"), mesclado);
            U_KALVO::ImprimeArquivo(mesclado);
            impresso = true;
        }
        TF_eDoc::mensagemImpressao(recusados, impresso);
        // The last row alone decides whether the conference list is looked at.
        sel.last();
        if (campo(sel, "SITUACAO") == u"C" && inteiro(sel, "NFE_TARJA_CANCELADA") == 1) {
            plat::db::Query conf;
            conf.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL"),
                             QStringLiteral(" WHERE ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5)")});
            // A COUNT without grouping gives one row even when nothing matches, so the field is
            // read without testing for an empty result.
            conf.open();
            // The conference report of the cancelled invoices joins here when installed.
            if (conf.field(0).asInteger() > 0) indisponivel(u("Relatório de conferência (Cancelado)"));
        }
    } catch (const std::exception&) {
    }
}

// ---- previews ----

void TF_eDoc_Nativo::previewFacade()
{
    // No Volta here: visualizarNFe() and previewCTe() each bring the buttons back themselves.
    if (modoDocumentoImportado()) {
        acaoImportada("Visualizar");
        return;
    }
    try {
        if (abaCTeAtiva()) previewCTe();
        else if (abaMDFeAtiva()) previewMDFe();
        else if (abaNFSeAtiva()) visualizarNFSe();
        else visualizarNFe();
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::visualizarNFe()
{
    Volta volta{this};
    U_KALVO::LimpaClausulaIn(5);
    // The buttons stay disabled during the exports because processEvents() below lets clicks
    // through while the loop is still running.
    habilitarBotoes(false, false);
    plat::db::DataSet& sel = *selecionarNFe();
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
        return;
    }
    exibirLog(u("Buscando documentos eletrônicos..."), clBlack);
    QStringList arquivos;
    try {
        for (sel.first(); !sel.eof(); sel.next()) {
            const double id = numero(sel, "ID_NOTA_FISCAL");
            const QString chave = campo(sel, "CHAVE_ACESSO");
            // In form 1 just situation A gets a DANFE; a cancelled or pending invoice goes to key
            // 5 for the conference shown at the end.
            if (campo(sel, "SITUACAO") != u"A" && inteiro(sel, "FORMA_EMISSAO") == 1) {
                U_KALVO::InsereClausulaIn(5, plat::Variant(id));
                continue;
            }
            exibirLog(u("Realizando download da NF-e ") + campo(sel, "NUMERO_DOCUMENTO") + u(" ..."), clBlack);
            QString xml = xmlNFe(id);
            // Neither the invoice nor a coupon had the XML, so the component's own file is the
            // third source.
            if (xml.isEmpty()) {
                // The component's file of the authorized XML, kept on the invoice as received.
                const QStringList arquivo = lerArquivoXml(chave, QStringLiteral("-nfe.xml"));
                xml = arquivo.join(QStringLiteral("\n"));
                gravarXMLNFe(id, arquivo);
            }
            arquivos << exportarDanfeTemporaria(chave, xml);
            // Lets the log repaint between two documents.
            QCoreApplication::processEvents();
        }
    } catch (const plat::SilentAbort&) {
        // Leaves before the merge, so the PDFs made so far are not opened, unlike after an
        // ordinary failure.
        throw;
    } catch (const std::exception& e) {
        // A failed DANFE ends the exports; what came so far is shown.
        exibirLog(textoDe(e), clRed);
    }
    if (!arquivos.isEmpty()) {
        exibirLog(u("Donwload realizado com sucesso, abrindo arquivo ..."), clBlack);
        QString mesclado;
        U_KALVO::MesclaPDFs(arquivos, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf"), mesclado);
        U_KALVO::AbreArquivo(mesclado);
    }
    // Also runs when an export failed. Rows after the failed one were not examined, so they are
    // neither among the PDFs nor on the conference list.
    visualizarConferencia(sel, false);
}

void TF_eDoc_Nativo::previewCTe()
{
    // Both lists are emptied because the rows without a DACTE are split between them further down.
    U_KALVO::LimpaClausulaIn(5);
    U_KALVO::LimpaClausulaIn(25);
    habilitarBotoes(false, false);
    bool conferencia = false;
    try {
        plat::db::DataSet& sel = *selecionarCTe();
        if (!sel.active() || sel.isEmpty()) {
            messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
            // There is no Volta in this method, so each way out has to enable the buttons itself.
            habilitarBotoes(true, false);
            return;
        }
        QStringList arquivos;
        for (sel.first(); !sel.eof(); sel.next()) {
            const QString s = campo(sel, "SITUACAO");
            const double id = numero(sel, "ID_CTE");
            // Narrower than the printing rule: in situation E and form 2 a CT-e is printed by
            // imprimeFacade(), but here it goes to the conference.
            if (s == u"A" || s == u"C" || inteiro(sel, "FORMA_EMISSAO") == 5) {
                const QString arquivo = plat::files::pathInFolder(pastaTemporaria(), campo(sel, "CHAVE_ACESSO") + QStringLiteral(".pdf"));
                spdCTe().exportarDacteParaPdf(xmlCTe(id), QString(), 1, arquivo);
                arquivos << arquivo;
            } else {
                // Manual documents go to key 25, the others to key 5.
                U_KALVO::InsereClausulaIn(inteiro(sel, "DOCUMENTO_MANUAL") != 0 ? 25 : 5, plat::Variant(id));
                conferencia = true;
            }
        }
        if (!arquivos.isEmpty()) {
            QString mesclado;
            U_KALVO::MesclaPDFs(arquivos, QStringLiteral("Dactes") + agora() + QStringLiteral(".pdf"), mesclado);
            U_KALVO::AbreArquivo(mesclado);
        }
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
    habilitarBotoes(true, false);
    // The conference prints of the CT-e without an authorized DACTE (keys 5 and 25).
    if (conferencia) {
        // Both prints are called once any row was set aside, even if one of the two lists is
        // empty. This also happens after a failed export, for the rows sorted before it.
        imprimirConferenciaCTe(false);
        imprimirConferenciaCTe(true);
    }
}

// ---- imported documents ----

void TF_eDoc_Nativo::acaoImportada(const char* tipo)
{
    // The action travels in this member because acoesDocumentoImportado() takes no parameter, so
    // it has to be set before the call.
    vTipo = QString::fromLatin1(tipo);
    try {
        acoesDocumentoImportado();
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        escreverLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::acoesDocumentoImportado()
{
    RichProgresso->clear();
    // Works on the row Q_NotasDestinadas stands on, one document at a time, and not on a marked
    // selection.
    plat::db::DataSet& q = *Q_NotasDestinadas;
    const QString especie = campo(q, "ESPECIE").toUpper();
    const QString chave = campo(q, "CHAVE_ACESSO_NFE");
    const QString numeroNota = campo(q, "NOTA_ENTRADA");
    // Tested before the document kind, so the export is tried for any kind, while preview and
    // print go on just for NF-e and CT-e.
    if (vTipo == u"Exportar") {
        TF_eDoc::exportarXMLDocumentoImportado(*this, chave);
        return;
    }
    // Preview and print both produce the PDF; nothing goes to a printer.
    if (especie != u"NFE" && especie != u"CTE") return;
    const bool nfe = especie == u"NFE";
    const XmlImportado importado = xmlImportado(chave);
    if (!importado.existe) {
        messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
        plat::abortSilently();
    }
    exibirLog(u(nfe ? "Buscando documentos eletrônicos..." : "Buscando documento eletrônico..."), clBlack);
    // A document not in situation "Fechada" ends here without a message of its own; the search
    // line has already been logged.
    if (campo(q, "SITUACAO") != u"Fechada" || abaNFSeAtiva()) return;
    exibirLog(u(nfe ? "Realizando download da NF-e " : "Realizando download da CT-e ") + numeroNota + u(" ..."), clBlack);
    QString xml = importado.xml;
    // Reached when the row exists but its content is empty; a missing row was dealt with above.
    if (xml.isEmpty()) {
        const QStringList arquivo = lerArquivoXml(chave, QStringLiteral("-nfe.xml"));
        xml = arquivo.join(QStringLiteral("\n"));
        // An NF-e keeps the XML found; an imported CT-e has no CT-e row to keep it on.
        if (nfe) gravarXMLNFe(numero(q, "ID_NOTA_FISCAL"), arquivo);
    }
    const QString pdf = plat::files::pathInFolder(pastaTemporaria(), chave + QStringLiteral(".pdf"));
    if (nfe) {
        if (Caminho_RTM.isEmpty()) Caminho_RTM = spdNFe().templateFolder() + QStringLiteral("Danfe\\retrato.rtm");
        spdNFe().exportarDanfe(QStringLiteral("1"), xml, Caminho_RTM, 1, pdf, false);
    } else {
        spdCTe().exportarDacteParaPdf(xml, QString(), 1, pdf);
    }
    // The exports return nothing that is looked at here, so the file itself shows whether there is
    // something to open. Without it the method ends quietly.
    if (!QFile::exists(pdf)) return;
    exibirLog(u("Donwload realizado com sucesso, abrindo arquivo ..."), nfe ? clBlack : clGreen);
    QString mesclado;
    // Even a single PDF goes through the merge, which gives it a timestamped name of its own, such
    // as "Dactes07032025140509.pdf" for a CT-e.
    U_KALVO::MesclaPDFs({pdf}, (nfe ? QStringLiteral("Danfe") : QStringLiteral("Dactes")) + agora() + QStringLiteral(".pdf"), mesclado);
    U_KALVO::AbreArquivo(mesclado);
}

} // namespace U_eDoc_Nativo
