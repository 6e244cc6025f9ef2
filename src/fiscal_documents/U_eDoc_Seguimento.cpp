// The Manager screen's follow-ups of issued NF-e and NFS-e: the e-mail resend through the
// e-document manager server (one request per invoice address of the recipient), the XML export
// to a folder, the preview (the server's PDFs merged into one file, and the conference report of
// the invoices not yet authorized) and the dispatch of the export, e-mail and preview buttons.
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/internal/Campos.h"

#include <QFile>
#include <QStringDecoder>
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Preview.h"
#include "platform/core/Files.h"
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
using Rotinas::CodificaURL;
namespace rep = plat::report;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;
// Tests only the first letter, in upper case: "A" and "CANCELADA" both pass, while an empty status
// or a lower-case "a" is refused.
bool autorizadaOuCancelada(const QString& s) { return s.startsWith(u'A') || s.startsWith(u'C'); }

// The numbers of the rows the e-mail and export accept not (neither authorized nor cancelled);
// the row count in linhas.
QStringList recusadas(plat::db::DataSet& sel, int& linhas)
{
    // Walks the whole selection and leaves its cursor at the end, so a caller that goes through
    // the rows afterwards has to call first() again. An inactive dataset yields zero rows and an
    // empty list.
    QStringList out;
    linhas = 0;
    for (sel.first(); sel.active() && !sel.eof(); sel.next()) {
        ++linhas;
        if (!autorizadaOuCancelada(campo(sel, "SITUACAO"))) out << campo(sel, "NUMERO_DOCUMENTO");
    }
    return out;
}

// The downloaded text as UTF-8: its bytes read as UTF-8 when they are, else as Latin-1 (a server
// that sends Latin-1 would otherwise lose its accents).
QString textoBaixado(const QByteArray& bytes)
{
    // Stateless decoding makes a sequence cut off at the end of the bytes count as an error, where
    // a stateful decoder would hold it back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString t = utf8.decode(bytes);
    // A leading byte order mark is dropped so that it doesn't end up inside the text. As an
    // example of the fallback, a Latin-1 "é" is the single byte E9; followed by a plain letter it
    // is invalid UTF-8, so the bytes are read as Latin-1 below.
    if (!utf8.hasError()) return t.startsWith(QChar(0xFEFF)) ? t.mid(1) : t;
    return QString::fromLatin1(bytes);
}

} // namespace

// ---- e-mail ----

bool TF_eDoc::verificaSelecaoReenviarEmail(plat::db::DataSet& selecao)
{
    int linhas = 0;
    const QStringList r = recusadas(selecao, linhas);
    // One refused row stops the whole selection, and the message joins the numbers, such as
    // "101,102". An empty selection has no refused rows either, so it falls through to the row
    // count test below.
    if (!r.isEmpty()) {
        messageDlg(u("Para a(s) nota(s) ") + r.join(u',')
                       + u(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de notas "
                           "fiscais Autorizadas ou Canceladas! "),
                   MsgType::Warning);
        return false;
    }
    if (linhas == 0) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        return false;
    }
    return true;
}

void TF_eDoc::gerenciaReenvioemails(plat::db::DataSet& selecao)
{
    // Starts again from the first row because the check that runs before it leaves the cursor at
    // the end.
    for (selecao.first(); !selecao.eof(); selecao.next())
        enviarEmailNFe(campo(selecao, "CHAVE_ACESSO"), campo(selecao, "NOME_DEST"), campo(selecao, "NUMERO_DOCUMENTO"),
                       numero(selecao, "ID_ENTIDADE_DEST"));
}

void TF_eDoc::enviarEmailNFe(const QString& chave_acesso, const QString& nome_dest, const QString& numero,
                             double id_entidade)
{
    // Ordinary errors are caught here for each invoice, so a failed one is logged and the caller's
    // loop goes on with the next. SilentAbort is passed on and ends that loop.
    try {
        const QString assunto = u("NOTA FISCAL ELETRÔNICA : ") + numero;
        const QString texto = u("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
        exibirLog(u("Configurando envio de email..."), clBlack);
        exibirLog(u("Carregando parâmetros..."), clBlack);
        const QStringList enderecos = emailsFaturamento(id_entidade);
        // Having no address is not an error: the red line is logged and the loop below simply runs
        // zero times.
        if (enderecos.isEmpty())
            exibirLog(u("Não  existe email cadastrado para destinatário: ") + nome_dest + u(", nota :") + numero, clRed);
        // Addresses are sent one at a time, so an exception at the second of three leaves the
        // first sent and the third untried.
        for (const QString& endereco : enderecos) {
            const QStringList campos{QStringLiteral("EmailDestinatario=") + endereco, QStringLiteral("ChaveNota=") + chave_acesso,
                                     QStringLiteral("Assunto=") + assunto, QStringLiteral("Texto=") + texto,
                                     QStringLiteral("AnexaPDF=1")};
            exibirLog(u("Enviando email..."), clBlack);
            const QString r = postarCampos(QStringLiteral("/ManagerAPIWeb/nfe/email"), campos);
            exibirLog(u("Recuperando retorno..."), clBlack);
            // The reply is checked before the green line is written, so an exception raised here
            // keeps a failed send from being logged as a success.
            validaException(r);
            // Works on a copy of the reply and strips each "OK," in it, so "OK,Enviado" is logged
            // as "Enviado! Nota: ...".
            exibirLog(QString(r).remove(QStringLiteral("OK,")) + u("! Nota: ") + numero + u(" ! Destinatário :") + nome_dest,
                      clGreen);
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        habilitarBotoes(true, false);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::reenviarEmailFacade()
{
    // The destructor enables the buttons again on every way out, including the early returns and
    // exceptions, so the branches below need no cleanup of their own.
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    // The CT-e test counts only while the MDF-e tab is inactive; should both tests answer true,
    // the MDF-e branch wins.
    if (!abaMDFeAtiva() && abaCTeAtiva()) {
        reenviarEmailCTe();
        return;
    }
    if (abaMDFeAtiva()) {
        reenviarEmailMDFe();
        return;
    }
    if (abaNFSeAtiva()) {
        gerenciaReenvioemailsNFSe(*selecionarNFSe());
        return;
    }
    plat::db::DataSet& sel = *selecionarNFe();
    // A refused selection ends the whole method, so the slips and the carrier's e-mail are skipped
    // too. Answering No to the question below skips only the invoice e-mails.
    if (!verificaSelecaoReenviarEmail(sel)) return;
    if (messageDlg(u("Deseja reenviar o email da nota Fiscal eletrônica?"), MsgType::Confirmation, Btn::YesNo) == Result::Yes) {
        RichProgresso->clear();
        habilitarBotoes(false, false);
        gerenciaReenvioemails(sel);
    }
    // The parameters must be loaded before Q_Parametros is read. The slip question depends on them
    // alone, so it is asked even when the invoice e-mail was declined.
    garantirParametros();
    plat::db::Query& p = manager().Q_Parametros;
    if (p.active() && !p.isEmpty() && inteiro(p, "ENVIAR_EMAIL_BOLETO") == 1
        && messageDlg(u("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"), MsgType::Confirmation, Btn::YesNo)
               == Result::Yes) {
        RichProgresso->clear();
        habilitarBotoes(false, false);
        gerarEnviarBoletos(*selecionarNFe(), bank_slips::TOperacaoBoleto::opReenviar);
    }
    // On the shipment tab these two e-mails go out whatever was answered to the two questions
    // above.
    if (PageControl1->activePage() == TabSheetRomaneio) {
        EnviarEmailTransportadora(*Q_NFeSelecionada);
        enviarLayoutExpedicaoEmail(*Q_NFeSelecionada);
    }
}

// ---- XML export ----

bool TF_eDoc::verificaSelecaoExportaXml(plat::db::DataSet& selecao)
{
    int linhas = 0;
    // Uses the same status rule as the e-mail resend, and likewise leaves the cursor at the end of
    // the selection.
    const QStringList r = recusadas(selecao, linhas);
    if (!r.isEmpty()) {
        messageDlg(u("A(s) nota(s) ") + r.join(u',')
                       + u(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
                           "Autorizadas ou Canceladas! "),
                   MsgType::Warning);
        return false;
    }
    if (linhas == 0) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        return false;
    }
    return true;
}

// Saves one document's XML in the folder. An NF-e is fetched by its access key in a single
// request; an NFS-e is looked up by its id, exported by the server and then downloaded from the
// address it returns.
void TF_eDoc::exportarXMLNFe(const QString& chave_acesso, const QString& pasta, double id_nota)
{
    try {
        exibirLog(u("Recuperando XML"), clBlack);
        if (!abaNFSeAtiva()) {
            const QString xml = manager().get(QStringLiteral("/ManagerAPIWeb/nfe/xml?ChaveNota=") + CodificaURL(chave_acesso));
            // The reply is checked before the file is opened, so an exception here leaves an
            // existing file of the same name untouched.
            validaException(xml);
            QFile f(plat::files::pathInFolder(pasta, chave_acesso + QStringLiteral(".xml")));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) erro(f.fileName() + u(": ") + f.errorString());
            f.write(xml.toUtf8());
            return;
        }
        // Opens Q_cancelamento_ for this invoice; the issue date and number read below come from
        // it, so this call has to come first.
        abrirCancelamento(id_nota);
        plat::db::Query& q = *Q_cancelamento_;
        // A null issue date becomes an empty text in both date fields of the request; 5 March 2024
        // becomes "05/03/2024".
        const QString data = q.field(QStringLiteral("DATA_EMISSAO")).isNull()
                                 ? QString()
                                 : q.field(QStringLiteral("DATA_EMISSAO")).asDateTime().toQDate().toString(QStringLiteral("dd/MM/yyyy"));
        const QString numeroNota = campo(q, "NUMERO_DOCUMENTO");
        // The request takes a range, so the same date and number are given as both ends to narrow
        // it to one invoice: number 150 is sent as NInicial=150 and NFinal=150. The reply is used
        // as the download address.
        const QString endereco = postarCampos(
            QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"),
            {QStringLiteral("DtInicial=") + data, QStringLiteral("DtFinal=") + data, QStringLiteral("NInicial=") + numeroNota,
             QStringLiteral("NFinal=") + numeroNota, QStringLiteral("Tipo=EMISSAO"), QStringLiteral("NomeCidade=") + cidadeEmpresa(),
             QStringLiteral("URL=1"), QStringLiteral("CNPJ=") + cnpjEmpresa()});
        validaException(endereco);
        const QString arquivo = plat::files::pathInFolder(pasta, numeroNota + QStringLiteral(".xml"));
        baixarArquivo(endereco, arquivo);
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) erro(arquivo + u(": ") + f.errorString());
        // The whole text is held in memory before the file is reopened with Truncate, which
        // empties it. Rewriting makes the saved file UTF-8 whatever the server sent: a Latin-1
        // "é", byte E9, becomes the two bytes C3 A9.
        const QString texto = textoBaixado(f.readAll());
        f.close();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) erro(arquivo + u(": ") + f.errorString());
        f.write(texto.toUtf8());
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The user sees the message box first; the same text then goes to erro, unlike the e-mail
        // resend, which only logs a failure and carries on.
        const QString msg = u("Problemas ao exportar XML!") + "\r" + textoDe(e);
        messageBox(msg, caption(), Btn::Ok, MsgType::Error);
        habilitarBotoes(true, false);
        erro(msg);
    }
}

void TF_eDoc::exportarXmlFacade()
{
    // Covers each return below, including a cancelled folder choice made after the buttons were
    // disabled.
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    // Imported-document mode is tested before the tabs, so it takes over whichever tab is active.
    if (modoDocumentoImportado()) {
        acaoImportada("Exportar");
        return;
    }
    if (!abaMDFeAtiva() && abaCTeAtiva()) {
        exportarXmlCTe();
        return;
    }
    if (abaMDFeAtiva()) {
        exportarXmlMDFe();
        return;
    }
    try {
        // NFS-e has no branch of its own here: its rows pass through the same check and loop, and
        // exportarXMLNFe picks the route by the active tab.
        if (!verificaSelecaoExportaXml(*selecionarNFe())) return;
        if (messageDlg(u("Deseja realmente Exportar o XML?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
        habilitarBotoes(false, false);
        const QString pasta = selectDirectory(QStringLiteral("siSelecionaPasta"));
        // An empty path means no folder was chosen. The log is cleared only after this test, so
        // backing out keeps its earlier lines.
        if (pasta.isEmpty()) return;
        RichProgresso->clear();
        plat::db::DataSet& sel = *selecionarNFe();
        // Rewinds first, since the status check has already walked the selection to its end. An
        // exception that leaves exportarXMLNFe ends the loop, and the success line after it is not
        // written.
        for (sel.first(); !sel.eof(); sel.next())
            exportarXMLNFe(campo(sel, "CHAVE_ACESSO"), pasta, numero(sel, "ID_NOTA_FISCAL"));
        exibirLog(QString(), clGreen);
        exibirLog(u("Xml gerado com Sucesso no caminho: ") + pasta, clGreen);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

// ---- preview ----

void TF_eDoc::previewFacade()
{
    // Handled outside the try block, so an exception from acaoImportada goes to the caller instead
    // of the log.
    if (modoDocumentoImportado()) {
        acaoImportada("Visualizar");
        return;
    }
    try {
        // The order of the tests decides when more than one could be true: MDF-e, CT-e, NFS-e, and
        // NF-e as the default.
        if (abaMDFeAtiva()) previewMDFe();
        else if (abaCTeAtiva()) previewCTe();
        else if (abaNFSeAtiva()) visualizarNFSe();
        else visualizarNFe();
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::visualizarNFe()
{
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    // Key 5 holds the invoices of the conference report, so it is emptied before anything else;
    // entries left from an earlier preview would otherwise show up in this one.
    U_KALVO::LimpaClausulaIn(5);
    habilitarBotoes(false, false);
    plat::db::DataSet& sel = *selecionarNFe();
    // The active test comes first so that isEmpty is asked only of an open dataset.
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
        return;
    }
    configurarUnidadeTributada();
    exibirLog(u("Buscando documentos eletrônicos..."), clBlack);
    const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
    // The lambda handles the row it is handed and returns the path of the PDF it saved, named
    // after the access key in the temporary folder.
    baixarPdfsSelecao(sel, u("Donwload realizado com sucesso, abrindo arquivo ..."), [&](plat::db::DataSet& linha) {
        const QString chave = campo(linha, "CHAVE_ACESSO");
        exibirLog(u("Realizando download da NF-e ") + campo(linha, "NUMERO_DOCUMENTO") + u(" ..."), clBlack);
        // With url=1 the reply is used as an address, not as the PDF itself, so a second request
        // below fetches the file.
        const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=") + CodificaURL(chave)
                                        + QStringLiteral("&url=1&ModoImpressao=PDF"));
        const QString arquivo = plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
        baixarArquivo(r, arquivo);
        return arquivo;
    });
    // Comes after the downloads and receives the whole selection, not just the rows that produced
    // a PDF.
    visualizarConferencia(sel, false);
}

} // namespace U_eDoc
