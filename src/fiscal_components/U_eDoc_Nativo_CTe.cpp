// The CT-e through the CT-e component: the TX2 text of the builder the Manager shares, the send
// of each selected CT-e in the grid's order (converted, signed and sent at once to the tax
// authority), the reply recorded on the CT-e with the authorised XML, the resolve of CT-e left in
// processing by their consult, the service status, and the reply steps the CT-e operations share.
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/edoc/XmlConverter.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clRed;
namespace ctd = U_ControleTipoDocumento;

namespace {

using campos::erro;
using campos::linhasDoArquivo;
using campos::textoDe;

// Gate for atualizarStatusFacade. An absent, empty or null setting gives false, so without an
// explicit 5860 in the configuration no service status is consulted at all.
bool pais5860PelaConfiguracao()
{
    const plat::Variant v = U_KALVO::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    return !v.isEmptyOrNull() && v.toDouble() == 5860;
}

} // namespace

// ---- the reply steps ----

void TF_eDoc_Nativo::normalizarRetornoEDoc(const TRetornoManager& parsed, TRetornoManager& result, double id)
{
    // The NF-e's mapping of the status code, with the reply itself kept.
    result = converterSituacaoManager(parsed, id);
    // The assignment above replaces the whole result, so the reply's XML has to be copied after
    // it. The joined text is the same reply as one string.
    result.XML = parsed.XML;
    result.retorno_completo = parsed.XML.join(QStringLiteral("\n"));
}

// Two passes over one reply: the status code mapping fills the result first, then a reply that
// confirms the contingency mode overrides the mapped code, situation and texts. With a mode such
// as "Normal" or "SVC-RS" no confirmation is looked for and the mapped result stands.
void TF_eDoc_Nativo::completarRetornoEDoc(int id, const TRetornoManager& parsed, TRetornoManager& result,
                                          const QString& descricaoForma)
{
    try {
        // The reply comes in as const, so a copy takes the document's id before the mapping.
        TRetornoManager lido = parsed;
        lido.id_documento = id;
        normalizarRetornoEDoc(lido, result, id);
        // The reply's text: its reason and its status code.
        const QString l = (parsed.descricaoSituacao + QStringLiteral(" ") + parsed.situacao).toUpper();
        // True only when every fragment occurs somewhere in the text, in any order. The text was
        // put in upper case, so the fragments must be written in upper case too or they can never
        // match.
        auto contem = [&](std::initializer_list<const char*> partes) {
            for (const char* p : partes)
                if (!l.contains(QLatin1String(p))) return false;
            return true;
        };
        const QString modo = descricaoForma;
        bool aceita = false;
        if (modo == u"FS-DA") aceita = contem({"REGISTRADA", "999"});
        else if (modo == u"CONTINGENCIA") aceita = contem({"REGISTRADA"});
        else if (modo == u"DPEC") aceita = contem({"DPEC", "124", "RECEBIDO"});
        else if (modo == u"EPEC") aceita = contem({"EPEC", "124"}) && (l.contains(QLatin1String("RECEBIDO")) || l.contains(QLatin1String("ENVIAD")));
        if (result.EPEC && result.codigoRetorno == u"468")
            result.descricaoRetorno += "\r" + u("Por Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e "
                                                "Realize a Trasmissão da NFe Novamente.");
        // Runs last so that it wins over the mapping. With mode "EPEC", a reply whose text holds
        // EPEC, 124 and RECEBIDO ends as code 124 and situation P, which aplicarSituacaoCTe
        // records as processing. In FS-DA or CONTINGENCIA the code becomes 999 instead.
        if (aceita) {
            result.codigoRetorno = modo == u"FS-DA" || modo == u"CONTINGENCIA" ? QStringLiteral("999") : QStringLiteral("124");
            result.situacao = QStringLiteral("P");
            result.descricaoSituacao = QStringLiteral("Processamento");
            result.descricaoRetorno = modo == u"CONTINGENCIA" ? u("MDFe emitido em Contingência") : u("NFe emitida em Contingência ") + modo;
            result.descricaoFormaEmissao = modo;
        }
    } catch (const plat::SilentAbort&) {
        // A silent abort goes on to the caller as it is, without the message that the next handler
        // adds.
        throw;
    } catch (const std::exception& e) {
        erro(u("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! ") + "\r" + textoDe(e));
    }
}

void TF_eDoc_Nativo::abrirParametrosEDoc()
{
    // With no active document list the parameters are opened for company code 0.
    plat::db::DataSet* lista = listaDocumentosAtiva();
    abrirParametros(lista ? lista->field(QStringLiteral("CODIGO_EMPRESA")).asInteger() : 0);
}

// Turns the exact text of the mode combo into the emission form. Any other text, an empty combo
// included, falls to code 1, Normal. These codes are not the digit written in the access key:
// "EPEC" is 2 here and 4 in the key, and setarFormaEmissaoCTe translates between them.
TFormaEmissao TF_eDoc_Nativo::formaEmissaoCTe() const
{
    const QString motivo = obterMotivoContingencia();
    const QString t = comboModo->currentText();
    if (t == u"FS-DA") return {5, QStringLiteral("FS-DA"), motivo};
    if (t == u"SVC-RS") return {7, QStringLiteral("SVC-RS"), motivo};
    if (t == u"SVC-SP") return {8, QStringLiteral("SVC-SP"), motivo};
    if (t == u"EPEC") return {2, QStringLiteral("EPEC"), motivo};
    if (t == u"NFF") return {3, QStringLiteral("NFF"), motivo};
    return {1, QStringLiteral("Normal"), motivo};
}

void TF_eDoc_Nativo::fncSetEmitenteCTe(double pEmitente)
{
    // The base class handles the issuer first; the form then keeps the value in its own field as
    // well.
    TF_eDocBase::fncSetEmitenteCTe(pEmitente);
    FEmitente_CTe = pEmitente;
}

// ---- the TX2 text ----

U_eDoc_TX2CTe::TContextoTX2CTe TF_eDoc_Nativo::contextoTX2CTe()
{
    // The callbacks capture the form and read its state when the builder calls them, so the mode
    // is the one in the combo at that moment. A context must therefore not outlive the form; here
    // each one is built for a single call.
    U_eDoc_TX2CTe::TContextoTX2CTe c;
    c.log = [this](const QString& t, unsigned cor) { exibirLog(t, cor); };
    c.formaEmissao = [this] { return formaEmissaoCTe(); };
    c.motivoContingencia = [this] { return motivoContingencia(); };
    c.linhaEmails = false;
    // Opens the parameters only if they are not open yet. No row gives the pair 0 and empty text,
    // a null or missing flag counts as 0, and a missing id field gives an empty id.
    c.parametrosCSRT = [this] {
        if (!Q_ParametrosNFe_->active()) abrirParametrosEDoc();
        plat::db::Query& p = *Q_ParametrosNFe_;
        if (p.isEmpty()) return std::pair<int, QString>{0, QString()};
        const plat::db::Field* envia = p.findField(QStringLiteral("ENVIA_HASH_RESP_TECNICO"));
        const plat::db::Field* id = p.findField(QStringLiteral("ID_CSRT_RESP_TECNICO"));
        return std::pair<int, QString>{envia && !envia->isNull() ? envia->asInteger() : 0, id ? id->asString() : QString()};
    };
    c.ufValida = &TF_eDoc_Nativo::ufValida;
    return c;
}

void TF_eDoc_Nativo::montarTX2CTe(TCTe& cte) { U_eDoc_TX2CTe::TTX2CTe(contextoTX2CTe()).montarTX2CTe(cte); }

void TF_eDoc_Nativo::gravarTX2CTe(const TCTe& cte) { U_eDoc_TX2CTe::TTX2CTe::gravarTX2CTe(cte); }

void TF_eDoc_Nativo::setarFormaEmissaoCTe(TCTe& cte)
{
    U_eDoc_TX2CTe::TTX2CTe(contextoTX2CTe()).setarFormaEmissaoCTe(cte);
    // The access key carries the emission type (its 35th digit) and its check digit: the stored
    // key follows the mode, so the text's key and its tpEmis agree in every mode.
    static const QHash<int, QChar> tipoEmissao{{1, u'1'}, {2, u'4'}, {3, u'3'}, {5, u'5'}, {7, u'7'}, {8, u'8'}};
    // For example "SVC-SP" has code 8 and gives the digit 8, while "EPEC" has code 2 and gives 4.
    // A code outside the table is treated as normal emission, digit 1.
    const QChar tipo = tipoEmissao.value(formaEmissaoCTe().codigo, u'1');
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT CHAVE_ACESSO FROM KALVO_FIS.CTE WHERE ID_CTE = :id_cte")});
    q.param(QStringLiteral("id_cte")).setAsFloat(cte.id_cte);
    q.open();
    QString chave = q.isEmpty() ? QString() : campos::textoOuVazio(q, "CHAVE_ACESSO");
    // Index 34 is the 35th digit. A missing row or a key that is not 44 long is left alone, and a
    // key that already has the right digit needs no write, so a repeated call in the same mode
    // does not update the key again.
    if (chave.size() != 44 || chave[34] == tipo) return;
    chave[34] = tipo;
    // The old check digit was computed over the former emission type. It is dropped, the new one
    // is computed over the remaining 43 digits with the type already replaced, and the key is 44
    // long again.
    chave.chop(1);
    chave += QString::number(plat::edoc::accessKeyCheckDigit(chave));
    // The block commits by itself, so the changed key stays stored even if the send fails
    // afterwards.
    executarBlocoCTe({QStringLiteral("begin"), QStringLiteral("  update KALVO_fis.cte set chave_acesso = :chave where id_cte = :id_cte;"),
                      QStringLiteral("  commit;"), QStringLiteral("end;")},
                     [&](plat::db::Query& b) {
                         b.param(QStringLiteral("chave")).setAsString(chave);
                         b.param(QStringLiteral("id_cte")).setAsFloat(cte.id_cte);
                     },
                     u("Problemas ao setar a forma de Emissão do CTe! "));
}

bool TF_eDoc_Nativo::validarTagsCTe(const QString& chaveAcesso, double idCte)
{
    return U_eDoc_TX2CTe::TTX2CTe(contextoTX2CTe()).validarTagsCTe(chaveAcesso, idCte);
}

// ---- send ----

bool TF_eDoc_Nativo::validarSelecaoCTe(const QString& operacao)
{
    // The operation letter is "E" for a send and "R" for a resolve; the current emission form goes
    // along with it.
    return validarSelecaoEnvioCTe(operacao, formaEmissaoCTe(), true);
}

void TF_eDoc_Nativo::enviarCTeFacade(plat::db::DataSet& selecao)
{
    if (!validarSelecaoCTe(QStringLiteral("E"))) return;
    try {
        RichProgresso->clear();
        TRetornoManager retorno;
        enviarLoteCTe(selecao, retorno);
        exibirLog(QString(), clBlack);
        // Optional hook, called only if the batch returned normally. An error in handling one
        // reply is logged inside the batch and does not stop it, so the hook can run after a batch
        // in which some CT-e failed.
        if (averbacaoAposEnvioCTe) averbacaoAposEnvioCTe(selecao);
    } catch (const plat::SilentAbort&) {
        marcarCTeSelecionados(selecao);
    } catch (const std::exception& e) {
        marcarCTeSelecionados(selecao);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::enviarLoteCTe(plat::db::DataSet& selecao, TRetornoManager& retorno)
{
    try {
        // The CT-e in the order of the rows of the visible grid (groups expanded). A row is found
        // in the selection by its CT-e id, not by the number it shows: two CT-e of one number in
        // two series are each sent once.
        grid::DataGrid& grade = PageControl1->activePage() == TabSheetViagem ? *cxGridDBTViagem : *cxGridDBTCTeAvulso;
        // The ids are gathered before the first send, so moving or refreshing the grid's data
        // during the loop cannot change the order. A closed or empty grid leaves the list empty
        // and nothing is sent.
        std::vector<double> ordem;
        if (plat::db::DataSet* ds = grade.dataSet(); ds && ds->active() && !ds->isEmpty()) {
            const int id = ds->field(QStringLiteral("ID_CTE")).index();
            for (int linha : linhasExibidas(grade)) ordem.push_back(ds->valueAt(linha, id).toString().toDouble());
        }
        plat::edoc::CTeComponent& componente = spdCTe();
        for (double idLinha : ordem) {
            // The grid also shows rows that were not selected. With rows 12, 10, 11 and only 10
            // and 11 selected, 12 is skipped and 10 goes before 11. The locate also puts the
            // selection on the row whose key and number are read below.
            if (!selecao.locate(QStringLiteral("ID_CTE"), plat::Variant(idLinha))) continue;
            TCTe cte;
            cte.id_cte = static_cast<int>(idLinha);
            cte.chave_acesso = campos::textoOuVazio(selecao, "CHAVE_ACESSO");
            const QString numero = campos::textoOuVazio(selecao, "NUMERO_DOCUMENTO");
            QStringList texto{QStringLiteral("Formato=tx2")};
            // A CT-e whose tags are wrong is not touched: its red lines say why, and the send ends.
            if (!validarTagsCTe(cte.chave_acesso, cte.id_cte))
                erro(u("CTe ") + numero + u(" não enviado: corrija as informações indicadas acima."));
            // The order matters: the emission form corrects the stored key before the text is
            // built, and processing is recorded before anything is sent. If the connection breaks
            // before a reply arrives, the CT-e is still marked as in processing and the resolve
            // can consult it.
            setarFormaEmissaoCTe(cte);
            setarSituacaoCTeProcessamento(cte.id_cte);
            montarTX2CTe(cte);
            texto << cte.CTe;
            exibirLog(u("CTe ") + numero + u(" enviado a SEFAZ."), clBlack);
            exibirLog(u("CTe ") + numero + u(" aguardando retorno da SEFAZ"), clBlack);
            // The text is converted to XML, signed, and only then sent. An exception in these
            // steps or in the check of the raw reply is outside the inner try, so it ends the
            // batch and the remaining rows are not sent.
            const QString xml = componente.gerarXMLporTX2(texto.join(QStringLiteral("\r\n")));
            const QString resposta = componente.enviarCTSincrono(componente.assinarCT(xml));
            validaException(resposta);
            // The row's key as the text carries it (it follows the emission mode).
            const QString chaveLinha = cte.chave_acesso;
            TRetornoManager lido = ctd::lerRetornoRecibo(resposta);
            // A reply without a key is taken as belonging to this row, so it passes the comparison
            // below. A reply with another key stores no XML from the file.
            if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chaveLinha;
            TRetornoManager resultado;
            try {
                // The authorised XML only for the CT-e of this row.
                if (lido.chaveAcesso == chaveLinha) {
                    const QStringList arquivo = linhasDoArquivo(
                        componente.xmlFilePathIn(componente.diretorioXmlTomadorServico(), lido.chaveAcesso, QStringLiteral("-cte.xml")));
                    // If no lines were read, the stored XML is not touched and the reply keeps the
                    // XML it came with.
                    if (!arquivo.isEmpty()) {
                        gravarXmlCTe(arquivo, cte.id_cte);
                        lido.XML = arquivo;
                    }
                }
                completarRetornoEDoc(cte.id_cte, lido, resultado, formaEmissaoCTe().descricao);
                // With false, a result of "D" changes nothing, and the CT-e stays in the
                // processing state set before the send.
                aplicarSituacaoCTe(resultado, false);
                exibirResultadoCTe(resultado);
                exibirLog(QString(), clBlack);
            } catch (const plat::SilentAbort&) {
                throw;
            } catch (const std::exception& e) {
                // The emission form is set once more after a failure. An error in this second
                // attempt is swallowed so that the first one is the one logged, and the loop goes
                // on with the next row.
                try {
                    setarFormaEmissaoCTe(cte);
                } catch (const std::exception&) {
                }
                exibirLog(textoDe(e), clRed);
            }
            // After the loop the caller's variable holds the result of the last row handled, not a
            // summary of the batch.
            retorno = resultado;
        }
        // The e-mails of the sent CT-e (no selection check after a send).
        if (emailsAposEnvioCTe) emailsAposEnvioCTe(*selecionarCTe());
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

// Maps the situation letter to the method that records it; any letter not listed leaves the CT-e
// as it was. The flag decides about "D" alone: the send passes false and the resolve passes true.
void TF_eDoc_Nativo::aplicarSituacaoCTe(const TRetornoManager& r, bool aplicarDigitacao)
{
    const QString s = r.situacao;
    if (s == u"A") {
        setarSituacaoCTeAutorizado(r);
    } else if (s == u"G") {
        setarSituacaoCTeDenegado(r.id_documento);
    } else if (s == u"C") {
        setarSituacaoCTeCancelado(r.chaveAcesso, QStringLiteral("R"), r.dataCancelamento, r.XML, r.id_documento);
    } else if (s == u"P") {
        setarSituacaoCTeProcessamento(r.id_documento);
    } else if (s == u"D" && aplicarDigitacao) {
        setarSituacaoCTeDigitacao(r.id_documento);
    }
}

void TF_eDoc_Nativo::gravarXmlCTe(const QStringList& xml, double id_cte)
{
    const QString texto = xml.join(QStringLiteral("\n"));
    // Blank text never overwrites an XML already stored.
    if (texto.trimmed().isEmpty()) return;
    executarBlocoCTe({QStringLiteral("UPDATE KALVO_FIS.CTE SET ARQUIVO_CTE = :xml WHERE ID_CTE = :id_cte")},
                     [&](plat::db::Query& q) {
                         q.param(QStringLiteral("xml")).setAsMemo(texto);
                         q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
                     },
                     u("Problemas ao setar o XML no CTe!"));
}


// ---- resolve ----

void TF_eDoc_Nativo::resolverCTeFacade(plat::db::DataSet& selecao)
{
    RichProgresso->clear();
    // Code 1 is also what an unrecognised combo text gives, so only the five named contingency
    // modes are turned away here.
    if (formaEmissaoCTe().codigo != 1) {
        messageDlg(u("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), MsgType::Warning);
        return;
    }
    if (!validarSelecaoCTe(QStringLiteral("R"))) return;
    try {
        // Goes through the selection in its own order, not the grid's. resolverCTe logs ordinary
        // errors itself, so one failing CT-e does not keep the next from being consulted; a silent
        // abort does end the loop.
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            TRetornoManager r;
            resolverCTe(selecao.field(QStringLiteral("ID_CTE")).asInteger(), campos::textoOuVazio(selecao, "CHAVE_ACESSO"), r);
            exibirLog(QString(), clBlack);
        }
        if (averbacaoAposEnvioCTe) averbacaoAposEnvioCTe(selecao);
    } catch (const plat::SilentAbort&) {
        marcarCTeSelecionados(selecao);
    } catch (const std::exception& e) {
        marcarCTeSelecionados(selecao);
        exibirLog(textoDe(e), clRed);
    }
}

// Consults, completes the description, records and shows the result. The output is assigned only
// at the end, so after a logged error the caller's value is unchanged.
void TF_eDoc_Nativo::resolverCTe(int id_cte, const QString& chave, TRetornoManager& retorno)
{
    try {
        exibirLog(u("Consultando CTe ..."), clBlack);
        TRetornoManager r = consultarCTe(chave, id_cte);
        if (r.situacao == u"P") {
            // Still in processing at the tax authority: the consulted result, already complete,
            // is recorded as it is (the CT-e stays in P).
            exibirLog(u("Setando parâmetros ..."), clBlack);
            exibirLog(u("Resolvendo CTe..."), clBlack);
        } else if (r.descricaoRetorno.isEmpty()) {
            // Used only when the reply brought no description; a text from the tax authority is
            // kept.
            r.descricaoRetorno = u("CTe Resolvido, faça as correções e transmita novamente");
        }
        exibirLog(u("Processando retorno..."), clBlack);
        // With true a "D" is recorded, which puts the CT-e back into typing so it can be corrected
        // and sent again.
        aplicarSituacaoCTe(r, true);
        exibirResultadoCTe(r);
        retorno = r;
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

TRetornoManager TF_eDoc_Nativo::consultarCTe(const QString& chave, double id_cte)
{
    return lerConsultaCTe(spdCTe().consultarCT(chave), chave, id_cte);
}

// Makes a consult reply complete before the mapping: a missing key is replaced by the one asked
// for, and missing XML by the raw reply cut into lines. normalizarRetornoEDoc joins those lines
// with the same separator, so the full reply text comes out unchanged.
TRetornoManager TF_eDoc_Nativo::lerConsultaCTe(const QString& resposta, const QString& chave, double id_cte)
{
    TRetornoManager lido = lerRetornoConsultaOuTags(resposta, QStringLiteral("chCTe"));
    if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chave;
    if (lido.XML.isEmpty()) lido.XML = resposta.split(u'\n');
    TRetornoManager r;
    normalizarRetornoEDoc(lido, r, id_cte);
    return r;
}

// ---- service status ----

void TF_eDoc_Nativo::atualizarStatusFacade()
{
    if (!pais5860PelaConfiguracao()) return;
    try {
        // The tabs are tested in turn, and whatever is not MDF-e, CT-e or NFS-e consults the NF-e
        // status.
        if (abaMDFeAtiva()) atualizarStatusMDFe();
        else if (abaCTeAtiva()) atualizarStatusCTe();
        else if (abaNFSeAtiva()) consultarStatusNFSe();
        else consultarStatusNFeComponente();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::atualizarStatusCTe() { atualizarStatusComponente(spdCTe(), &TF_eDoc_Nativo::consultarStatusCTeComponente); }

// Shared frame for a status consult: the component supplies the certificate's expiry date, and the
// member pointer is the consult to run on this form.
void TF_eDoc_Nativo::atualizarStatusComponente(plat::edoc::Component& componente, void (TF_eDoc_Nativo::*consultar)())
{
    // The button doubles as the lock. It is disabled before the consult starts, so a further call
    // returns here while it is disabled.
    if (!btnAtualizaStatus->isEnabled()) return;
    try {
        btnAtualizaStatus->setEnabled(false);
        exibirLog(u("Consultando Status do Serviço..."), clBlack);
        (this->*consultar)();
        // With an expired certificate the button stays disabled.
        if (U_KALVO::DataHoraServidor().toQt() <= componente.vencimentoCertificado()) {
            // Reached when the server's clock, not the workstation's, is at or before the
            // certificate's expiry. The interval is 180000 ms, or 3 minutes, and is set before the
            // timer is started.
            TimerAtualizaStatus->setInterval(180000);
            TimerAtualizaStatus->setEnabled(true);
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

} // namespace U_eDoc_Nativo
