#include "fiscal_documents/U_eDoc_ManagerNFCe.h"

#include <stdexcept>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"

namespace U_eDoc_ManagerNFCe {

using namespace plat::ui;
using plat::u;

namespace {

[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString textoDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

TManagerNFCe::TManagerNFCe(C_eDoc::TF_eDocBase& tela, U_ClienteManager::TClienteManager& manager, TEstadoNFCe& estado,
                           plat::db::Query& Q_Parametros, TEstiloNFCe estilo)
    : tela_(tela), manager_(manager), estado_(estado), Q_Parametros_(Q_Parametros), estilo_(std::move(estilo))
{
}

// ---------------------------------------------------------------- set-up

plat::db::Database* TManagerNFCe::conexao() const
{
    if (estado_.FtipoConexao == TTipoConexao::tcDBE && estado_.conexaoPDV) return estado_.conexaoPDV;
    return plat::db::Database::find(QStringLiteral("Data_Base"));
}

plat::db::Database* TManagerNFCe::conexaoPorTipo(TTipoConexao tipoConexao) const
{
    if (tipoConexao == TTipoConexao::tcDBE) {
        if (!estado_.conexaoPDV) falha(u("A conexão do PDV não foi informada."));
        return estado_.conexaoPDV;
    }
    return plat::db::Database::find(QStringLiteral("Data_Base"));
}

void TManagerNFCe::exigirParametros() const
{
    if (!estado_.configurado)
        falha(u("Atenção! Os parâmetros do Manager eDoc do PDV não foram configurados "
                "(setarParametrosEDocNFCe) ou a empresa não possui parâmetros."));
}

QString TManagerNFCe::parametro(const char* coluna) const
{
    const plat::db::DataSet& q = estado_.FtipoConexao == TTipoConexao::tcDBE
                                     ? static_cast<const plat::db::DataSet&>(estado_.Q_Parametros_NFCe_DBE)
                                     : static_cast<const plat::db::DataSet&>(Q_Parametros_);
    if (!q.active() || q.isEmpty()) return {};
    const plat::db::Field* f = q.findField(QLatin1String(coluna));
    return !f || f->isNull() ? QString() : f->asString();
}

void TManagerNFCe::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                           TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV)
{
    estado_.FtipoConexao = tipoConexao;
    if (tipoConexao == TTipoConexao::tcDBE && !conexaoPDV)
        falha(u("A conexão do PDV não foi informada."));
    estado_.conexaoPDV = tipoConexao == TTipoConexao::tcDBE ? conexaoPDV : nullptr;
    plat::db::Query* q = nullptr;
    if (tipoConexao == TTipoConexao::tcDBE) {
        q = &estado_.Q_Parametros_NFCe_DBE;
        q->close();
        q->setDatabase(conexaoPDV);
        q->sql.assign({
            QStringLiteral("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_SERIE_SCAN,"),
            QStringLiteral("       P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, P.VERSAO_XML_NFCE, P.VERSAO_XML,"),
            QStringLiteral("       P.IMPRESSORAS_EDOC, KALVO_PDV.SO_NUMERO(E.CGC) CNPJ, PV.SERIE_NFE,"),
            QStringLiteral("       PDV.NFCE_IMPRESSORA, PDV.FORMA_IMPRESSAO, PDV.SERIE_NOTA, PDV.CONTINGENCIA_FORMA,"),
            QStringLiteral("       CASE WHEN NVL(PDV.TIPO_EMISSAO_CONTINGENCIA, 0) = 0 THEN 9"),
            QStringLiteral("            ELSE PDV.TIPO_EMISSAO_CONTINGENCIA END TIPO_EMISSAO_CONTINGENCIA,"),
            u("       NVL(PDV.CONTINGENCIA_MOTIVO, 'Contingência OFFLINE configurada automaticamente pelo sistema')"),
            QStringLiteral("       CONTINGENCIA_MOTIVO"),
            QStringLiteral("  FROM KALVO_PDV.PARAMETROS P"),
            QStringLiteral("  JOIN KALVO_PDV.PDV PDV ON PDV.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral("                        AND (PDV.SEQUENCIAL_PDV = :SEQUENCIAL_PDV OR :SEQUENCIAL_PDV = 0)"),
            QStringLiteral("  LEFT JOIN KALVO_PDV.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral("  LEFT JOIN KALVO_PDV.PARAMETROS_VENDA PV ON PV.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
            QStringLiteral(" ORDER BY PDV.SEQUENCIAL_PDV")});
        q->param(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
        q->param(QStringLiteral("SEQUENCIAL_PDV")).setAsFloat(Sequencial_PDV);
        q->open();
    } else {
        q = &Q_Parametros_;
        q->close();
        q->param(QStringLiteral("codigo_empresa")).setAsInteger(empresa);
        q->open();
    }
    if (q->isEmpty()) return;
    auto valor = [&](const char* nome) {
        const plat::db::Field& f = q->field(QLatin1String(nome));
        return f.isNull() ? QString() : f.asString();
    };
    const std::pair<const char*, const char*> exigidos[] = {
        {"EDOC_HOST", "Atenção! Host não configurado!"},       {"EDOC_PORTA", "Atenção! Porta não configurada!"},
        {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},     {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
        {"EDOC_SENHA", "Atenção! Senha não configurada!"},     {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"},
    };
    for (const auto& [nome, mensagem] : exigidos)
        if (valor(nome).trimmed().isEmpty()) falha(u(mensagem));
    manager_.ServerURL = QStringLiteral("http://") + valor("EDOC_HOST") + u':' + valor("EDOC_PORTA");
    manager_.IdHTTP1.setCustomHeaders(QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + valor("CNPJ") + QStringLiteral("&grupo=")
                                       + valor("EDOC_GRUPO") + QStringLiteral("&usuario=") + valor("EDOC_USUARIO")
                                       + QStringLiteral("&senha=") + valor("EDOC_SENHA") + u';');
    manager_.delimitador = valor("EDOC_DELIMITADOR");
    estado_.fOrigemEnvioNota = Origem_Envio_log;
    estado_.configurado = true;
}

void TManagerNFCe::executar(const QString& sql, const QString& prefixoErro, double idCupom)
{
    try {
        plat::db::Query q(conexao());
        q.sql.setText(sql);
        q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
        q.execSql();
    } catch (const std::exception& e) {
        falha(prefixoErro + textoDe(e));
    }
}

void TManagerNFCe::setarSituacaoNaoTransmitida(double idCupom)
{
    executar(QStringLiteral("BEGIN UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'B' WHERE ID_CUPOM = :P_ID_CUPOM; COMMIT; END;"),
             u("Problemas ao setar a situação da NFCe para Não Transmitido") + estilo_.quebra, idCupom);
}

// ---------------------------------------------------------------- coupon tape

void TManagerNFCe::RegistrarLogNFCe(const QString& Ocorrencia, RichLog* mmFita, double idCupom)
{
    // A reply may quote a request: the Manager password never reaches the log.
    const QString ocorrencia = U_ClienteManager::mascararSenha(Ocorrencia);
    const bool gravar = ocorrencia == u"Gravar";
    const TOrigemEnvio_Log origem = estado_.fOrigemEnvioNota;
    if (origem == TOrigemEnvio_Log::oePDV || origem == TOrigemEnvio_Log::oeThreadEnvio || gravar) {
        QString conteudo = mmFita ? mmFita->toHtml() : QStringLiteral("   ");
        if (idCupom > 0) {
            try {
                plat::db::Query q(conexao());
                if (origem == TOrigemEnvio_Log::oeGerenciadoreDOC && gravar) {
                    q.sql.setText(QStringLiteral(" SELECT LOG_OPERACAO_VENDA    FROM KALVO_PDV.CUPOM      WHERE ID_CUPOM = :P_ID_CUPOM "));
                    q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
                    q.open();
                    const QString guardado = q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
                    q.close();
                    QTextEdit oculto;   // never shown
                    if (!guardado.isEmpty()) oculto.setHtml(guardado);
                    QTextCursor c(oculto.document());
                    c.movePosition(QTextCursor::End);
                    if (!guardado.isEmpty()) c.insertBlock();
                    c.insertFragment(mmFita ? QTextDocumentFragment::fromHtml(conteudo)
                                            : QTextDocumentFragment::fromPlainText(conteudo));
                    conteudo = oculto.toHtml();
                }
                if (mmFita) {
                    q.sql.setText(QStringLiteral(" UPDATE KALVO_PDV.CUPOM     SET LOG_OPERACAO_VENDA = :P_DESCRICAO_LOG   WHERE KALVO_PDV.CUPOM.ID_CUPOM = :P_ID_CUPOM "));
                    q.param(QStringLiteral("P_DESCRICAO_LOG")).setAsMemo(conteudo);
                } else {
                    q.sql.setText(QStringLiteral(" UPDATE KALVO_PDV.CUPOM     SET LOG_OPERACAO_ENVIO = :P_DESCRICAO_LOG   WHERE KALVO_PDV.CUPOM.ID_CUPOM = :P_ID_CUPOM "));
                    q.param(QStringLiteral("P_DESCRICAO_LOG")).setAsString(ocorrencia);
                }
                q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
                q.execSql();
            } catch (const std::exception& e) {
                falha(u("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") + textoDe(e));
            }
        }
    }
    if (mmFita && !gravar) {
        QTextCursor c(mmFita->document());
        c.movePosition(QTextCursor::End);
        if (!mmFita->document()->isEmpty()) c.insertBlock();
        QTextCharFormat f;
        f.setForeground(estado_.cor);
        f.setFontWeight(estado_.negrito ? QFont::Bold : QFont::Normal);
        c.insertText(QStringLiteral("   ") + ocorrencia, f);
    }
}

} // namespace U_eDoc_ManagerNFCe
