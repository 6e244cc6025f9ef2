// The card sales around the NF-e of a shipment, the same on both back-ends: the payment check at
// the checkout service before the send and the capture after the answer (and on a resolve).
// Each note's failure puts it back in processing with its red line; nothing is raised.
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/GlobalRegistry.h"
#include "frame/U_KALVO.h"
#include "integrations/api/Integracoes.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;

namespace {

using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::traduzido;
using fiscal_documents::campos::erro;

using fiscal_documents::campos::chave;

// Looks the factory up by the interface's registered name at each call, so the service client is
// resolved at run time. An unregistered name and a factory that returns null end in the same
// unavailable text through erro, so a caller that gets a value back can use it without testing it.
std::unique_ptr<integrations::api::ITCieloCheckout> criarCheckout(TF_eDocBase& tela)
{
    using I = integrations::api::ITCieloCheckout;
    const auto* fabrica = GlobalRegistry::callable<typename I::Fabrica>(QString::fromLatin1(I::kNome));
    if (!fabrica) erro(GlobalRegistry::unavailableText(QString::fromLatin1(I::kNome)));
    std::unique_ptr<I> obj = (*fabrica)(&tela);
    if (!obj) erro(GlobalRegistry::unavailableText(QString::fromLatin1(I::kNome)));
    return obj;
}

// The authorized notes of the selection sold on a card through the checkout payment link.
QStringList sqlVendasCartao()
{
    // The inner joins drop a note without an outgoing invoice or order, and DISTINCT folds
    // outgoing invoices of the same order into one row, while a note with two orders gives two
    // rows. NOTA_FISCAL stays in the select list because Oracle orders a SELECT DISTINCT only by
    // selected expressions.
    return {QStringLiteral("SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NOTA_FISCAL DOCUMENTO, NF.NOTA_FISCAL,"),
            QStringLiteral("       P.SEQUENCIAL_PEDIDO, EC.TIPO_INTEGRACAO_API, NF.VALOR_TOTAL"),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_FIN.ESPECIE_COBRANCA EC"),
            QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + chave(1),
            QStringLiteral("   AND NF.SITUACAO = 'A'"),
            QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
            QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
            QStringLiteral("   AND EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA"),
            QStringLiteral("   AND EC.TIPO = 'CT' AND EC.TIPO_INTEGRACAO_API = 1"),
            QStringLiteral(" ORDER BY NF.NOTA_FISCAL")};
}

// Each card sale of the selection with one checkout client: the progress line, then the step;
// a failed step (or no checkout client in this installation) sets the note back to processing
// with the translated text in red, and the next sale follows.
template <class Passo>
void paraCadaVendaCartao(TF_eDocBase& tela, const char* progresso, Passo passo)
{
    // Reading the sales stays outside the try blocks, so a failure here reaches the caller instead
    // of being charged to a note. With no card sale the method returns before a checkout client is
    // even requested.
    auto vendas = std::make_unique<plat::db::Query>();
    vendas->sql.assign(sqlVendasCartao());
    vendas->open();
    if (vendas->isEmpty()) return;
    std::unique_ptr<integrations::api::ITCieloCheckout> checkout;
    // Keeps the reason the client could not be created. It is raised again inside the loop, once
    // per sale, so that every note goes through the same failure path as a refused payment.
    QString faltando;
    try {
        checkout = criarCheckout(tela);
    } catch (const std::exception& e) {
        faltando = textoDe(e);
    }
    for (vendas->first(); !vendas->eof(); vendas->next()) {
        const double idNota = numero(*vendas, "ID_NOTA_FISCAL");
        try {
            tela.exibirLog(u(progresso) + campo(*vendas, "DOCUMENTO"), clBlack);
            if (!checkout) erro(faltando);
            // The order number is read as a double and written in fixed notation without decimals:
            // 12345678 gives "12345678", where Qt's default format would give "1.23457e+07".
            passo(*vendas, *checkout, idNota, QString::number(numero(*vendas, "SEQUENCIAL_PEDIDO"), 'f', 0));
        } catch (const plat::SilentAbort&) {
            // This handler stands before the general one because handlers are tried in order. A
            // silent abort ends the whole loop and does not count as a failure of the current
            // note.
            throw;
        } catch (const std::exception& e) {
            // The note's state is changed before the line is logged. An exception thrown inside
            // this handler is not caught by the try it belongs to, so it would leave the loop and
            // the remaining sales would not be visited.
            tela.setarNFeProcessamento(idNota);
            tela.exibirLog(traduzido(e), clRed);
        }
    }
}

} // namespace

void TF_eDocBase::consultarPagamentosCartao()
{
    paraCadaVendaCartao(*this, "Integração Vendas Cartão - Consultando Pagamento ...",
                        [this](plat::db::DataSet& venda, integrations::api::ITCieloCheckout& checkout, double idNota,
                               const QString& pedido) {
        QString json;
        const QString r = checkout.ConsultarPagamentoCheckoutOrderNumber(pedido, json);
        // Any answer other than OK is raised as the error text, and paraCadaVendaCartao puts the
        // note back and logs it. The refusals further down handle their note themselves and return
        // normally, so each note gets one red line.
        if (r != u"OK") erro(r);
        plat::db::Query h;
        h.sql.assign({QStringLiteral("SELECT VIGENCIA_AUTORIZACAO, VALOR, STATUS,"),
                      QStringLiteral("       DECODE(STATUS, 1, 'Pendente', 2, 'Pago', 3, 'Negado', 4, 'Expirado', 5, 'Cancelado',"),
                      QStringLiteral("              6, 'Não Finalizado', 7, 'Autorizado', 'Chargeback') DESCRICAO_STATUS"),
                      QStringLiteral("  FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO"),
                      QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :sequencial_pedido AND OPERACAO = 'F'"),
                      QStringLiteral(" ORDER BY DATA DESC")});
        // The verdict comes from the order's history rows with OPERACAO 'F', read only after the
        // service has answered OK. They are sorted newest first and only the first row counts, so
        // an older paid row cannot outweigh a later denial.
        h.param(QStringLiteral("sequencial_pedido")).setAsFloat(numero(venda, "SEQUENCIAL_PEDIDO"));
        h.open();
        h.first();
        const plat::db::Field* vigencia = h.isEmpty() ? nullptr : &h.field(QStringLiteral("VIGENCIA_AUTORIZACAO"));
        // An order without a payment row has no validity: expired.
        if (!vigencia || vigencia->isNull() || U_KALVO::DataHoraServidor() > vigencia->asDateTime()) {
            setarNFeProcessamento(idNota);
            exibirLog(u("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido + u(" expirou!"), clRed);
        } else if (inteiro(h, "STATUS") != 2 && inteiro(h, "STATUS") != 7) {
            setarNFeProcessamento(idNota);
            exibirLog(u("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido + u(" está com status (")
                          + campo(h, "DESCRICAO_STATUS") + u(")"),
                      clRed);
        } else if (numero(venda, "VALOR_TOTAL") > numero(h, "VALOR")) {
            setarNFeProcessamento(idNota);
            exibirLog(u("O Valor da Nota Fiscal (") + plat::formatFloat(QStringLiteral("#,##0.00"), numero(venda, "VALOR_TOTAL"))
                          + u(") ultrapassa o valor Pré Autorizado no Cartão de Crédito (")
                          + plat::formatFloat(QStringLiteral("#,##0.00"), numero(h, "VALOR")) + u(")"),
                      clRed);
        }
    });
}

void TF_eDocBase::capturarVendasCartao()
{
    // The step ignores the sale row and the note id it is handed, since the order number is all
    // the capture needs. A refused capture is raised by erro, and the shared loop then uses the
    // note id to put the note back.
    paraCadaVendaCartao(*this, "Integração Vendas Cartão - Atualizando valor da transação ...",
                        [this](plat::db::DataSet&, integrations::api::ITCieloCheckout& checkout, double, const QString& pedido) {
        QString json;
        const QString r = checkout.CapturarTransacao(pedido, json);
        if (r != u"OK") erro(r);
        exibirLog(u("Integração Vendas Cartão - Transação OK"), clGreen);
    });
}

} // namespace C_eDoc
