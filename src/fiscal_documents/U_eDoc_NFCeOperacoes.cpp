// The other operations of a point of sale on its retail coupons: through the e-document manager
// server the service status, the consult, the cancellation (database and Manager in one
// transaction), the reprint and the preview, the e-mail, the contingency reasons, the recovery
// of the authorized XML, the voiding of a number range and the Manager's NFC-e mode; the
// emission mode of the company's points of sale with its log and the server date; and the send,
// resend and cancellation of CF-e coupons through the point of sale's SAT.
#include "fiscal_documents/U_eDoc.h"

#include <exception>
#include <stdexcept>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/SAT.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe_SQL.h"
#include "frame/Rotinas.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using Rotinas::CodificaURL;
using U_ControleTipoDocumento::TTipoEnvioNFCe;

namespace {

const QString kLinha = QStringLiteral("----------------------------------------");

[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString mensagem(const std::exception& e) { return QString::fromUtf8(e.what()); }

bool nfce(TTipoEnvioNFCe t) { return t == TTipoEnvioNFCe::teNFCE; }
QString pedido(TTipoEnvioNFCe t, const char* operacao)
{
    return QStringLiteral("/ManagerAPIWeb/") + (nfce(t) ? QStringLiteral("nfce/") : QStringLiteral("nfe/")) + QLatin1String(operacao);
}
QString numero(double v) { return QString::number(v, 'f', 0); }
// The application's date and time, as the point-of-sale routines read it.
QString dataHora(plat::DateTime d) { return d.toQt().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

// Protocol, status code and description (the rest) of a reply split at the delimiter.
void tresCampos(const QString& retorno, const QString& delimitador, QString& primeiro, QString& segundo, QString& resto)
{
    const QStringList partes = delimitador.isEmpty() ? QStringList{retorno} : retorno.split(delimitador);
    primeiro = partes.value(0);
    segundo = partes.value(1);
    resto = partes.size() > 2 ? partes.mid(2).join(delimitador) : QString();
}

} // namespace

// ---------------------------------------------------------------- service status and consult

TStatusNFCe TF_eDoc::ConsultarStatusNFCe(RichLog* mmFita) { return managerNFCe_->ConsultarStatusNFCe(mmFita); }

TStatusNFCe TF_eDoc::ConsultarStatusNFe(RichLog* mmFita) { return managerNFCe_->ConsultarStatusNFe(mmFita); }

TRetornoManager TF_eDoc::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    exigirParametrosNFCe();
    RegistrarLogNFCe(kLinha, mmFita, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("Consultando NFCe..."), mmFita, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("   Aguardando retorno da SEFAZ..."), mmFita, id_Cupom);
    TRetornoManager r;
    consultarNFCePorChave(chave_Acesso, TipoEnvio, r, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("   ") + r.descricaoRetorno, mmFita, id_Cupom);
    RegistrarLogNFCe(u("Término da Consulta."), mmFita, id_Cupom);
    RegistrarLogNFCe(kLinha, mmFita, id_Cupom);
    return r;
}

// ---------------------------------------------------------------- cancellation

bool TF_eDoc::verificarFechamentoCaixa(double id_Cupom)
{
    plat::db::Query q(conexaoNFCe());
    q.sql.assign({QStringLiteral("SELECT COUNT(1) FECHAMENTO"), QStringLiteral("  FROM KALVO_PDV.FECHAMENTO F, KALVO_PDV.CUPOM C"),
                  QStringLiteral(" WHERE DATA_FECHAMENTO >= C.CRIACAO_DATA"),
                  QStringLiteral("   AND F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV"), QStringLiteral("   AND C.ID_CUPOM = :ID_CUPOM")});
    q.param(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
    q.open();
    return !q.isEmpty() && q.field(0).asInteger() > 0;
}

void TF_eDoc::gravarProtocoloCancelamentoNFCe(const QString& protocolo, double id_Cupom)
{
    try {
        plat::db::Query q(conexaoNFCe());
        q.sql.setText(QStringLiteral(" BEGIN    UPDATE KALVO_PDV.CUPOM      SET KALVO_PDV.CUPOM.CANCELAMENTO_PROTOCOLO = :CANCELAMENTO_PROTOCOLO"
                                     "     WHERE KALVO_PDV.CUPOM.ID_CUPOM  = :P_ID_CUPOM;  COMMIT; END; "));
        q.param(QStringLiteral("CANCELAMENTO_PROTOCOLO")).setAsString(protocolo);
        q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(id_Cupom);
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: ") + mensagem(e));
    }
}

TRetornoManager TF_eDoc::cancelarManagerNFCe(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio)
{
    // The justification is encoded: any sign it holds stays inside its value.
    const QString retorno = manager_->postForm(
        pedido(TipoEnvio, "cancela"),
        {QStringLiteral("ChaveNota=") + CodificaURL(chave_Acesso) + QStringLiteral("&Justificativa=") + CodificaURL(Justificativa),
         QStringLiteral("CNPJ=") + CodificaURL(parametroNFCe("CNPJ")), QStringLiteral("Grupo=") + CodificaURL(parametroNFCe("EDOC_GRUPO"))});
    validaException(retorno);
    TRetornoManager r;
    tresCampos(retorno, manager_->delimitador, r.protocoloCancelamento, r.codigoRetorno, r.descricaoRetorno);
    return r;
}

void TF_eDoc::cancelarCupomConfirmado(double id_Cupom, const QString& documento, const QString& aviso,
                                      const QString& Justificativa, const QString& UserName, RichLog* mmFita,
                                      const std::function<std::optional<QString>(const QString& chave)>& confirmar)
{
    if (!mmFita) erro(u("Atenção! O cancelamento do cupom precisa do registro da operação (mmFita)."));
    RegistrarLogNFCe(kLinha, mmFita, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("Cancelando ") + documento + QStringLiteral("..."), mmFita, id_Cupom);

    plat::db::Query Q_Cancelamento_NFCe(conexaoNFCe());
    Q_Cancelamento_NFCe.sql.setText(QStringLiteral("SELECT CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM, DATA_EMISSAO,"
                                                   " CHAVE_ACESSO, ID_CUPOM FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"));
    Q_Cancelamento_NFCe.param(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
    Q_Cancelamento_NFCe.open();
    auto campo = [&](const char* nome) {
        if (Q_Cancelamento_NFCe.isEmpty()) return QString();
        const plat::db::Field& f = Q_Cancelamento_NFCe.field(QLatin1String(nome));
        return f.isNull() ? QString() : f.asString();
    };
    if (campo("SITUACAO") != u"A") {
        messageDlg(aviso, MsgType::Warning);
    } else {
        plat::db::Database* db = conexaoNFCe();
        if (!db->inTransaction()) db->startTransaction();
        try {
            if (verificarFechamentoCaixa(id_Cupom)) erro(u("Fechamento de caixa já realizado."));
            cancelarCupomBanco(dataHora(fDataServidor()), Justificativa, UserName, id_Cupom);
            const std::optional<QString> recusa = confirmar(campo("CHAVE_ACESSO"));
            if (!recusa) {
                linhaNFCe(mmFita, QStringLiteral("   Evento Registrado e Vinculado a ") + documento + u'!', id_Cupom, Qt::darkGreen, true);
                if (db->inTransaction()) db->commit();
            } else {
                linhaNFCe(mmFita, QStringLiteral("   ") + *recusa, id_Cupom, Qt::red, true);
                if (db->inTransaction()) db->rollback();
            }
        } catch (const std::exception& e) {
            const QString msg = dynamic_cast<const plat::SilentAbort*>(&e) ? QString() : mensagem(e);
            if (!msg.isEmpty()) messageDlg(u("Ocorreu um erro durante o cancelamento do Cupom! ") + msg, MsgType::Error);
            if (db->inTransaction()) db->rollback();
            if (!msg.isEmpty()) linhaNFCe(mmFita, QStringLiteral("   ") + msg, id_Cupom, Qt::red, true);
            plat::abortSilently();
        }
    }
    linhaNFCe(mmFita, kLinha, id_Cupom, Qt::black, false);
}

void TF_eDoc::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                           const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    exigirParametrosNFCe();
    cancelarCupomConfirmado(
        id_Cupom, nfce(TipoEnvio) ? QStringLiteral("NFCe") : QStringLiteral("NFe"),
        u("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação \"Autorizada\"!"),
        Justificativa, UserName, mmFita, [&](const QString& chaveCupom) -> std::optional<QString> {
            const TRetornoManager cancelamento = cancelarManagerNFCe(chaveCupom, Justificativa, TipoEnvio);
            TRetornoManager consulta;
            if (TipoEnvio == TTipoEnvioNFCe::teNFCE || TipoEnvio == TTipoEnvioNFCe::TeNFE)
                consultarNFCePorChave(chave_Acesso, TipoEnvio, consulta, id_Cupom);
            if (consulta.situacao != u"C") return cancelamento.descricaoRetorno;
            gravarProtocoloCancelamentoNFCe(consulta.protocoloCancelamento, id_Cupom);
            return std::nullopt;
        });
}

// ---------------------------------------------------------------- print, e-mail, reasons, XML

void TF_eDoc::ImprimirNFCe(const QString& chave_acesso, RichLog* mmFita)
{
    (void)mmFita;
    ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, TTipoEnvioNFCe::teNFCE, QStringLiteral("R"));
}

void TF_eDoc::PreviewNFCe(const QString& chave_acesso, RichLog* mmFita)
{
    RegistrarLogNFCe(kLinha, mmFita, 0);
    RegistrarLogNFCe(QStringLiteral("  Gerando PDF..."), mmFita, 0);
    // The NF-e form of the print stores key + ".pdf" in the temporary folder and opens it with
    // the desktop's program.
    ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, TTipoEnvioNFCe::TeNFE, QStringLiteral("I"));
    RegistrarLogNFCe(kLinha, mmFita, 0);
}

void TF_eDoc::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, RichLog* mmFita,
                              TTipoEnvioNFCe TipoEnvio)
{
    if (Emails.trimmed().isEmpty()) return;
    exigirParametrosNFCe();
    RegistrarLogNFCe(kLinha, mmFita, idCupom);
    RegistrarLogNFCe(QStringLiteral("Enviando e-mail..."), mmFita, idCupom);
    QString retorno;
    std::exception_ptr falhou;
    try {
        retorno = manager_->postForm(pedido(TipoEnvio, "email"),
                                     {CodificaURL(QStringLiteral("EmailDestinatario=") + Emails + QStringLiteral("\r\nChaveNota=")
                                                  + Chave_Acesso)});
    } catch (const std::exception&) {
        falhou = std::current_exception();
    }
    RegistrarLogNFCe(QStringLiteral("   ") + retorno, mmFita, idCupom);
    RegistrarLogNFCe(QStringLiteral("   E-mail enviado para: ") + Emails, mmFita, idCupom);
    RegistrarLogNFCe(kLinha, mmFita, idCupom);
    if (falhou) std::rethrow_exception(falhou);
    validaException(retorno);
}

void TF_eDoc::CarregarMotivosContingenciaNFCe(QComboBox* Combo)
{
    if (!Combo) return;
    for (const QString& motivo : parametroNFCe("EDOC_MOTIVOS_CONTINGENCIA").split(u';'))
        if (!motivo.trimmed().isEmpty()) Combo->addItem(motivo.trimmed());
    Combo->setCurrentIndex(-1);
}

void TF_eDoc::RecuperarXMLNFCe(const QString& chave_acesso, RichLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio)
{
    // "Não existe chave gerada para recuperar o xml.": nothing to ask the Manager for.
    if (chave_acesso.trimmed().isEmpty()) return;
    exigirParametrosNFCe();
    RegistrarLogNFCe(kLinha, mmFita, id_Cupom);
    RegistrarLogNFCe(QStringLiteral("Recuperando o xml..."), mmFita, id_Cupom);
    const QString visao = nfce(TipoEnvio) ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
    const QString retorno = manager_->get(pedido(TipoEnvio, "consulta") + QStringLiteral("?&Campos=xmldestinatario&Visao=") + visao
                                          + QStringLiteral("&Filtro=chave=") + CodificaURL(chave_acesso.trimmed())
                                          + QStringLiteral("+and+situacao=AUTORIZADA&Limite=100&Inicio=0&Ordem=handle desc"));
    validaException(retorno);
    const QString xml = semCDATANFCe(retorno);
    if (!xml.trimmed().isEmpty()) {
        const QString arquivo = plat::files::pathInFolder(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(),
                                                          chave_acesso.trimmed() + QStringLiteral(".xml"));
        // Written in the character set the XML declares (UTF-8), so that it stays readable.
        plat::files::writeBlobToFile(xml.toUtf8(), arquivo);
        RegistrarLogNFCe(QStringLiteral("   Arquivo xml gerado em: ") + arquivo, mmFita, id_Cupom);
        if (messageDlg(u("Deseja visualizar o arquivo XML referente ao cupom nº ") + numero(id_Cupom) + u'?', MsgType::Confirmation,
                       Btn::YesNo)
            == Result::Yes)
            plat::files::openWithDesktop(arquivo);
    } else {
        RegistrarLogNFCe(u("  Não foi possível recuperar o xml."), mmFita, id_Cupom);
    }
    RegistrarLogNFCe(kLinha, mmFita, id_Cupom);
}

// ---------------------------------------------------------------- voiding and the Manager's mode

TRetornoManager TF_eDoc::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                        bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio)
{
    exigirParametrosNFCe();
    const QString ano = QString::number(ServerDate().toQt().date().year() % 100).rightJustified(2, u'0');
    const QString retorno = manager_->postForm(
        pedido(TipoEnvio, "inutiliza"),
        {QStringLiteral("Ano=") + ano, QStringLiteral("Serie=") + CodificaURL(Serie), QStringLiteral("NFIni=") + CodificaURL(NotaIni),
         QStringLiteral("NFFin=") + CodificaURL(NotaFin), QStringLiteral("CNPJ=") + CodificaURL(parametroNFCe("CNPJ")),
         QStringLiteral("Justificativa=") + CodificaURL(motivo)});
    TRetornoManager r;
    tresCampos(retorno, manager_->delimitador, r.protocolo, r.codigoRetorno, r.descricaoRetorno);
    r.retorno_completo = retorno;
    // The voided range's own code 102 is raised too: point-of-sale callers read the message.
    if (MostrarExcecao
        && (retorno.contains(QLatin1String("EXCEPTION")) || retorno.contains(QLatin1String("REJEICAO"), Qt::CaseInsensitive)
            || retorno.contains(u("Rejeição"), Qt::CaseInsensitive) || retorno.contains(QLatin1String("|102|"))))
        erro(r.descricaoRetorno);
    return r;
}

bool TF_eDoc::verificarManagerAtivoNFCe() { return managerNFCe_->verificarManagerAtivoNFCe(); }

QString TF_eDoc::ConsultaFormaEmissaoNFCE() { return managerNFCe_->ConsultaFormaEmissaoNFCE(); }

QString TF_eDoc::ConsultaFormaEmissaoNFE() { return managerNFCe_->ConsultaFormaEmissaoNFE(); }

void TF_eDoc::SetarModoManagerNFCe(const QString& modo) { managerNFCe_->SetarModoManagerNFCe(modo); }

// ---------------------------------------------------------------- points of sale and server date

plat::db::Database* TF_eDoc::conexaoPorTipoNFCe(TTipoConexao tipoConexao) const
{
    return managerNFCe_->conexaoPorTipo(tipoConexao);
}

void TF_eDoc::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                       const QString& Motivo_Contingencia, plat::DateTime Data_Contingencia)
{
    managerNFCe_->AtualizarTipoEmissaoPDVs(TipoEmissao, TipoConexao, Codigo_Empresa, Motivo_Contingencia, Data_Contingencia);
}

void TF_eDoc::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                    const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                    TTipoConexao TipoConexao)
{
    managerNFCe_->InserirLogTipoEmissao(SequencialPDV, TipoEmissao, IdUsuario, CodigoEmpresa, Motivo, Usuario,
                                        ContingenciaForma, TipoConexao);
}

plat::DateTime TF_eDoc::ServerDate()
{
    plat::db::Query q(conexaoNFCe());
    q.sql.setText(QStringLiteral("SELECT SYSDATE Data FROM DUAL"));
    q.open();
    return q.field(QStringLiteral("Data")).asDateTime();
}

plat::DateTime TF_eDoc::fDataServidor()
{
    try {
        return ServerDate();
    } catch (const std::exception&) {
        erro(QStringLiteral("Erro ao buscar a Data Servidor"));
    }
}

// ---------------------------------------------------------------- CF-e SAT

std::unique_ptr<fiscal_dialogs::api::TSAT> TF_eDoc::criarSATCupom(double id_Cupom)
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    const auto* fabrica = reg::callable<fiscal_dialogs::api::TSATFactory>(QStringLiteral("TSAT"));
    if (!fabrica) erro(u("Atenção! O SAT não está disponível: ") + reg::unavailableText(QStringLiteral("TSAT")));
    std::unique_ptr<fiscal_dialogs::api::TSAT> sat = (*fabrica)(id_Cupom, nfce_.FtipoConexao, nfce_.conexaoPDV);
    if (!sat) erro(u("Atenção! O SAT não está disponível: ") + reg::unavailableText(QStringLiteral("TSAT")));
    return sat;
}

TRetornoManager TF_eDoc::EnviarCFeSAT(double id_Cupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                      TTipoEnvioNFCe TipoEnvio)
{
    const std::unique_ptr<fiscal_dialogs::api::TSAT> sat = criarSATCupom(id_Cupom);
    TNFCe cfe;
    cfe.id_NFCe = id_Cupom;
    cfe.TipoEnvio = TipoEnvio;
    linhaNFCe(mmFita, QString(), id_Cupom, Qt::black, false);
    RegistrarLogNFCe(kLinha, mmFita, id_Cupom);
    RegistrarLogNFCe(u("Início do Envio da CFe ao SAT"), mmFita, id_Cupom);
    RegistrarLogNFCe(QStringLiteral(" "), mmFita, id_Cupom);
    auto fim = [&] {
        linhaNFCe(mmFita, QStringLiteral(" "), id_Cupom, Qt::black, false);
        RegistrarLogNFCe(u("Término do Envio da CFe ao SAT"), mmFita, id_Cupom);
        RegistrarLogNFCe(kLinha, mmFita, id_Cupom);
    };
    TRetornoManager resultado;
    resultado.id_documento = id_Cupom;
    try {
        setarSituacaoNFCeProcessamento(id_Cupom);
        plat::db::Query cst(conexaoNFCe());
        cst.sql.setText(U_eDoc_TX2NFCe_SQL::sqlExisteCST900());
        cst.param(QStringLiteral("CUPOM")).setAsFloat(id_Cupom);
        cst.open();
        const int existeCST900 = !cst.isEmpty() && !cst.field(0).isNull() ? 1 : 0;
        try {
            RegistrarLogNFCe(QStringLiteral("   Enviando arquivo..."), mmFita, id_Cupom);
            plat::db::DataSet* parametros = nfce_.FtipoConexao == TTipoConexao::tcDBE
                                                ? static_cast<plat::db::DataSet*>(&nfce_.Q_Parametros_NFCe_DBE)
                                                : static_cast<plat::db::DataSet*>(&manager_->Q_Parametros);
            resultado = sat->enviarCFESat(existeCST900, cfe, parametros, mmFita);
            if (resultado.id_documento == 0) resultado.id_documento = id_Cupom;
            RegistrarLogNFCe(QStringLiteral("   Aguardando retorno do SAT..."), mmFita, id_Cupom);
            RegistrarLogNFCe(QStringLiteral("   Processando retorno do SAT..."), mmFita, id_Cupom);
            const QString& s = resultado.situacao;
            if (s == u"A")
                linhaNFCe(mmFita, QStringLiteral("   Autorizado o uso da CFe"), id_Cupom, Qt::darkGreen, true);
            else if (FormaEmissaoSelecionada.codigo == 1 || (s != u"R" && s != u"C"))
                linhaNFCe(mmFita, QStringLiteral("   ") + resultado.descricaoRetorno, id_Cupom, Qt::red, true);
            else
                linhaNFCe(mmFita, QStringLiteral("   ") + resultado.descricaoRetorno, id_Cupom, Qt::darkGreen, true);
            corFitaNFCe(Qt::black, false);
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            linhaNFCe(mmFita, QStringLiteral("   ") + mensagem(e), id_Cupom, Qt::red, true);
            resultado.descricaoRetorno = mensagem(e);
        }
    } catch (...) {
        fim();
        throw;
    }
    fim();
    return resultado;
}

bool TF_eDoc::ReenviarCFe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                          TTipoEnvioNFCe TipoEnvio)
{
    (void)UserName;
    (void)TipoEnvio;
    abrirCupomNFCe(idCupom);
    const plat::db::Field& campo = nfce_.Q_NFCe.field(QStringLiteral("SITUACAO"));
    const QString situacaoCupom = campo.isNull() ? QString() : campo.asString();
    TRetornoManager r;
    {
        const std::unique_ptr<fiscal_dialogs::api::TSAT> sat = criarSATCupom(idCupom);
        try {
            r = sat->ConsultarCFeSAT();
        } catch (const fiscal_dialogs::api::TRegistroNaoEncontrado&) {
            r = TRetornoManager();
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            erro(mensagem(e));
        }
    }
    if (r.situacao == u"A" || r.situacao == u"C") {
        RegistrarLogNFCe(u("Atualização realizada!"), mmFita, idCupom);
        RegistrarLogNFCe(r.descricaoRetorno, mmFita, idCupom);
        if (situacaoCupom != r.situacao) abrirCupomNFCe(idCupom);
        return true;
    }
    if (situacaoCupom == u"P") setarSituacaoNFCeDigitacao(idCupom);
    return EnviarCFeSAT(idCupom, mmFita, FormaEmissaoSelecionada, TTipoEnvioNFCe::TeCFE).situacao == u"A";
}

void TF_eDoc::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                          const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    (void)TipoEnvio;
    const std::unique_ptr<fiscal_dialogs::api::TSAT> sat = criarSATCupom(id_Cupom);
    cancelarCupomConfirmado(id_Cupom, QStringLiteral("CFe"), u("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"),
                            Justificativa, UserName, mmFita, [&](const QString&) -> std::optional<QString> {
                                // The SAT gets the fixed justification; the typed one stays in the database.
                                const TRetornoManager r = sat->CancelarCFESAT(chave_Acesso, QStringLiteral("Cancelamento da CFe."));
                                if (r.situacao == u"C") return std::nullopt;
                                return r.descricaoRetorno;
                            });
}

} // namespace U_eDoc
