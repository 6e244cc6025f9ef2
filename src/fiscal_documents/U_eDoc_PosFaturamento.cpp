// The services around the NF-e send, resolve and cancellation of the Manager screen (the card
// checkout is the shared base's, C_eDoc_Cartao.cpp): the supplier-payment package
// (pre-authorization, billing, slip request, cancellation), the trip monitoring (XML send and
// cancel, the provider screen), the traceability export and the e-mail to the shipment's
// carrier. The services of other subsystems are reached by their global names; one missing
// from this installation is logged in red and handled as a failed call of its kind.
#include "fiscal_documents/U_eDoc.h"

#include <QRegularExpression>
#include "frame/GlobalRegistry.h"
#include "frame/U_KALVO.h"
#include "integrations/api/Integracoes.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Events.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;

namespace {

QString campo(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asString(); }
double numero(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asFloat(); }
int inteiro(plat::db::DataSet& ds, const char* nome)
{
    const plat::db::Field& f = ds.field(QString::fromLatin1(nome));
    return f.isNull() ? 0 : f.asInteger();
}
QString textoDe(const std::exception& e) { return plat::ui::errorText(e); }
QString traduzido(const std::exception& e) { return U_KALVO::TraduzMensagemErro(textoDe(e)); }
[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString inteiroTexto(double v) { return QString::number(v, 'f', 0); }

const QString kChave1 = QStringLiteral("(SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)");

std::unique_ptr<plat::db::Query> consulta(const QStringList& sql)
{
    auto q = std::make_unique<plat::db::Query>();
    q->sql.assign(sql);
    return q;
}

// The notes of the selection whose customer's credit is analysed by the supplier-payment
// service; with filtrarAutorizada 1 only those the service may bill now.
std::unique_ptr<plat::db::Query> supplierPayClientes(int filtrarAutorizada)
{
    auto q = consulta({
        QStringLiteral("SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NOTA_FISCAL DOCUMENTO, NF.NOTA_FISCAL"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C,"),
        QStringLiteral("       KALVO_VEN.TIPO_ANALISE_CREDITO TA"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + kChave1,
        QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
        QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2"),
        QStringLiteral("   AND TA.ID_TIPO_ANALISE_CREDITO = P.ID_TIPO_ANALISE_CREDITO"),
        QStringLiteral("   AND (:filtrarAutorizada = 0"),
        QStringLiteral("        OR (NF.SITUACAO = 'A' AND NVL(NF.FORMA_EMISSAO, 1) <> 5)"),
        QStringLiteral("        OR (NF.SITUACAO = 'A' AND NF.FORMA_EMISSAO = 5 AND NVL(TA.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0)"),
        QStringLiteral("        OR (NF.SITUACAO IN ('P', 'A') AND NF.FORMA_EMISSAO = 5 AND TA.SUPPLIER_ENVIO_NFE_FSDA = 1))"),
        QStringLiteral(" ORDER BY NF.NOTA_FISCAL")});
    q->param(QStringLiteral("filtrarAutorizada")).setAsInteger(filtrarAutorizada);
    q->open();
    return q;
}

void supplierPay(const char* rotina, double idNota)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("BEGIN KALVO_VEN.PKG_SUPPLIER_PAY.%1(:p_id_nota_fiscal); END;").arg(QLatin1String(rotina))});
    q.param(QStringLiteral("p_id_nota_fiscal")).setAsFloat(idNota);
    q.execSql();
}

// The count of a shipment's outgoing notes in a situation (a null situation counted as G).
QString contaNotas(const char* situacao, const char* alias)
{
    return QStringLiteral("(SELECT COUNT(*) FROM KALVO_MAT.NOTA_SAIDA N2 WHERE N2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"
                          " AND NVL(N2.SITUACAO, 'G') = '%1') %2")
        .arg(QLatin1String(situacao), QLatin1String(alias));
}

// A service of another subsystem by its global name; null (and the red line) when missing.
template <class F>
const F* servico(TF_eDoc& tela, const char* nome)
{
    const F* f = GlobalRegistry::callable<F>(QString::fromLatin1(nome));
    if (!f) tela.exibirLog(GlobalRegistry::unavailableText(QString::fromLatin1(nome)), clRed);
    return f;
}

template <class I>
std::unique_ptr<I> criar(TF_eDoc& tela)
{
    const auto* fabrica = GlobalRegistry::callable<typename I::Fabrica>(QString::fromLatin1(I::kNome));
    if (!fabrica) erro(GlobalRegistry::unavailableText(QString::fromLatin1(I::kNome)));
    std::unique_ptr<I> obj = (*fabrica)(&tela);
    if (!obj) erro(GlobalRegistry::unavailableText(QString::fromLatin1(I::kNome)));
    return obj;
}

// Every occurrence of the placeholder, in any case.
void substituir(QString& texto, const char* marcador, const QString& valor)
{
    texto.replace(QRegularExpression(QRegularExpression::escape(QString::fromLatin1(marcador)),
                                     QRegularExpression::CaseInsensitiveOption),
                  valor);
}

} // namespace

// ---- buttons ----

void TF_eDoc::ligarPosFaturamento()
{
    for (QWidget* b : {static_cast<QWidget*>(btnDesfazerFaturamento), static_cast<QWidget*>(BtnMonitoramento)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        b->setEnabled(true);
    }
    events(btnDesfazerFaturamento).onClick = [this](QWidget*) { btnDesfazerClick(); };
    events(BtnMonitoramento).onClick = [this](QWidget*) { BtnMonitoramentoClick(); };
}

// ---- the order around the send ----

void TF_eDoc::antesDoEnvioNFe()
{
    if (PageControl1->activePage() != TabSheetRomaneio) return;
    revalidarPreAutorizacoesSupplierPay();
    consultarPagamentosCartao();
}

void TF_eDoc::depoisDoEnvioNFe(plat::db::DataSet& selecao)
{
    if (PageControl1->activePage() == TabSheetRomaneio) {
        enviarFaturamentoSupplierPay();
        solicitarBoletosSupplierPay();
        capturarVendasCartao();
    }
    exibirLog(QString(), clBlack);
    processarBoletosFaturamento(*Q_NFeSelecionada);
    restaurarSelecaoNFe(selecao);
    if (utilizaSistemaMonitoramento) enviarXMLViagemMonitoramento();
    if (utilizaIntegracaoSafeTrace) enviarRomaneiosSafeTrace();
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO"),
                  QStringLiteral("  FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa")});
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresaPrincipal());
    q.open();
    const QString layout = q.isEmpty() ? QString() : campo(q, "LAYOUT_INTEGRACAO");
    if (!q.isEmpty() && inteiro(q, "UTILIZA_MONITORAMENTO_VIAGEM") == 1 && (layout == u"T" || layout == u"A"))
        integrarMonitoramentoViagem();
}

// ---- supplier payment ----

void TF_eDoc::revalidarPreAutorizacoesSupplierPay()
{
    try {
        auto q = supplierPayClientes(0);
        for (q->first(); !q->eof(); q->next()) {
            exibirLog(u("Supplier Pay - Validando Pré-Autorizações...") + campo(*q, "DOCUMENTO"), clBlack);
            supplierPay("REVALIDARPREAUTORIZACAO", numero(*q, "ID_NOTA_FISCAL"));
            exibirLog(QString(), clGreen);
            exibirLog(u("Supplier Pay - Pré-Autorizações - Ok"), clGreen);
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(traduzido(e));
    }
}

namespace {

// One step of the supplier-payment package for each note it may bill now; a failure is written
// in red (the billing also sets the note back to processing) and the next note follows.
void paraCadaNotaSupplierPay(TF_eDoc& tela, const char* progresso, const char* rotina, const char* ok, bool voltaProcessamento)
{
    auto q = supplierPayClientes(1);
    for (q->first(); !q->eof(); q->next()) {
        const double idNota = numero(*q, "ID_NOTA_FISCAL");
        try {
            tela.exibirLog(u(progresso) + campo(*q, "DOCUMENTO"), clBlack);
            supplierPay(rotina, idNota);
            tela.exibirLog(u(ok), clGreen);
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            if (voltaProcessamento) tela.setarNFeProcessamento(idNota);
            tela.exibirLog(traduzido(e), clRed);
        }
    }
}

} // namespace

void TF_eDoc::enviarFaturamentoSupplierPay()
{
    paraCadaNotaSupplierPay(*this, "Supplier Pay - Enviando Faturamento ...", "ENVIARFATURAMENTO", "Supplier Pay - Faturamento OK", true);
}

void TF_eDoc::solicitarBoletosSupplierPay()
{
    paraCadaNotaSupplierPay(*this, "Supplier Pay - Solicitando Boletos ...", "SOLICITARBOLETOS", "Supplier Pay - Boletos Ok", false);
}

void TF_eDoc::cancelarFaturamentoSupplierPay(double idNotaFiscal)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NF.ID_NOTA_FISCAL"),
                  QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C"),
                  QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal"),
                  QStringLiteral("   AND NF.DATA_CANCELAMENTO IS NOT NULL AND NF.SUPPLIER_PAY_DATA_CANCELADA IS NULL"),
                  QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
                  QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND P.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL"),
                  QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2")});
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal);
    q.open();
    if (q.isEmpty()) return;
    plat::db::Database* db = q.database();
    try {
        exibirLog(u("Supplier Pay - Solicitando Cancelamento ..."), clBlack);
        if (db && !db->inTransaction()) db->startTransaction();
        supplierPay("CANCELARFATURAMENTO", idNotaFiscal);
        if (db && db->inTransaction()) db->commit();
        q.close();
        exibirLog(u("Supplier Pay - Cancelamento Ok"), clGreen);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString texto = traduzido(e);
        // The state setter's own commit ends the open transaction.
        setarNFeProcessamento(idNotaFiscal);
        if (db && db->inTransaction()) db->rollback();
        erro(texto);
    }
}

// ---- trip monitoring ----

namespace {

// One row per shipment of the selection's notes (a transshipment by its master shipment).
std::unique_ptr<plat::db::Query> romaneiosMonitoramento()
{
    auto q = consulta({
        QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO,"),
        QStringLiteral("       NVL((SELECT MAX(TR.UTILIZA_SISTEMA_MONITORAMENTO) FROM KALVO_MAT.NOTA_SAIDA N2, KALVO_VEN.TRANSPORTADORA TR"),
        QStringLiteral("             WHERE N2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("               AND TR.SEQUENCIAL_TRANSPORTADORA = N2.SEQUENCIAL_TRANSPORTADORA), 0) UTILIZA_SISTEMA_MONITORAMENTO,"),
        QStringLiteral("       ") + contaNotas("G", "POSSUI_NOTA_PENDENTES") + QStringLiteral(","),
        QStringLiteral("       ") + contaNotas("I", "POSSUI_NOTA_APROVADAS") + QStringLiteral(","),
        QStringLiteral("       NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO, R.PROTOCOLO_ENVIO_MONI"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R"),
        QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO IN"),
        QStringLiteral("       (SELECT CASE WHEN NVL(RS.TRANSBORDO_CARGA, 0) = 1"),
        QStringLiteral("                    THEN NVL(RS.SEQUENCIAL_ROMANEIO_MESTRE, RS.SEQUENCIAL_ROMANEIO) ELSE RS.SEQUENCIAL_ROMANEIO END"),
        QStringLiteral("          FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.ROMANEIO RS"),
        QStringLiteral("         WHERE NS.ID_NOTA_FISCAL IN ") + kChave1,
        QStringLiteral("           AND RS.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO)"),
        QStringLiteral(" ORDER BY R.SEQUENCIAL_ROMANEIO")});
    q->open();
    return q;
}

} // namespace

void TF_eDoc::enviarXMLViagemMonitoramento()
{
    auto q = romaneiosMonitoramento();
    for (q->first(); !q->eof(); q->next()) {
        if (inteiro(*q, "UTILIZA_SISTEMA_MONITORAMENTO") != 1 || inteiro(*q, "POSSUI_NOTA_PENDENTES") > 0
            || campo(*q, "STATUS_MONITORAMENTO") != u"P")
            continue;
        const QString romaneio = inteiroTexto(numero(*q, "SEQUENCIAL_ROMANEIO"));
        try {
            exibirLog(QStringLiteral(" "), clBlack);
            exibirLog(u("Iniciando o envio do XML da Viagem... Romaneio: ") + romaneio, clBlack);
            const QString nome = QString::fromLatin1(trip_monitoring::api::kEnviarViagemMonitoramento);
            const auto* enviar = GlobalRegistry::callable<trip_monitoring::api::TEnviarViagemMonitoramento>(nome);
            if (!enviar) erro(GlobalRegistry::unavailableText(nome));
            QString xmlEnviado, xmlRetorno, mensagem;
            int codigo = -1;
            (*enviar)(xmlEnviado, xmlRetorno, codigo, mensagem, true, numero(*q, "SEQUENCIAL_ROMANEIO"), codigoEmpresaPrincipal());
            if (codigo <= 0) {
                exibirLog(u("Erro: ") + mensagem, clRed);
            } else {
                exibirLog(u("Envio do XML Concluído!"), clGreen);
                exibirLog(mensagem, clGreen);
            }
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(u("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") + romaneio + u(". Erro: ") + textoDe(e), clRed);
        }
    }
}

void TF_eDoc::cancelarXMLViagemMonitoramento()
{
    auto q = romaneiosMonitoramento();
    for (q->first(); !q->eof(); q->next()) {
        const QString status = campo(*q, "STATUS_MONITORAMENTO");
        if (inteiro(*q, "UTILIZA_SISTEMA_MONITORAMENTO") != 1 || inteiro(*q, "POSSUI_NOTA_PENDENTES") > 0
            || (status != u"A" && status != u"M") || inteiro(*q, "POSSUI_NOTA_APROVADAS") > 0)
            continue;
        const QString romaneio = inteiroTexto(numero(*q, "SEQUENCIAL_ROMANEIO"));
        try {
            exibirLog(QString(), clBlack);
            exibirLog(u("Iniciando o cancelamento da Integração da Viagem..."), clBlack);
            const QString nome = QString::fromLatin1(trip_monitoring::api::kCancelarViagemMonitoramento);
            const auto* cancelar = GlobalRegistry::callable<trip_monitoring::api::TCancelarViagemMonitoramento>(nome);
            if (!cancelar) erro(GlobalRegistry::unavailableText(nome));
            QString mensagem, xmlRetorno;
            int codigo = -1;
            (*cancelar)(inteiro(*q, "PROTOCOLO_ENVIO_MONI"), romaneio, QString(), mensagem, true, codigo, xmlRetorno,
                        codigoEmpresaPrincipal());
            if (codigo <= 0) {
                exibirLog(u("Erro: ") + mensagem, clRed);
            } else {
                exibirLog(u("Integração Viagem Cancelada! ") + mensagem, clGreen);
                exibirLog(mensagem, clGreen);
            }
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(u("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") + romaneio + u(". Erro: ") + textoDe(e), clRed);
        }
    }
}

void TF_eDoc::BtnMonitoramentoClick()
{
    if (!BtnMonitoramento->isEnabled()) return;
    if (messageDlg(u("Confirma o envio do XML Viagem para Monitoramento?"), MsgType::Confirmation, Btn::YesNo) == Result::Yes)
        enviarXMLViagemMonitoramento();
}

void TF_eDoc::integrarMonitoramentoViagem()
{
    auto q = consulta({
        QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO, NVL(PV.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM,"),
        QStringLiteral("       ") + contaNotas("G", "POSSUI_NOTA_PENDENTES") + QStringLiteral(","),
        QStringLiteral("       NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_VEN.PARAMETROS PV"),
        QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14)"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
        QStringLiteral("   AND PV.UTILIZA_MONITORAMENTO_VIAGEM = 1 AND PV.LAYOUT_INTEGRACAO IN ('T', 'A')"),
        QStringLiteral(" ORDER BY R.SEQUENCIAL_ROMANEIO")});
    q->open();
    if (q->isEmpty()) return;
    exibirLog(u("Iniciando Integração"), clBlack);
    for (q->first(); !q->eof(); q->next()) {
        // A status that is not "P" counts when it reads as the number 0; any other text (not a
        // number) is simply not a shipment to send, and the next one is tried.
        const QString status = campo(*q, "STATUS_MONITORAMENTO").trimmed();
        bool numerico = false;
        const int valor = status.toInt(&numerico);
        if (inteiro(*q, "UTILIZA_MONITORAMENTO_VIAGEM") != 1 || inteiro(*q, "POSSUI_NOTA_PENDENTES") > 0
            || !(status == u"P" || (numerico && valor == 0)))
            continue;
        const QString romaneio = inteiroTexto(numero(*q, "SEQUENCIAL_ROMANEIO"));
        try {
            exibirLog(QStringLiteral(" "), clBlack);
            auto tela = criar<trip_monitoring::api::ITF_IntegracaoMonitoramentoViagens>(*this);
            auto* t = tela.get();
            telasMonitoramento_.push_back(std::move(tela));
            t->vCodigoEmpresa = codigoEmpresaPrincipal();
            t->vSequencialRomaneio = numero(*q, "SEQUENCIAL_ROMANEIO");
            t->FormShow();
            t->btn_EnviaClick();
            const QString texto = t->memoRetorno();
            if (t->vViagemFaturada()) {
                exibirLog(u("Envio da Integração Concluída!"), clGreen);
                exibirLog(texto, clGreen);
            } else {
                exibirLog(u("Erro: ") + texto, clRed);
            }
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(u("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: ") + romaneio + u(". Erro: ")
                          + textoDe(e),
                      clRed);
        }
    }
}

// ---- traceability ----

void TF_eDoc::enviarRomaneiosSafeTrace()
{
    auto q = consulta({QStringLiteral("SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO"),
                       QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_FIN.CLIENTE C"),
                       QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN ") + kChave1,
                       QStringLiteral("   AND NS.SITUACAO = 'I'"),
                       QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE AND NVL(C.ATIVO_SAFE_TRACE, 0) = 1"),
                       QStringLiteral(" ORDER BY NS.SEQUENCIAL_ROMANEIO")});
    q->open();
    if (q->isEmpty()) return;
    const auto* integrar = servico<integrations::api::TIntegrarSafeTrace>(*this, integrations::api::kIntegrarSafeTrace);
    if (!integrar) return;
    for (q->first(); !q->eof(); q->next()) {
        const QString romaneio = inteiroTexto(numero(*q, "SEQUENCIAL_ROMANEIO"));
        try {
            exibirLog(QStringLiteral(" "), clBlack);
            exibirLog(u("Iniciando o envio do XML da Safe Trace... Romaneio: ") + romaneio, clBlack);
            QString texto;
            (*integrar)(texto, true, numero(*q, "SEQUENCIAL_ROMANEIO"), codigoEmpresaPrincipal());
            exibirLog(u("Envio do XML Concluído!"), clGreen);
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception&) {
            // The export stored the shipment's state and queued its own failure notification.
        }
    }
}

// ---- the carrier's e-mail ----

void TF_eDoc::EnviarEmailTransportadora(plat::db::DataSet& notas)
{
    U_KALVO::LimpaClausulaIn(15);
    double idUltima = 0;
    int empresaUltima = 0;
    for (notas.first(); !notas.eof(); notas.next()) {
        idUltima = numero(notas, "ID_NOTA_FISCAL");
        empresaUltima = inteiro(notas, "CODIGO_EMPRESA");
        if (campo(notas, "SITUACAO") == u"A") U_KALVO::InsereClausulaIn(15, plat::Variant(idUltima));
    }
    auto q = consulta({
        QStringLiteral("SELECT NS.SEQUENCIAL_ROMANEIO, TR.SEQUENCIAL_TRANSPORTADORA, TR.ID_AUTO_TEXTO, NS.SEQUENCIAL_PEDIDO, NS.NOTA_SAIDA,"),
        QStringLiteral("       NF.DATA_EMISSAO, NF.CHAVE_ACESSO, NF.PESO_BRUTO, NF.VALOR_TOTAL, R.PLACA_VEICULO, TR.RAZAO_SOCIAL"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF, KALVO_VEN.ROMANEIO R, KALVO_VEN.TRANSPORTADORA TR"),
        QStringLiteral(" WHERE NS.SEQUENCIAL_ROMANEIO IN (SELECT N2.SEQUENCIAL_ROMANEIO FROM KALVO_MAT.NOTA_SAIDA N2"),
        QStringLiteral("                                   WHERE N2.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 15))"),
        QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"),
        QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND TR.SEQUENCIAL_TRANSPORTADORA = NS.SEQUENCIAL_TRANSPORTADORA AND TR.ENVIAR_EMAIL_TRANSPORTADORA = 1"),
        QStringLiteral(" ORDER BY NS.SEQUENCIAL_ROMANEIO DESC, NS.NOTA_SAIDA")});
    q->open();
    if (q->isEmpty()) return;
    exibirLog(u("Enviando e-mail para Transportadora ..."), clBlack);

    auto texto = consulta({QStringLiteral("SELECT ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO FROM KALVO.AUTO_TEXTO WHERE ID_AUTO_TEXTO = :ID_AUTO_TEXTO")});
    auto emails = consulta({
        QStringLiteral("SELECT EE.EMAIL DESTINO, PV.MAIL_FATURAMENTO_SAIDA REMETENTE, EM.RAZAO_SOCIAL"),
        QStringLiteral("  FROM KALVO_VEN.TRANSPORTADORA TR, KALVO_VEN.ENTIDADE_EMAIL EE, KALVO_FIS.EMPRESA EM, KALVO_VEN.PARAMETROS PV"),
        QStringLiteral(" WHERE TR.SEQUENCIAL_TRANSPORTADORA = :sequencial_transportadora"),
        QStringLiteral("   AND EE.ID_ENTIDADE = TR.ID_ENTIDADE"),
        QStringLiteral("   AND EM.CODIGO_EMPRESA = :codigo_empresa"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA (+) = EM.CODIGO_EMPRESA"),
        QStringLiteral(" ORDER BY EE.ID_ENTIDADE_EMAIL")});

    const int n = q->recordCount();
    q->first();
    int linha = 0;
    while (linha < n) {
        // One group: the rows of one shipment, at most 10.
        const double romaneio = numero(*q, "SEQUENCIAL_ROMANEIO");
        const QString transportadora = inteiroTexto(numero(*q, "SEQUENCIAL_TRANSPORTADORA"));
        texto->close();
        texto->param(QStringLiteral("ID_AUTO_TEXTO")).setAsFloat(numero(*q, "ID_AUTO_TEXTO"));
        texto->open();
        emails->close();
        emails->param(QStringLiteral("sequencial_transportadora")).setAsFloat(numero(*q, "SEQUENCIAL_TRANSPORTADORA"));
        emails->param(QStringLiteral("codigo_empresa")).setAsInteger(empresaUltima);
        emails->open();
        QString assunto = texto->isEmpty() ? QString() : campo(*texto, "ASSUNTO");
        QString mensagem = texto->isEmpty() ? QString() : campo(*texto, "MENSAGEM");
        const QString empresaNome = emails->isEmpty() ? QString() : campo(*emails, "RAZAO_SOCIAL");
        for (QString* t : {&assunto, &mensagem}) {
            substituir(*t, "<placa_veiculo>", campo(*q, "PLACA_VEICULO"));
            substituir(*t, "<sequencial_romaneio>", inteiroTexto(romaneio));
            substituir(*t, "<razao_social_empresa>", empresaNome);
            substituir(*t, "<razao_social_transportadora>", campo(*q, "RAZAO_SOCIAL"));
        }
        QString lista;
        int noGrupo = 0;
        const QString fim = QStringLiteral("\r\n");
        while (linha < n && numero(*q, "SEQUENCIAL_ROMANEIO") == romaneio && noGrupo < 10) {
            lista += u("     Pedido: ") + inteiroTexto(numero(*q, "SEQUENCIAL_PEDIDO")) + fim;
            lista += u("     Nota: ") + inteiroTexto(numero(*q, "NOTA_SAIDA")) + fim;
            lista += u("     Data: ") + q->field(QStringLiteral("DATA_EMISSAO")).asDateTime().toQDate().toString(QStringLiteral("dd/MM/yyyy")) + fim;
            lista += u("     Chave de Acesso: ") + campo(*q, "CHAVE_ACESSO") + fim;
            lista += u("     Peso Bruto: ") + plat::floatToStr(numero(*q, "PESO_BRUTO")) + u(" Kg ") + fim;
            lista += u("     Valor Total: R$ ") + plat::formatFloat(QStringLiteral("#,##0.00"), numero(*q, "VALOR_TOTAL")) + fim;
            lista += fim;
            ++noGrupo;
            ++linha;
            q->next();
        }
        if (noGrupo == 10 && linha < n && numero(*q, "SEQUENCIAL_ROMANEIO") == romaneio) lista += u("CONTINUE...");
        substituir(mensagem, "<lista_dados_notas>", lista);

        if (texto->isEmpty()) {
            exibirLog(u("Texto de E-mail da Transportadora (") + transportadora + u(") não configurado!"), clBlack);
        } else if (emails->isEmpty()) {
            exibirLog(u("Nenhum e-mail da Transportadora (") + transportadora + u(") configurado!"), clBlack);
        } else {
            bool algum = false;
            for (emails->first(); !emails->eof(); emails->next()) {
                const double id = U_KALVO::ProximoSequencial(QStringLiteral("KALVO.SQ_NOTIFICACAO"));
                try {
                    plat::db::Query ins;
                    ins.sql.assign({
                        QStringLiteral("BEGIN"),
                        QStringLiteral("  INSERT INTO KALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO,"),
                        QStringLiteral("         TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)"),
                        QStringLiteral("  VALUES (:id_notificacao, :id_processo_notificacao, TRUNC(SYSDATE), TRIM(USER), :tipo, :remetente,"),
                        QStringLiteral("         :destinatario, :assunto, :mensagem, 0, :tabela, :chave, :codigo_empresa);"),
                        QStringLiteral("  COMMIT;"),
                        QStringLiteral("END;")});
                    ins.param(QStringLiteral("id_notificacao")).setAsFloat(id);
                    ins.param(QStringLiteral("id_processo_notificacao")).setValue(texto->field(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).value());
                    ins.param(QStringLiteral("tipo")).setAsString(QStringLiteral("E"));
                    ins.param(QStringLiteral("remetente")).setAsString(campo(*emails, "REMETENTE"));
                    ins.param(QStringLiteral("destinatario")).setAsString(campo(*emails, "DESTINO"));
                    ins.param(QStringLiteral("assunto")).setAsString(assunto);
                    ins.param(QStringLiteral("mensagem")).setAsString(mensagem);
                    ins.param(QStringLiteral("tabela")).setAsString(QStringLiteral("KALVO_NFE.NOTA_FISCAL"));
                    ins.param(QStringLiteral("chave")).setAsString(inteiroTexto(idUltima));
                    ins.param(QStringLiteral("codigo_empresa")).setAsInteger(empresaUltima);
                    ins.execSql();
                    algum = true;
                } catch (const plat::SilentAbort&) {
                    throw;
                } catch (const std::exception&) {
                    exibirLog(u("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"), clBlack);
                }
            }
            if (algum)
                exibirLog(u("E-mail do Romaneio (") + inteiroTexto(romaneio) + u(") enviado para Transportadora (") + transportadora
                              + u(")."),
                          clBlack);
        }
    }
    exibirLog(u("Envio de email para Transportadora finalizado."), clBlack);
}

} // namespace U_eDoc
