// The order of the after-invoicing steps around the NF-e send, resolve and cancellation of the
// Manager screen, and its trip provider screen. The steps themselves (card checkout, supplier
// payment, trip XML, traceability, the carrier's e-mail) are the shared base's (C_eDoc_Cartao.cpp,
// C_eDoc_PosFaturamento.cpp).
#include "fiscal_documents/U_eDoc.h"

#include "fiscal_documents/C_eDoc_Sql.h"
#include "frame/GlobalRegistry.h"
#include "frame/U_KALVO.h"
#include "integrations/api/Integracoes.h"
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
[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString inteiroTexto(double v) { return QString::number(v, 'f', 0); }

std::unique_ptr<plat::db::Query> consulta(const QStringList& sql)
{
    auto q = std::make_unique<plat::db::Query>();
    q->sql.assign(sql);
    return q;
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

// ---- trip monitoring ----

void TF_eDoc::integrarMonitoramentoViagem()
{
    auto q = consulta({
        QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO, NVL(PV.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM,"),
        QStringLiteral("       ") + C_eDoc::sqlContaNotasRomaneio("G", "POSSUI_NOTA_PENDENTES") + QStringLiteral(","),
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

} // namespace U_eDoc
