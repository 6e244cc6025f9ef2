// The Manager screen's dispatch of the other buttons: printing of NF-e and NFS-e (on the chosen
// printer or as merged PDFs), the actions on an imported incoming document (preview, print,
// XML export), number voiding, the observation editors and the sanitary certificates. The
// operations of kinds this installation does not offer yet log that they are unavailable.
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/internal/Campos.h"

#include <QDateTime>
#include <QUrl>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using Rotinas::CodificaURL;
namespace reg = fiscal_dialogs::api::DialogRegistry;

namespace {

using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::inteiro;
// The service's failures are recognised by this word in the reply text, in upper or lower case.
bool temExcecao(const QString& retorno) { return retorno.toUpper().contains(QLatin1String("EXCEPTION")); }
// Goes into the names of merged PDFs so that runs in different seconds get different files.
QString agora() { return QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")); }

// The factory of a dialog registered under its global name; a missing one is said and gives null.
template <class Dialogo>
const typename Dialogo::Fabrica* fabricaDe()
{
    const QString nome = QString::fromLatin1(Dialogo::kNome);
    const auto* f = reg::get<typename Dialogo::Fabrica>(nome);
    // Tests both that an entry was found and that it holds a callable factory, so callers need
    // only check the returned pointer for null.
    if (f && *f) return f;
    messageDlg(reg::unavailableText(nome), MsgType::Warning);
    return nullptr;
}

} // namespace

// Brings the row of buttons to life: clears their unavailable mark and tooltip, sets their enabled
// state and connects each one to its operation.
void TF_eDoc::ligarDespacho()
{
    // The casts give the braced list a single element type; without them the loop could not deduce
    // one from different button classes.
    for (QWidget* b : {static_cast<QWidget*>(btnImprime), static_cast<QWidget*>(btnPreview),
                       static_cast<QWidget*>(btnExporta), static_cast<QWidget*>(btnReenvia),
                       static_cast<QWidget*>(btnInutiliza), static_cast<QWidget*>(BtnCertificados),
                       static_cast<QWidget*>(btnObservacoesRomaneio), static_cast<QWidget*>(btnObservacoesOrdemCompra),
                       static_cast<QWidget*>(btnObservacoesViagem)}) {
        // Setting a dynamic property to an invalid QVariant removes it in Qt.
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        // Offered from the start unless an operation already asked otherwise.
        const QVariant pedido = b->property("kalvo_habilitado");
        // A button with no kalvo_habilitado value is enabled, while one where it was stored as
        // false stays disabled.
        b->setEnabled(!pedido.isValid() || pedido.toBool());
    }
    // Wraps an action without arguments as a click handler, dropping the widget passed in.
    // Assigning onClick replaces the handler set before.
    auto clique = [](QWidget* b, std::function<void()> f) { events(b).onClick = [f](QWidget*) { f(); }; };
    clique(btnImprime, [this] { imprimeFacade(); });
    clique(btnPreview, [this] { previewFacade(); });
    clique(btnExporta, [this] { exportarXmlFacade(); });
    clique(btnReenvia, [this] { reenviarEmailFacade(); });
    clique(btnInutiliza, [this] {
        RichProgresso->clear();
        inutilizarFacade();
    });
    clique(BtnCertificados, [this] { certificados(); });
    // Both buttons open the same note editor; the query in observacoes finds out whether the text
    // belongs to an incoming or an outgoing note.
    clique(btnObservacoesRomaneio, [this] { observacoes(); });
    clique(btnObservacoesOrdemCompra, [this] { observacoes(); });
    clique(btnObservacoesViagem, [this] { observacoesCTe(); });
    ligarFormulario();
}

// Reports in red in the log and opens no dialog, so the caller simply returns afterwards.
void TF_eDoc::indisponivel(const char* operacao) { escreverLog(u(operacao) + u(": ") + u(C_eDoc::kIndisponivel), clRed); }

// ---- imported documents ----

void TF_eDoc::acaoImportada(const char* tipo)
{
    // acoesDocumentoImportado takes no argument and reads the action from vTipo, so this must be
    // set before the call.
    vTipo = QString::fromLatin1(tipo);
    try {
        acoesDocumentoImportado();
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        // A SilentAbort is caught earlier and dropped, because the place that raised it has
        // already logged its reason; other standard exceptions end up here as one red line.
        escreverLog(textoDe(e), clRed);
    }
}

// Acts on the current row of Q_NotasDestinadas, without looping. vTipo picks viewing, printing or
// export, and viewing and printing do nothing for kinds other than NFE and CTE.
void TF_eDoc::acoesDocumentoImportado()
{
    RichProgresso->clear();
    plat::db::DataSet& q = *Q_NotasDestinadas;
    const QString especie = campo(q, "ESPECIE").toUpper();
    const QString chave = campo(q, "CHAVE_ACESSO_NFE");
    const QString numero = campo(q, "NOTA_ENTRADA");
    const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
    const bool visualizar = vTipo == u"Visualizar";
    if ((visualizar || vTipo == u"Imprimir") && (especie == u"NFE" || especie == u"CTE")) {
        const bool nfe = especie == u"NFE";
        exibirLog(u("Buscando documento eletrônico..."), clBlack);
        exibirLog(u(nfe ? "Realizando download da NF-e " : "Realizando download da CT-e ") + numero + u(" ..."), clBlack);
        const QString base = nfe ? QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=") : QStringLiteral("/ManagerAPIWeb/cte/imprime?ChaveNota=");
        QString retorno;
        if (visualizar) {
            // When viewing, the reply is what baixarArquivo then uses to fetch the PDF; when
            // printing, it is only checked for an error.
            retorno = manager().get(base + CodificaURL(chave) + (nfe ? QStringLiteral("&url=1&ModoImpressao=PDF") : QStringLiteral("&url=1")));
        } else {
            // An NF-e goes to the printer chosen on the screen, while a CT-e is sent with an empty
            // printer name.
            retorno = manager().get(base + CodificaURL(chave)
                                    + (nfe ? QStringLiteral("&Impressora=") + CodificaURL(impressoraEdocSelecionada())
                                                 + QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0")
                                           : QStringLiteral("&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1")));
        }
        // Checked before the download, as an error text would otherwise be used as the source of
        // the file. The abort is swallowed in acaoImportada, which leaves the logged reply as the
        // only message.
        if (temExcecao(retorno)) {
            exibirLog(retorno, clRed);
            plat::abortSilently();
        }
        if (visualizar) {
            const QString arquivo = plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
            baixarArquivo(retorno, arquivo);
            exibirLog(u("Donwload realizado com sucesso, abrindo arquivo ..."), clGreen);
            QString mesclado;
            // Even a single PDF goes through the merge, so the file opened is the time-stamped
            // result and not the download named after the access key.
            U_KALVO::MesclaPDFs({arquivo}, (nfe ? QStringLiteral("Danfe") : QStringLiteral("Dactes")) + agora() + QStringLiteral(".pdf"),
                                          mesclado);
            U_KALVO::AbreArquivo(mesclado);
        } else if (nfe) {
            messageDlg(u("Documento impresso na impressora padrão!"), MsgType::Information);
        }
    }
    // Export does not look at ESPECIE; the access key alone decides what is found.
    if (vTipo == u"Exportar") exportarXMLDocumentoImportado(*this, chave);
}

// Uses only the key and the screen interface it is given, for the log, and reads the XML from the
// database without calling the service.
void TF_eDoc::exportarXMLDocumentoImportado(U_ControleTipoDocumento::ITelaEDoc& tela, const QString& chave)
{
    plat::db::Query x;
    x.setObjectName(QStringLiteral("Q_XMLMDeExportados"));
    // A row whose XML is still null is filtered out, so it gets the same "not yet available"
    // message as a missing row.
    x.sql.assign({QStringLiteral("SELECT CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML FROM KALVO_FIS.MDE_XMLNFE"),
                  QStringLiteral(" WHERE CHAVE = :chave AND ARQUIVO_XML IS NOT NULL")});
    x.param(QStringLiteral("chave")).setAsString(chave);
    x.open();
    if (x.isEmpty()) {
        tela.exibirLog(u("Documento eletrônico ainda não disponibilizado pela Sefaz..."), clRed);
        return;
    }
    FileDialogOptions o;
    o.title = QStringLiteral("SalvarXMLDFe");
    o.filter = QStringLiteral("Xml Files (.xml)|.xml");
    const QString arquivo = saveFileDialog(o, plat::files::normaliseFileName(campo(x, "ARQUIVO_ZIP_NOME") + QStringLiteral(".xml")));
    // An empty name means the save dialog was cancelled; nothing is written or logged.
    if (arquivo.isEmpty()) return;
    // Written as raw bytes, so the XML keeps the encoding it was stored with.
    plat::files::writeBlobToFile(x.field(QStringLiteral("ARQUIVO_XML")).asBytes(), arquivo);
    tela.exibirLog(u("Documento eletrônico salvo na pasta selecionada..."), clGreen);
}

// ---- print ----

void TF_eDoc::configurarUnidadeTributada()
{
    // Tells the service, before the notes are printed, whether to show the taxable unit. It reads
    // the note ids under key 1 of CLAUSULA_IN and does not fill that list, so the list must be in
    // place beforehand.
    plat::db::Query q;
    // NVL makes null units comparable: null against KG counts as different, while null against
    // null does not. Without it Oracle would leave out each item with a null on either side.
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_NFE.ITEM_NOTA I"),
                  QStringLiteral(" WHERE I.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                  QStringLiteral("   AND NVL(I.UNIDADE_MEDIDA, ' ') <> NVL(I.UNIDADE_TRIBUTAVEL, ' ')")});
    q.open();
    // One differing item is enough to switch the mode for the whole run. COUNT returns a row even
    // when nothing matches, so the field can be read without an empty check.
    const bool tributada = q.field(0).asInteger() > 0 || U_KALVO::NomeInstalacao() == u"DURAVEZODUR";
    validaException(manager().get(QStringLiteral("/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=")
                                  + (tributada ? QStringLiteral("1") : QStringLiteral("0"))));
}

// Chooses among three endings: nothing printed, some refused, or all printed. With 12 and 15
// refused and others printed, the warning lists "12, 15" and adds that the rest were printed.
void TF_eDoc::mensagemImpressao(const QStringList& recusados, bool impresso)
{
    const QString recusa = u("Os Documentos ") + recusados.join(QStringLiteral(", "))
                           + u(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    if (!impresso) messageDlg(recusa, MsgType::Warning);
    else if (!recusados.isEmpty()) messageDlg(recusa + "\r" + u("OS outros Documentos Selecionados foram impressos!"), MsgType::Warning);
    else messageDlg(u("Documentos impressos na impressora padrão!"), MsgType::Information);
}

// Imported documents and the MDF-e and CT-e tabs leave early; the rest prints the selected NF-e or
// NFS-e, either straight to the printer or as PDFs merged into one job.
void TF_eDoc::imprimeFacade()
{
    // The destructor enables the buttons again on every way out, including the early returns and
    // exceptions, so no branch has to do it.
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (modoDocumentoImportado()) {
        acaoImportada("Imprimir");
        return;
    }
    // Errors of the MDF-e print are logged here, unlike those of the note print further down.
    if (abaMDFeAtiva()) {
        try {
            imprimeMDFe();
        } catch (const plat::SilentAbort&) {
        } catch (const std::exception& e) {
            exibirLog(textoDe(e), clRed);
        }
        return;
    }
    if (abaMDFeAtiva() || abaCTeAtiva()) {
        indisponivel("Impressão");
        return;
    }
    // Empties the key 5 list first, so ids from an earlier print do not count in
    // conferenciaTemLinhas.
    U_KALVO::LimpaClausulaIn(5);
    habilitarBotoes(false, false);
    // Any failure inside the print ends it without a message.
    try {
        plat::db::DataSet& sel = *selecionarNFe();
        if (!sel.active() || sel.isEmpty()) {
            messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
            return;
        }
        configurarUnidadeTributada();
        const bool nfse = abaNFSeAtiva();
        sel.first();
        // Read from the first selected row and applied to the whole run, so one run never mixes
        // PDFs and direct printing.
        const bool pdf = inteiro(sel, "IMPRIME_DOCUMENTO_PDF") != 0;
        const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
        const QString impressora = CodificaURL(impressoraEdocSelecionada());
        QStringList recusados, arquivos;
        bool impresso = false;
        for (sel.first(); !sel.eof(); sel.next()) {
            const QString chave = campo(sel, "CHAVE_ACESSO");
            const QString numero = campo(sel, "NUMERO_DOCUMENTO");
            const QString situacao = campo(sel, "SITUACAO");
            // Authorised notes can be printed, and so can those with an emission form other than
            // 1: situation C with form 2 passes, C with form 1 does not.
            const bool imprimivel = situacao == u"A" || inteiro(sel, "FORMA_EMISSAO") != 1;
            // An NFS-e is requested by city, number and series as well as by key, while an NF-e
            // needs the key alone.
            const QString nfseBase = QStringLiteral("/ManagerAPIWeb/nfse/imprime?NomeCidade=") + CodificaURL(campo(sel, "CIDADE"))
                                     + QStringLiteral("&NumRPS=") + CodificaURL(numero) + QStringLiteral("&SerieRPS=")
                                     + CodificaURL(campo(sel, "SERIE")) + QStringLiteral("&ChaveNota=") + CodificaURL(chave);
            const QString naImpressora = QStringLiteral("&Impressora=") + impressora
                                         + QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0");
            if (pdf) {
                if (imprimivel && !nfse) {
                    const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=") + CodificaURL(chave)
                                                    + QStringLiteral("&url=1&ModoImpressao=PDF"));
                    // The path joins the list before the download, and the list order becomes the
                    // page order handed to the merge.
                    arquivos << plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
                    baixarArquivo(r, arquivos.last());
                } else if (imprimivel) {
                    const QString r = manager().get(nfseBase + QStringLiteral("&url=1"));
                    // The NFS-e file is named after the document number, the NF-e file after its
                    // access key.
                    arquivos << plat::files::pathInFolder(pasta, numero + QStringLiteral(".pdf"));
                    baixarArquivo(r, arquivos.last());
                } else {
                    U_KALVO::InsereClausulaIn(5, plat::Variant(sel.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat()));
                }
            } else if (imprimivel) {
                manager().get((nfse ? nfseBase : QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=") + CodificaURL(chave))
                              + naImpressora);
                impresso = true;
            } else if (situacao == u"C" && inteiro(sel, "NFE_TARJA_CANCELADA") == 1) {
                // A cancelled note with NFE_TARJA_CANCELADA 1 is not sent to the service: its id
                // goes under key 5 for the conference report, and it counts as printed for the
                // final message.
                U_KALVO::InsereClausulaIn(5, plat::Variant(sel.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat()));
                impresso = true;
            } else {
                // Only the direct printing branch collects refused numbers for the message.
                recusados << numero;
            }
        }
        if (!arquivos.isEmpty()) {
            QString mesclado;
            // All the downloads become one file, so the printer gets a single job; only after this
            // does a PDF run count as printed.
            U_KALVO::MesclaPDFs(arquivos, QStringLiteral("Danfe") + agora() + QStringLiteral(".pdf"), mesclado);
            U_KALVO::ImprimeArquivo(mesclado);
            impresso = true;
        }
        mensagemImpressao(recusados, impresso);
        sel.last();
        // Looks at the last selected row first; the count under key 5 is queried only if that row
        // is cancelled with the NFE_TARJA_CANCELADA flag.
        if (campo(sel, "SITUACAO") == u"C" && inteiro(sel, "NFE_TARJA_CANCELADA") == 1
            && conferenciaTemLinhas()) {
            habilitarBotoes(false, false);
            // The conference report of the cancelled invoices joins here when installed.
            indisponivel("Relatório de conferência (Cancelado)");
        }
    } catch (const std::exception&) {
    }
}

// The NF-e under key 5 that the conference report would print.
bool TF_eDoc::conferenciaTemLinhas()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL"),
                  QStringLiteral(" WHERE ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5)")});
    q.open();
    return q.field(0).asInteger() > 0;
}

// ---- the other buttons of the row ----

// The preview, export and e-mail buttons are dispatched with their operations (U_eDoc_Seguimento).

void TF_eDoc::inutilizarFacade()
{
    using fiscal_dialogs::api::ITF_Inutilizacao_CTe;
    using fiscal_dialogs::api::ITF_Inutilizacao_eDoc;
    if (abaMDFeAtiva()) {
        messageDlg(u("Falta Desenvolver!"), MsgType::Warning);
        return;
    }
    if (abaCTeAtiva()) {
        // The dialog is a temporary that lives until the end of this statement, so it is destroyed
        // only after ShowModal returns.
        if (const auto* f = fabricaDe<ITF_Inutilizacao_CTe>()) (*f)(*this)->ShowModal();
        return;
    }
    if (const auto* f = fabricaDe<ITF_Inutilizacao_eDoc>()) {
        std::unique_ptr<ITF_Inutilizacao_eDoc> d = (*f)(*this);
        // The type has to be set before the dialog is shown: 1 on the NFS-e tab, 0 otherwise.
        d->setarTipoInutilizacao(abaNFSeAtiva() ? 1 : 0);
        d->ShowModal();
    }
}

// ---- observations ----

void TF_eDoc::verificaSelecaoObservacoes(plat::db::DataSet& selecao)
{
    // Goes through the whole selection before deciding, and leaves the cursor past the last row,
    // so callers must move back to a row before reading fields.
    if (!selecao.active() || selecao.isEmpty()) {
        messageDlg(u("Selecione uma nota para prosseguir!"), MsgType::Warning);
        plat::abortSilently();
    }
    bool foraDigitacao = false, cancelada = false;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const QString s = campo(selecao, "SITUACAO");
        foraDigitacao = foraDigitacao || s != u"D";
        cancelada = cancelada || s == u"C";
    }
    // Two notes in D pass, while D with A is refused. A note in C passes as well, because
    // cancelada lifts the restriction.
    if (foraDigitacao && !cancelada) {
        messageDlg(u("Somente é permitido alterar observações de notas fiscais em digitaçao!"), MsgType::Warning);
        plat::abortSilently();
    }
}

// Loads the text to edit into a query that is created on first use and kept for later calls. The
// SQL handed in must name its parameter :id.
void TF_eDoc::abrirObservacoes(const QStringList& sql, double id)
{
    if (!Q_Observacoes_) {
        Q_Observacoes_ = std::make_unique<plat::db::Query>();
        Q_Observacoes_->setObjectName(QStringLiteral("Q_Observacoes"));
        // The editor's memo types into this row's cache; its own blocks write the text.
        Q_Observacoes_->cachedUpdates = true;
        DS_Observacoes_ = std::make_unique<plat::db::DataSource>();
        DS_Observacoes_->setObjectName(QStringLiteral("DS_Observacoes"));
        // The link is made once and stays valid, because later calls change the SQL of the same
        // query object instead of replacing it.
        DS_Observacoes_->setDataSet(Q_Observacoes_.get());
    }
    // Closes the rows of the previous document before the new SQL is assigned.
    Q_Observacoes_->close();
    Q_Observacoes_->sql.assign(sql);
    Q_Observacoes_->param(QStringLiteral("id")).setAsFloat(id);
    Q_Observacoes_->open();
}

// Needs abrirObservacoes to have run first, as it reads the query and the data source created
// there. All the setters are called before ShowModal so that the editor opens fully configured.
void TF_eDoc::editarObservacoes(const QString& situacao)
{
    using fiscal_dialogs::api::ITF_eDocObservacao;
    const auto* f = fabricaDe<ITF_eDocObservacao>();
    if (!f) return;
    std::unique_ptr<ITF_eDocObservacao> d = (*f)(*this);
    d->prc_set_situacaoDocumento(situacao);
    // TIPO is the literal ne, ns or ct chosen by the SQL; when no row was found the editor gets an
    // empty type.
    d->prc_set_tipoObservacao(Q_Observacoes_->isEmpty() ? QString() : campo(*Q_Observacoes_, "TIPO"));
    d->prc_set_database(Q_Observacoes_->database());
    d->prc_set_dsObservacoes(DS_Observacoes_.get());
    d->prc_set_telaEdoc(this);
    d->ShowModal();
}

void TF_eDoc::observacoes()
{
    plat::db::DataSet& sel = *selecionarNFe();
    verificaSelecaoObservacoes(sel);
    sel.first();
    // The same id is looked up among incoming and outgoing notes, and the literal in TIPO records
    // which table the text came from.
    abrirObservacoes({QStringLiteral("SELECT 'ne' TIPO, NE.OBSERVACOES_ADICIONAIS OBSERVACOES, NE.ID_NOTA_FISCAL"),
                      QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA NE WHERE NE.ID_NOTA_FISCAL = :id"),
                      QStringLiteral("UNION ALL"),
                      QStringLiteral("SELECT 'ns' TIPO, NS.OBSERVACOES_CORPO OBSERVACOES, NS.ID_NOTA_FISCAL"),
                      QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = :id")},
                     sel.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat());
    editarObservacoes(campo(sel, "SITUACAO"));
}

void TF_eDoc::observacoesCTe()
{
    plat::db::DataSet& sel = *selecionarCTe();
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Selecione um conhecimento para prosseguir!"), MsgType::Warning);
        plat::abortSilently();
    }
    // Stricter than the check for notes: the first row that is not in D ends the operation,
    // cancelled ones included.
    for (sel.first(); !sel.eof(); sel.next())
        if (campo(sel, "SITUACAO") != u"D") {
            messageDlg(u("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"),
                       MsgType::Warning);
            plat::abortSilently();
        }
    // The loop ran past the last row, so the cursor returns to the first, whose ID_CTE and
    // SITUACAO are used below.
    sel.first();
    abrirObservacoes({QStringLiteral("SELECT 'ct' TIPO, C.OBSERVACOES_GERAIS OBSERVACOES, C.ID_CTE"),
                      QStringLiteral("  FROM KALVO_FIS.CTE C WHERE C.ID_CTE = :id")},
                     sel.field(QStringLiteral("ID_CTE")).asFloat());
    editarObservacoes(campo(sel, "SITUACAO"));
}

// ---- sanitary certificates ----

void TF_eDoc::verificaSelecaoAutorizada(plat::db::DataSet& selecao) { C_eDoc_Formulario::verificaSelecaoAutorizada(selecao); }

// Checks the selection, finds the dialog factory once and then opens a new dialog per selected
// note.
void TF_eDoc::certificados()
{
    using fiscal_dialogs::api::ITF_Rel_Nota_Avulsa_Certificado_Inspecao;
    plat::db::DataSet& sel = *selecionarNFe();
    sel.first();
    verificaSelecaoAutorizada(sel);
    const auto* f = fabricaDe<ITF_Rel_Nota_Avulsa_Certificado_Inspecao>();
    if (!f) return;
    // Each dialog is modal, so the selection stands on its note until it is closed; only then does
    // the cursor advance.
    for (sel.first(); !sel.eof(); sel.next()) (*f)(*this)->ShowModal();
}

} // namespace U_eDoc
