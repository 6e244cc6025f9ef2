// The route-planning provider of layout "X": the billed trip of an invoiced manifest. The send
// looks the trip up, registers it while the manifest has no trip id, then its deliveries (one per
// order), its authorised invoices and their items; the cancellation cancels the trip and clears
// every id the send stored, statement by statement. A manifest without a billed-trip row (a
// returned invoice, a transshipment, situation 'c') is refused before any request. The invoice
// and item addresses take the trip, delivery and invoice ids of the invoice being sent, read by
// its key.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagensOperacao.h"

#include <set>
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"

namespace U_IntegracaoMonitoramentoViagens {

using namespace operacao;

// Held as texts because they go into addresses only.
struct TF_IntegracaoMonitoramentoViagens::IdsNota {
    QString viagem, entrega, nota;
};

namespace {

// The manifest filter of the trip queries: the manifest, of the company (0: any company).
const char* const kDoRomaneio = "R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND (R.CODIGO_EMPRESA = :codigo_empresa OR :codigo_empresa = 0)";

// Shared by the three queries that contain kDoRomaneio. Each must give ROMANEIO the alias R and
// keep both parameter names, or setting the parameters here would not fit the text. A company of 0
// lifts the company filter.
void abrirPorRomaneio(plat::db::Query* q, const QStringList& sql, double romaneio, double empresa)
{
    q->close();
    q->sql.assign(sql);
    q->param(QStringLiteral("sequencial_romaneio")).setAsFloat(romaneio);
    q->param(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    q->open();
}

// Vehicle, owner and parameters are outer-joined, so a manifest without them still gives a row
// with those ids null; the company must exist. The sums are null when the manifest has no outgoing
// invoice. id_monitoramento is turned from null into 0, and the dispatch recognises an
// unregistered trip by exactly that 0.
QStringList viagemFaturadaSql()
{
    return {
        QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO identificador, R.DATA_SAIDA estimativainicio, R.DATA_SAIDA + 1 estimativafim,"),
        QStringLiteral("       0 temperaturaminima, 0 temperaturamaxima, 'DIS' tipo,"),
        QStringLiteral("       (SELECT SUM(NS.PESO_BRUTO) FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) pesobrutototal,"),
        QStringLiteral("       (SELECT SUM(NS.PESO_LIQUIDO) FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) pesoliquidototal,"),
        QStringLiteral("       (SELECT SUM(NS.VALOR_TOTAL) FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) valor,"),
        QStringLiteral("       (SELECT SUM(NS.QUANTIDADE_VOLUMES) FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO)"),
        QStringLiteral("         quantidadecaixas,"),
        QStringLiteral("       R.KM_FINAL kmestimado, 0 possuemordemespecial, 0 divisaoempresarial, 0 origemid, 0 destinoid, 0 tabelafreteid,"),
        QStringLiteral("       0 motoristaid, 0 viagemplanejadaid, 0 projetoid, PV.ID_EMBARCADOR_RAVEX id_embarcador_ravex,"),
        QStringLiteral("       PV.ID_EMPRESA_RAVEX unidadeid, PR.ID_INTEGRACAO_RAVEX cooperativaid, PR.ID_INTEGRACAO_RAVEX transportadoraid,"),
        QStringLiteral("       E.ID_INTEGRACAO_RAVEX veiculoid, NVL(R.ID_VIAGEM_MONITORAMENTO, 0) id_monitoramento"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_FRO.EQUIPAMENTO E, KALVO_FRO.PROPRIETARIO PR, KALVO_VEN.PARAMETROS PV,"),
        QStringLiteral("       KALVO_FIS.EMPRESA EM, KALVO.CONFIG_KALVO CK"),
        QStringLiteral(" WHERE ") + QLatin1String(kDoRomaneio),
        QStringLiteral("   AND NVL(R.TRANSBORDO_CARGA, 0) = 0"),
        QStringLiteral("   AND NVL(R.SITUACAO, ' ') <> 'c'"),
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_VEN.PEDIDO P, KALVO_MAT.NOTA_SAIDA NS, KALVO_MAT.NOTA_DEVOLUCAO ND"),
        QStringLiteral("                    WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("                      AND NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
        QStringLiteral("                      AND ND.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)"),
        QStringLiteral("   AND E.CODIGO_EQUIPAMENTO(+) = R.CODIGO_VEICULO"),
        QStringLiteral("   AND PR.CODIGO_PROPRIETARIO(+) = E.CODIGO_PROPRIETARIO"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA(+) = R.CODIGO_EMPRESA"),
        QStringLiteral("   AND EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
        QStringLiteral(" ORDER BY R.DATA, R.SEQUENCIAL_ROMANEIO DESC")};
}

// One row per order, numbered against the loading order, so that what is loaded last is delivered
// first: positions 1, 2, 3 get the sequence 3, 2, 1. Oracle sorts nulls first in a descending
// order, so orders without a position come at the start. Address and coordinates come from the
// delivery place if the order has one, otherwise from the customer; the reference point is the
// customer's in both cases.
QStringList entregasSql()
{
    return {
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY P.ORDEM_CARREGAMENTO DESC, P.SEQUENCIAL_PEDIDO) sequencia,"),
        QStringLiteral("       1 quantidadeestimadanotasfiscais,"),
        QStringLiteral("       DECODE(L.ID_LOCAL_ENTREGA, NULL, C.LATITUDE, L.LATITUDE) latitude,"),
        QStringLiteral("       DECODE(L.ID_LOCAL_ENTREGA, NULL, C.LONGITUDE, L.LONGITUDE) longitude,"),
        QStringLiteral("       NULL dataestimadainicioentrega, NULL dataestimadafimentrega, NULL agendamentodatahora,"),
        QStringLiteral("       (SELECT SUM(NS.PESO_BRUTO) FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) peso_bruto,"),
        QStringLiteral("       (SELECT SUM(NS.PESO_LIQUIDO) FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) peso_liquido,"),
        QStringLiteral("       0 cubagem, TC.DESCRICAO tipocliente,"),
        QStringLiteral("       DECODE(L.ID_LOCAL_ENTREGA, NULL, C.CIDADE, CL.NOME) || '/' || DECODE(L.ID_LOCAL_ENTREGA, NULL, C.UF, L.UF) cidade,"),
        QStringLiteral("       DECODE(L.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO) bairro, C.ID_INTEGRACAO_RAVEX pontoreferenciaid,"),
        QStringLiteral("       P.SEQUENCIAL_PEDIDO sequencial_pedido, P.ID_ENTREGA_MONITORAMENTO id_entrega_monitoramento"),
        QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ROMANEIO R, KALVO_FIN.CLIENTE C, KALVO_FIN.TIPO_CLIENTE TC,"),
        QStringLiteral("       KALVO_FIN.LOCAL_ENTREGA L, KALVO_FIN.CIDADE CL"),
        QStringLiteral(" WHERE ") + QLatin1String(kDoRomaneio),
        QStringLiteral("   AND NVL(R.SITUACAO, ' ') <> 'C'"),
        QStringLiteral("   AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND C.CODIGO_CLIENTE(+) = P.CODIGO_CLIENTE"),
        QStringLiteral("   AND TC.SEQUENCIAL_TIPO_CLIENTE(+) = C.SEQUENCIAL_TIPO_CLIENTE"),
        QStringLiteral("   AND L.ID_LOCAL_ENTREGA(+) = P.ID_LOCAL_ENTREGA"),
        QStringLiteral("   AND CL.CODIGO_CIDADE(+) = L.CODIGO_CIDADE"),
        QStringLiteral(" ORDER BY P.ORDEM_CARREGAMENTO DESC, P.SEQUENCIAL_PEDIDO")};
}

// The grouping brings the rows down to one per authorised invoice; whatever is not summed is taken
// by MAX. The transport document comes through an outer join, so numeroCte is null without one
// while valorCte is 0. Note that numeroPedido holds the order's delivery id at the provider, not
// the order number.
QStringList notasFiscaisSql()
{
    return {
        QStringLiteral("SELECT 1 Sequencia, 'E' tipoOcorrencia, NF.NOTA_FISCAL numero, NF.SERIE serie,"),
        QStringLiteral("       SUM(NF.PESO_BRUTO) pesoBruto, SUM(NF.PESO_LIQUIDO) pesoLiquido, SUM(NF.VALOR_TOTAL) valor,"),
        QStringLiteral("       SUM(NF.QUANTIDADE_VOLUMES) quantidadeCaixas, MAX(CT.NUMERO_DOCUMENTO) numeroCte,"),
        QStringLiteral("       MAX(CT.DATA_EMISSAO) dataEmissaoCte, NVL(MAX(CT.VALOR_TOTAL_CARGA), 0) valorCte,"),
        QStringLiteral("       MAX(PV.ID_EMBARCADOR_RAVEX) remetendeId, SUM(NF.QUANTIDADE_VOLUMES) quantidadeEstimadaItens,"),
        QStringLiteral("       MAX(R.ID_VIAGEM_MONITORAMENTO) id_viagem_monitoramento, MAX(NS.SEQUENCIAL_NOTA_SAIDA) sequencial_nota_saida,"),
        QStringLiteral("       MAX(P.ID_ENTREGA_MONITORAMENTO) numeroPedido, MAX(NF.ID_INTEGRACAO_MONITORAMENTO) id_monitoramento_nota,"),
        QStringLiteral("       NF.ID_NOTA_FISCAL id_nota_fiscal"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_VEN.ROMANEIO R,"),
        QStringLiteral("       KALVO_VEN.PARAMETROS PV,"),
        QStringLiteral("       (SELECT CVP.SEQUENCIAL_NOTA_SAIDA, C.NUMERO_DOCUMENTO, C.DATA_EMISSAO, C.VALOR_TOTAL_CARGA"),
        QStringLiteral("          FROM KALVO_FIS.CTE C, KALVO_FIS.CTE_VIAGEM CV, KALVO_FIS.CTE_VIAGEM_PEDIDO CVP"),
        QStringLiteral("         WHERE C.SITUACAO = 'A' AND CV.ID_CTE_VIAGEM = C.ID_CTE_VIAGEM"),
        QStringLiteral("           AND CVP.ID_CTE_VIAGEM = CV.ID_CTE_VIAGEM AND CVP.ID_CTE = C.ID_CTE) CT"),
        QStringLiteral(" WHERE ") + QLatin1String(kDoRomaneio),
        QStringLiteral("   AND NVL(R.SITUACAO, ' ') <> 'C'"),
        QStringLiteral("   AND NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"),
        QStringLiteral("   AND NF.SITUACAO = 'A'"),
        QStringLiteral("   AND CT.SEQUENCIAL_NOTA_SAIDA(+) = NS.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA(+) = R.CODIGO_EMPRESA"),
        QStringLiteral(" GROUP BY NF.ID_NOTA_FISCAL, NF.NOTA_FISCAL, NF.SERIE"),
        QStringLiteral(" ORDER BY NF.ID_NOTA_FISCAL")};
}

QString mensagemSemViagem(double romaneio)
{
    return u("Atenção, o romaneio ") + QString::number(qint64(romaneio))
           + u(" não possui viagem faturada a enviar (romaneio de transbordo, cancelado ou com nota devolvida), nada foi enviado.");
}

} // namespace

// Opens the trip alone, which is enough to decide whether the manifest may be sent or cancelled.
// vSequencialRomaneio must be set before; vCodigoEmpresa may be 0.
void TF_IntegracaoMonitoramentoViagens::abrirViagemFaturada()
{
    abrirPorRomaneio(Q_ViagemFaturada, viagemFaturadaSql(), vSequencialRomaneio, vCodigoEmpresa);
}

// Reads the three levels again for the same manifest. Ids stored by earlier steps become visible
// only through such a reopening, because the open rows keep the values they were read with.
void TF_IntegracaoMonitoramentoViagens::abrirConsultasViagem()
{
    abrirViagemFaturada();
    abrirPorRomaneio(Q_Entregas, entregasSql(), vSequencialRomaneio, vCodigoEmpresa);
    abrirPorRomaneio(Q_NotasFiscais, notasFiscaisSql(), vSequencialRomaneio, vCodigoEmpresa);
}

// Holds the items of one invoice at a time, so it must be called again for each invoice before its
// items are walked.
void TF_IntegracaoMonitoramentoViagens::abrirItensNota(double idNotaFiscal)
{
    Q_ItensNotasFiscais->close();
    // The numbering covers all items of the invoice, registered or not, so an item keeps its
    // number when the rest is sent later: with items 1 and 2 registered, the third still goes out
    // as 3. For unit KG the gross weight is the quantity itself, otherwise quantity times the
    // product's gross weight: 10 pieces of 12.5 give 125. An item whose product is not on file is
    // left out by the join.
    Q_ItensNotasFiscais->sql.assign({
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY NS.SEQUENCIAL_NOTA_SAIDA, I.ID_ITEM_NOTA) sequencia,"),
        QStringLiteral("       ROW_NUMBER() OVER (ORDER BY NS.SEQUENCIAL_NOTA_SAIDA, I.ID_ITEM_NOTA) prioridade,"),
        QStringLiteral("       I.CODIGO_PRODUTO referenciaitem, I.DESCRICAO descricaoitem, I.UNIDADE_MEDIDA unidade,"),
        QStringLiteral("       I.VALOR_UNITARIO valorunitario, I.QUANTIDADE_VOLUMES quantidade,"),
        QStringLiteral("       DECODE(I.UNIDADE_MEDIDA, 'KG', I.QUANTIDADE, I.QUANTIDADE * PR.PESO_BRUTO) pesobruto,"),
        QStringLiteral("       DECODE(I.UNIDADE_MEDIDA, 'KG', I.QUANTIDADE, I.QUANTIDADE * PR.PESO_BRUTO) pesoliquido,"),
        QStringLiteral("       I.ID_ITEM_NOTA id_item_nota, I.ID_INTEGRACAO_MONITORAMENTO id_integracao_monitoramento,"),
        QStringLiteral("       I.ID_NOTA_FISCAL id_nota_fiscal, PR.ID_INTEGRACAO_RAVEX produtoId"),
        QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I, KALVO_VEN.PRODUTO PR, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.ROMANEIO R"),
        QStringLiteral(" WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral("   AND PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO"),
        QStringLiteral("   AND NS.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL"),
        QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND ") + QLatin1String(kDoRomaneio),
        QStringLiteral("   AND NVL(R.SITUACAO, ' ') <> 'c'"),
        QStringLiteral(" ORDER BY NS.SEQUENCIAL_NOTA_SAIDA, I.ID_ITEM_NOTA")});
    Q_ItensNotasFiscais->param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal);
    Q_ItensNotasFiscais->param(QStringLiteral("sequencial_romaneio")).setAsFloat(vSequencialRomaneio);
    Q_ItensNotasFiscais->param(QStringLiteral("codigo_empresa")).setAsFloat(vCodigoEmpresa);
    Q_ItensNotasFiscais->open();
}

// Reads the ids from the database at the moment they are needed, through a query of its own. So it
// sees what earlier steps of the same send have stored and does not move the queries being walked.
TF_IntegracaoMonitoramentoViagens::IdsNota TF_IntegracaoMonitoramentoViagens::idsDaNota(double idNotaFiscal) const
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT R.ID_VIAGEM_MONITORAMENTO viagem, P.ID_ENTREGA_MONITORAMENTO entrega,"),
                  QStringLiteral("       NF.ID_INTEGRACAO_MONITORAMENTO nota"),
                  QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_VEN.ROMANEIO R"),
                  QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
                  QStringLiteral("   AND NS.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
                  QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO")});
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal);
    q.param(QStringLiteral("sequencial_romaneio")).setAsFloat(vSequencialRomaneio);
    q.open();
    return {campo(&q, "viagem"), campo(&q, "entrega"), campo(&q, "nota")};
}

// ---- The trip ----

bool TF_IntegracaoMonitoramentoViagens::localizarViagemFaturadaIdentificador(double AIdApi, const QString& ARecurso)
{
    // No op.gravar is set: the look-up stores nothing, and enviarViagemFaturadaRavex decides from
    // the manifest's own trip id whether the trip must be registered.
    OperacaoRest op;
    op.metodo = "GET";
    op.progresso = u("Localizando Viagem Faturada");
    op.sucesso = u("Viagem Faturada encontrada");
    op.descricao = u("Localiza Viagem Faturada");
    op.pendente = u("Localiza Viagem Faturada Pendente");
    op.falha = u("Atenção! Falha no Localiza Viagem Faturada - ");
    op.paradaMarca = true;
    op.fim = OperacaoRest::Fim::FalsoEMarca;
    op.recusa = OperacaoRest::Recusa::Destaque;
    op.linhaRecusa = u("Viagem Faturada não encontrada");
    // Read once and captured by value, so the address and the log key name the same manifest
    // whatever happens to the query meanwhile.
    const QString identificador = campo(Q_ViagemFaturada, "identificador");
    op.endereco = [identificador](const QString& r) { return r + plat::net::percentEncoded(identificador); };
    op.chave = [identificador](const QString&) { return identificador; };
    return executarOperacao(op, AIdApi, ARecurso);
}

// Needs Q_ViagemFaturada open on the manifest's row. Once the id is stored on the manifest, later
// sends skip this step.
bool TF_IntegracaoMonitoramentoViagens::enviarViagemFaturada(double AIdAPI, const QString& ARecurso)
{
    // The estimates are the server's time of the send and one day later.
    const QDateTime inicio = U_KALVO::DataHoraServidor().toQt();
    // Both times are fixed here and captured by value, so building the body later does not shift
    // them. The query's own estimates, taken from the departure date, do not go into the body.
    const QDateTime fim = U_KALVO::DataHoraServidor().toQt().addDays(1);
    OperacaoRest op;
    op.progresso = u("Enviando Viagem Faturada");
    op.sucesso = u("Viagem Faturada enviada com sucesso");
    op.descricao = u("Confirmação de Envio de Viagem Faturada Concluído");
    op.pendente = u("Envio de Viagem Faturada Pendente");
    op.falha = u("Atenção! Falha no Envio de Viagem Faturada - ");
    op.fechamento = u(", verique no console de integração");
    op.paradaMarca = true;
    op.fim = OperacaoRest::Fim::FalsoEMarca;
    op.recusa = OperacaoRest::Recusa::Resposta;
    op.recusaMarca = true;
    // Two helpers read the row: c sends a field as it is, p passes it through ponto first and
    // serves the weights and the value. Both give JSON strings, so even the ids go out as texts,
    // while the flags are real booleans. The fields are named here in mixed case although Oracle
    // returns unquoted aliases in upper case, so the field look-up must ignore case.
    op.corpo = [this, inicio, fim] {
        const auto c = [this](const char* nome) { return s(campo(Q_ViagemFaturada, nome)); };
        const auto p = [this](const char* nome) { return s(ponto(campo(Q_ViagemFaturada, nome))); };
        return Json{{"identificador", c("Identificador")},
                    {"estimativaInicio", s(isoUtc(inicio))},
                    {"estimativaFim", s(isoUtc(fim))},
                    {"temperaturaMinima", c("temperaturaMinima")},
                    {"temperaturaMaxima", c("temperaturaMaxima")},
                    {"produto", ""},
                    {"observacoes", ""},
                    {"tipo", c("tipo")},
                    {"pesoBrutoTotal", p("pesoBrutoTotal")},
                    {"pesoLiquidoTotal", p("pesoLiquidoTotal")},
                    {"valor", p("valor")},
                    {"numeroOrdemCarregamento", ""},
                    {"kmEstimado", c("kmEstimado")},
                    {"quantidadeCaixas", c("quantidadeCaixas")},
                    {"possuiOrdemEspecial", false},
                    {"divisaoEmpresarial", c("divisaoEmpresarial")},
                    {"computarIndicador", true},
                    {"origemId", c("origemId")},
                    {"destinoId", c("destinoId")},
                    {"tabelaFreteId", c("tabelaFreteId")},
                    {"motoristaId", c("motoristaId")},
                    {"embarcadorId", c("Id_Embarcador_Ravex")},
                    {"unidadeId", c("unidadeId")},
                    {"cooperativaId", c("cooperativaId")},
                    {"transportadoraId", c("transportadoraId")},
                    {"veiculoId", c("veiculoId")},
                    {"viagemPlanejadaId", c("viagemPlanejadaId")},
                    {"projetoId", c("projetoID")}};
    };
    // The id goes to the manifest in vSequencialRomaneio, which is read when the lambda runs and
    // therefore must not change during the request.
    op.gravar = [this](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = :id WHERE SEQUENCIAL_ROMANEIO = :chave")},
                 {{"id", id}}, {{"chave", vSequencialRomaneio}});
    };
    return executarOperacao(op, AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::cancelarViagemFaturada(double AIdAPI, const QString& ARecurso)
{
    // The cancellation can be started on its own, so it opens the trip itself instead of relying
    // on an earlier send. Only this one query is needed for the refusal and the address.
    abrirViagemFaturada();
    if (Q_ViagemFaturada->isEmpty()) {
        exibirLog(mensagemSemViagem(vSequencialRomaneio), clRed);
        return false;
    }
    OperacaoRest op;
    op.metodo = "PUT";
    op.progresso = u("Cancelando Viagem Faturada");
    op.sucesso = u("Viagem Faturada cancelada com sucesso");
    op.descricao = u("Cancelamento Viagem Faturada Concluído");
    op.pendente = u("Cancelamento da Viagem Faturada Pendente");
    op.falha = u("Atenção! Falha no Cancelamento da Viagem Faturada - ");
    op.fechamento = u(", verique no console de integração");
    op.fim = OperacaoRest::Fim::Falso;
    // A refusal with "success" false shows the reply; any other shows nothing; nothing is cleared.
    op.recusa = OperacaoRest::Recusa::Nada;
    // vJsonRetorno is the last reply kept by the class, so it is read when the refusal happens and
    // not when the operation is set up.
    op.aoRecusar = [this] {
        if (getCamposJsonString(vJsonRetorno, QStringLiteral("success")) == u("false")) exibirLog(vJsonRetorno, clRed);
    };
    // The trip id comes from the row read before the request, so clearing the column in op.gravar
    // does not touch the address.
    op.endereco = [this](const QString& r) {
        return substituir(r, {{":id_viagem_monitoramento", campo(Q_ViagemFaturada, "id_monitoramento")}});
    };
    op.corpo = [] { return Json{{"motivoId", 20020}}; };
    // Each id is cleared by a statement of its own.
    op.gravar = [this](const QString&) {
        executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO = :chave")}, {},
                 {{"chave", vSequencialRomaneio}});
        // Only the trip was opened so far; the two walks below need deliveries and invoices as
        // well. They select by manifest and not by the stored ids, so clearing the trip id first
        // does not hide any row from them.
        openQuerys(QStringLiteral("MonitoramentoRavex"));
        for (Q_Entregas->first(); !Q_Entregas->eof(); Q_Entregas->next()) {
            vSequencialPedido = Q_Entregas->field(QStringLiteral("sequencial_pedido")).asFloat();
            executar({QStringLiteral("UPDATE KALVO_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = NULL WHERE SEQUENCIAL_PEDIDO = :chave")}, {},
                     {{"chave", vSequencialPedido}});
        }
        for (Q_NotasFiscais->first(); !Q_NotasFiscais->eof(); Q_NotasFiscais->next()) {
            vSequencialNota = Q_NotasFiscais->field(QStringLiteral("id_nota_fiscal")).asFloat();
            executar({QStringLiteral("UPDATE KALVO_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_NOTA_FISCAL = :chave")}, {},
                     {{"chave", vSequencialNota}});
            // The items must be opened for each invoice inside the walk. This touches
            // Q_ItensNotasFiscais alone, so the outer walk over the invoices keeps its position.
            abrirItensNota(vSequencialNota);
            for (Q_ItensNotasFiscais->first(); !Q_ItensNotasFiscais->eof(); Q_ItensNotasFiscais->next()) {
                vSequencialItemNota = Q_ItensNotasFiscais->field(QStringLiteral("id_item_nota")).asFloat();
                executar({QStringLiteral("UPDATE KALVO_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_ITEM_NOTA = :chave")}, {},
                         {{"chave", vSequencialItemNota}});
            }
        }
    };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// ---- Deliveries, invoices and items ----

bool TF_IntegracaoMonitoramentoViagens::localizarEntrega(double AIdAPI, const QString& ARecurso)
{
    // Sets no progress line, because the dispatch shows one with the order number before each
    // call.
    OperacaoRest op;
    op.metodo = "GET";
    op.sucesso = u("Entrega encontrada");
    op.descricao = u("Localiza Entrega");
    op.pendente = u("Localiza Entrega Pendente");
    op.falha = u("Atenção! Falha no Localiza Entrega - ");
    op.paradaMarca = true;
    op.fim = OperacaoRest::Fim::FalsoEMarca;
    op.recusa = OperacaoRest::Recusa::Destaque;
    op.linhaRecusa = u("Entrega não encontrada");
    // The delivery is looked up by the trip and the customer's reference point, not by the order,
    // so two orders of one customer ask for the same address.
    op.endereco = [this](const QString& r) {
        return substituir(r, {{":id_viagem_monitoramento", campo(Q_ViagemFaturada, "id_monitoramento")},
                              {":id_integracao_ravex_pedido", campo(Q_Entregas, "pontoReferenciaID")}});
    };
    // The look-up is keyed by the manifest, whereas enviarEntrega is keyed by the order.
    const QString identificador = campo(Q_ViagemFaturada, "identificador");
    op.chave = [identificador](const QString&) { return identificador; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// Two things must agree before the call: Q_Entregas stands on the order's row, from which the body
// is built, and vSequencialPedido holds that order's number, under which the id is stored. The
// dispatch sets the number from the row just before.
bool TF_IntegracaoMonitoramentoViagens::enviarEntrega(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.sucesso = u("Entrega enviada com sucesso");
    op.descricao = u("Confirmação de Envio de Entrega Concluído");
    op.pendente = u("Envio de Entrega Pendente");
    op.falha = u("Atenção! Falha no Envio de Entrega - ");
    op.fechamento = u(", verique no console de integração");
    op.paradaMarca = true;
    op.fim = OperacaoRest::Fim::FalsoEMarca;
    op.recusa = OperacaoRest::Recusa::Resposta;
    op.recusaMarca = true;
    // Takes the trip id from the open row, so a trip registered in the same send must have been
    // read again first; the earlier row still shows 0.
    op.endereco = [this](const QString& r) {
        return substituir(r, {{":id_viagem_monitoramento", campo(Q_ViagemFaturada, "id_monitoramento")}});
    };
    op.corpo = [this] {
        const auto c = [this](const char* nome) { return s(campo(Q_Entregas, nome)); };
        const auto p = [this](const char* nome) { return s(ponto(campo(Q_Entregas, nome))); };
        return Json{{"sequencia", c("Sequencia")},
                    {"quantidadeEstimadaNotasFiscais", c("quantidadeEstimadaNotasFiscais")},
                    {"latitude", c("latitude")},
                    {"longitude", c("Longitude")},
                    {"dataEstimadaInicioEntrega", nullptr},
                    {"dataEstimadaFimEntrega", nullptr},
                    {"pesoBruto", p("PESO_BRUTO")},
                    {"pesoLiquido", p("PESO_LIQUIDO")},
                    {"cubagem", 0},
                    {"tipoCliente", c("tipoCliente")},
                    {"cidade", c("CIDADE")},
                    {"bairro", c("BAIRRO")},
                    {"pontoReferenciaId", c("pontoReferenciaID")},
                    {"agendamentoDataHora", nullptr}};
    };
    // A copy, so that the store and the log key do not depend on the member, which changes with
    // each order.
    const double pedido = vSequencialPedido;
    op.gravar = [pedido](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = :id WHERE SEQUENCIAL_PEDIDO = :chave")}, {{"id", id}},
                 {{"chave", pedido}});
    };
    op.chave = [pedido](const QString&) { return QString::number(qint64(pedido)); };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// The caller passes the invoice through vSequencialNota, and it must be one of the rows of
// Q_NotasFiscais. On return the query may have been reopened, so the caller cannot count on its
// position.
bool TF_IntegracaoMonitoramentoViagens::enviarNotasFiscais(double AIdAPI, const QString& ARecurso)
{
    // The copy matters here because op.depois works on after the request, through steps that use
    // the same members. The query is moved to this invoice only if it stands on another row.
    const double nota = vSequencialNota;
    // The body is the invoice's own row.
    if (Q_NotasFiscais->field(QStringLiteral("id_nota_fiscal")).asFloat() != nota)
        for (Q_NotasFiscais->first(); !Q_NotasFiscais->eof(); Q_NotasFiscais->next())
            if (Q_NotasFiscais->field(QStringLiteral("id_nota_fiscal")).asFloat() == nota) break;
    OperacaoRest op;
    op.sucesso = u("Nota Fiscal enviada com sucesso");
    op.descricao = u("Confirmação de Envio de Nota Fiscal Concluído");
    op.pendente = u("Envio de Notas Fiscais Pendente");
    op.falha = u("Atenção! Falha no Envio de Notas Fiscais - ");
    op.fechamento = u(", verique no console de integração");
    op.fim = OperacaoRest::Fim::Falso;
    op.endereco = [this, nota](const QString& r) {
        // The ids are read by the invoice's key and not from the walked rows, so the delivery id
        // is that of the invoice's own order.
        const IdsNota ids = idsDaNota(nota);
        return substituir(r, {{":id_viagem_monitoramento", ids.viagem}, {":id_entrega_monitoramento", ids.entrega}});
    };
    op.corpo = [this] {
        const auto c = [this](const char* nome) { return s(campo(Q_NotasFiscais, nome)); };
        const auto p = [this](const char* nome) { return s(ponto(campo(Q_NotasFiscais, nome))); };
        Json j{{"sequencia", c("Sequencia")},
               {"numero", c("numero")},
               {"serie", c("serie")},
               {"tipoOperacao", c("tipoOcorrencia")},
               {"estimativaInicio", nullptr},
               {"estimativaFim", nullptr},
               {"pesoBruto", p("pesoBruto")},
               {"pesoLiquido", p("pesoLiquido")},
               {"cubagem", 0},
               {"valor", p("valor")},
               {"quantidadeCaixas", p("quantidadeCaixas")},
               {"observacoes", nullptr},
               {"numeroOrdem", nullptr},
               {"ordemEspecial", false}};
        // The three transport document fields go in together or not at all. The number decides,
        // because valorCte is 0 and not null when there is no document.
        if (!campo(Q_NotasFiscais, "numeroCte").isEmpty()) {
            j["numeroCte"] = c("numeroCte");
            j["dataEmissaoCte"] = s(isoUtc(Q_NotasFiscais, "dataEmissaoCte"));
            j["valorCte"] = p("valorCte");
        }
        j["remetenteId"] = c("remetendeId");
        j["quantidadeEstimadaItens"] = p("quantidadeEstimadaItens");
        j["gerenteId"] = 0;
        j["supervisorId"] = 0;
        j["vendedorId"] = 0;
        // Carries the delivery id selected under this name, so the invoices must have been read
        // after the deliveries were registered.
        j["numeroPedido"] = c("numeroPedido");
        return j;
    };
    op.gravar = [nota](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = :id WHERE ID_NOTA_FISCAL = :chave")},
                 {{"id", id}}, {{"chave", nota}});
    };
    op.chave = [nota](const QString&) { return QString::number(qint64(nota)); };
    // The invoice's items follow it.
    op.depois = [this, AIdAPI, nota] {
        // Runs after the invoice's id has been stored, since the address of each item contains
        // that id. It reopens the walked queries and so moves Q_NotasFiscais off the invoice,
        // which is why the items are opened by the captured key.
        openQuerys(QStringLiteral("MonitoramentoRavex"));
        abrirItensNota(nota);
        exibirLog(u("Enviando Itens da Nota Fiscal"), clBlack);
        enviarItensPendentes(AIdAPI);
        // The result does not depend on the items. The invoice is registered by now, and items
        // still without an id are found again by the branch for registered invoices in the
        // dispatch.
        return true;
    };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// Sends the one item on which Q_ItensNotasFiscais stands; vSequencialNota and vSequencialItemNota
// must already name it and its invoice. The body comes from the row, the stored id goes by the
// key.
bool TF_IntegracaoMonitoramentoViagens::enviarItensNotasFiscais(double AIdAPI, const QString& ARecurso)
{
    const double nota = vSequencialNota, item = vSequencialItemNota;
    OperacaoRest op;
    op.sucesso = u("Itens da Nota Fiscal enviado com sucesso...");
    op.descricao = u("Envio Itens da Nota Fiscal Concluído");
    op.pendente = u("Envio de Itens da Nota Fiscal Pendente");
    op.falha = u("Atenção! Falha no Envio de Itens da Nota Fiscal - ");
    op.fechamento = u(", verique no console de integração");
    op.fim = OperacaoRest::Fim::Falso;
    op.recusa = OperacaoRest::Recusa::Resposta;
    // Needs all three levels registered: trip, delivery and invoice. That is the reason for the
    // order of steps in the dispatch.
    op.endereco = [this, nota](const QString& r) {
        const IdsNota ids = idsDaNota(nota);
        return substituir(r, {{":id_viagem_monitoramento", ids.viagem},
                              {":id_entrega_monitoramento", ids.entrega},
                              {":id_integracao_monitoramento_nota", ids.nota}});
    };
    op.corpo = [this] {
        const auto c = [this](const char* nome) { return s(campo(Q_ItensNotasFiscais, nome)); };
        const auto p = [this](const char* nome) { return s(ponto(campo(Q_ItensNotasFiscais, nome))); };
        return Json{{"sequencia", c("Sequencia")},
                    {"referenciaItem", c("referenciaItem")},
                    {"descricaoItem", c("descricaoItem")},
                    {"unidade", c("unidade")},
                    {"valorUnitario", p("valorUnitario")},
                    {"quantidade", p("quantidade")},
                    {"pesoBruto", p("pesoBruto")},
                    {"pesoLiquido", p("pesoLiquido")},
                    {"prioridade", c("prioridade")},
                    {"validoAte", nullptr},
                    {"dataFabricacao", nullptr},
                    {"produtoId", c("produtoId")}};
    };
    op.gravar = [item](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = :id WHERE ID_ITEM_NOTA = :chave")}, {{"id", id}},
                 {{"chave", item}});
    };
    op.chave = [item](const QString&) { return QString::number(qint64(item)); };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// The invoice's items not yet at the provider, in order; False when one of them failed (the
// items after it are not sent).
bool TF_IntegracaoMonitoramentoViagens::enviarItensPendentes(double AIdAPI)
{
    // Always starts at the first item and skips those with an id, so it serves a new invoice as
    // well as one whose items were sent only in part. Sending an item does not reopen this query,
    // so the walk keeps its place.
    for (Q_ItensNotasFiscais->first(); !Q_ItensNotasFiscais->eof(); Q_ItensNotasFiscais->next()) {
        const QString item = Q_ItensNotasFiscais->field(QStringLiteral("id_item_nota")).asString();
        if (!campo(Q_ItensNotasFiscais, "id_integracao_monitoramento").isEmpty()) {
            exibirLog(u("Item Nota Fiscal: ") + item + u(" já está integrado com Ravex"), clHighlight());
            continue;
        }
        // Set before the call because enviarItensNotasFiscais takes the item's key from this
        // member.
        vSequencialItemNota = item.toDouble();
        exibirLog(u("Item Nota Fiscal: ") + item, clBlack);
        if (!enviarItensNotasFiscais(AIdAPI, QStringLiteral("enviarItensNotasFiscais"))) return false;
    }
    return true;
}

// ---- The send dispatch ----

void TF_IntegracaoMonitoramentoViagens::enviarViagemFaturadaRavex(double AIdAPI)
{
    // Each level needs the id of the one above it, so trip, deliveries, invoices and items follow
    // in this order and a failure stops the levels below. What was stored stays, and a repeated
    // send skips it and goes on with the rest.
    abrirViagemFaturada();
    if (Q_ViagemFaturada->isEmpty()) {
        exibirLog(mensagemSemViagem(vSequencialRomaneio), clRed);
        return;
    }
    if (!localizarViagemFaturadaIdentificador(AIdAPI, QStringLiteral("localizarViagemFaturadaIdentificador"))) return;
    // The comparison is with the text "0", the value the query gives for a manifest without a trip
    // id; an emptiness test would never be true here.
    if (campo(Q_ViagemFaturada, "id_monitoramento") == u("0")) {
        if (!enviarViagemFaturada(AIdAPI, QStringLiteral("enviarViagemFaturada"))) return;
    } else {
        exibirLog(u("Viagem já está integrado com Ravex"), clHighlight());
    }
    // vErro is checked besides the return values, so that a step which returned true but left an
    // error marked does not let the next level start.
    if (!vErro) {
        // The trip may have been registered a moment ago, and its new id is needed in the
        // addresses of the deliveries. The rows opened at the start still hold 0.
        openQuerys(QStringLiteral("MonitoramentoRavex"));
        for (Q_Entregas->first(); !Q_Entregas->eof(); Q_Entregas->next()) {
            // Tells enviarEntrega which order receives the id, so it has to follow every move of
            // the query.
            vSequencialPedido = Q_Entregas->field(QStringLiteral("sequencial_pedido")).asFloat();
            const QString pedido = QString::number(qint64(vSequencialPedido));
            exibirLog(u("Localizando Entrega: ") + pedido, clBlack);
            if (!localizarEntrega(AIdAPI, QStringLiteral("localizarEntrega"))) return;
            exibirLog(u("Enviando Entrega"), clBlack);
            // An order that already has a delivery id is passed over. The same happens to the
            // remaining orders once vErro is set; the test after the loop then ends the send
            // before the invoices.
            if (!campo(Q_Entregas, "id_entrega_monitoramento").isEmpty() || vErro) {
                exibirLog(vSequencialPedido == 0 ? u("Entrega já está integrado com Ravex")
                                                 : u("Entrega do pedido: ") + pedido + u(" já está integrado com Ravex"),
                          clHighlight());
                continue;
            }
            exibirLog(u("Entrega do pedido: ") + pedido, clBlack);
            if (!enviarEntrega(AIdAPI, QStringLiteral("enviarEntregas"))) return;
        }
    }
    if (vErro) return;
    // Read again because the invoice rows carry the delivery ids in numeroPedido, and the loop
    // above may just have stored them.
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    exibirLog(u("Enviando Notas Fiscais"), clBlack);
    // An invoice send reopens the invoices: the walk goes on from the first one; an invoice sent
    // in this walk is not sent twice (a reply without its id leaves it unregistered).
    std::set<qint64> enviadas;
    // With A, B and C all unregistered, A is sent and the reopening leaves the query on A; next()
    // leads to B, which is sent in turn. The query is back on A, next() finds B registered and
    // only checks its items, then C follows. Each reopening adds an invoice to the set, so there
    // is at most one per invoice and the walk ends.
    for (Q_NotasFiscais->first(); !Q_NotasFiscais->eof(); Q_NotasFiscais->next()) {
        const double nota = Q_NotasFiscais->field(QStringLiteral("id_nota_fiscal")).asFloat();
        const QString texto = u("Nota Fiscal Documento: ") + campo(Q_NotasFiscais, "numero") + u(" Série: ") + campo(Q_NotasFiscais, "serie");
        if (campo(Q_NotasFiscais, "id_monitoramento_nota").isEmpty()) {
            // insert reports false in second when the number is already there. The continue still
            // moves to the next row, so such an invoice is stepped over and not tried again.
            if (!enviadas.insert(qint64(nota)).second) continue;
            vSequencialNota = nota;
            exibirLog(texto, clBlack);
            if (!enviarNotasFiscais(AIdAPI, QStringLiteral("enviarNotasFiscais"))) return;
            continue;
        }
        exibirLog(texto + u(" já está integrado com Ravex"), clHighlight());
        vSequencialNota = nota;
        // Leaves the invoices where they are, so after this branch the walk simply goes on with
        // the next row.
        abrirItensNota(nota);
        exibirLog(u("Verificando Itens Pendentes de Nota Fiscal Integrada"), clBlack);
        // A failed item ends the whole send here, and the closing line is not shown.
        if (!enviarItensPendentes(AIdAPI)) return;
    }
    exibirLog(u("Notas Fiscal Concluída"), clGreen);
}

} // namespace U_IntegracaoMonitoramentoViagens
