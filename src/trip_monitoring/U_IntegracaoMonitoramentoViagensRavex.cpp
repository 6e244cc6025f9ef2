// The route-planning provider of layout "X": the order side of the provider's registry (client
// type, state and city, client, product, order, order item) with the order dispatch, the data
// queries of its processes and the route import's order checks. Values put into addresses are
// percent-encoded.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagensOperacao.h"

#include <set>
#include <nlohmann/json.hpp>
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"
#include "trip_monitoring/api/RoutePlanningContext.h"

namespace trip_monitoring::api {

RoutePlanningContext& routePlanningContext()
{
    // A function-local static gives one context for the whole process, built on the first call. It
    // is returned by reference, so a change made through it is seen by each later reader.
    static RoutePlanningContext contexto;
    return contexto;
}

// Replaces the whole shared context by assignment. A field left unset in the argument is therefore
// unset afterwards too, even if an earlier call had filled it.
void setRoutePlanningContext(const RoutePlanningContext& context) { routePlanningContext() = context; }

} // namespace trip_monitoring::api

namespace U_IntegracaoMonitoramentoViagens {

using namespace operacao;

// ---- Data of the current order ----

void TF_IntegracaoMonitoramentoViagens::openQuerys(const QString& vProcesso)
{
    // Under another layout the method returns before touching a query, so the caller's queries
    // keep the state they had.
    if (layoutIntegracao() != u"X") return;
    if (vProcesso == u"MonitoramentoRavex") {
        abrirConsultasViagem();
        return;
    }
    if (vProcesso != u"EnviaPedidoRavex") return;
    // Q_Pedido stands for both queries: they are created together on the first call and reused
    // afterwards. Creating one without the other would break this test.
    if (!Q_Pedido) {
        const auto query = [this](const char* nome) {
            auto* q = new plat::db::Query(this);
            q->setObjectName(QString::fromLatin1(nome));
            return q;
        };
        Q_Pedido = query("Q_Pedido");
        Q_ValidaClienteRavex = query("Q_ValidaClienteRavex");
    }
    // The order dispatch calls this method again after it stores an identifier. Closing and
    // reopening is what makes the new value visible, since the rows already read keep the old one.
    Q_Pedido->close();
    // Address, district and postal code come from the delivery place when the order has one, else
    // from the client. State, coordinates and the stored ids fall back to the client value by
    // value through NVL. The client is the shipping one (CODIGO_CLIENTE_REMESSA) when set, else
    // the order's own. identificaUF records whose state was taken: a place with UF 'PR' gives
    // 'localEntrega', a place without a state, or no place at all, gives 'cliente'.
    // gravarLocalizacao relies on that mark.
    Q_Pedido->sql.assign({
        QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO sequencial_pedido, P.DATA_ENTREGA data_entrega, P.DATA_EMISSAO data_emissao,"),
        QStringLiteral("       P.VALOR valor, P.OBSERVACAO observacao, C.CODIGO_CLIENTE codigo_cliente, C.CGC cgc,"),
        QStringLiteral("       C.INSCRICAO_ESTADUAL inscricao_estadual, C.RAZAO_SOCIAL razao_social, C.E_MAIL e_mail, C.CONTATO contato,"),
        QStringLiteral("       SUBSTR(KALVO.SO_NUMERO(KALVO_VEN.PKG_ENTIDADE.TELEFONE_ENTIDADE(C.ID_ENTIDADE, NULL)), 1, 20) TELEFONE,"),
        QStringLiteral("       DECODE(L.ID_LOCAL_ENTREGA, NULL, C.ENDERECO || DECODE(C.NUMERO, NULL, NULL, ', ' || C.NUMERO),"),
        QStringLiteral("              L.ENDERECO || DECODE(L.NUMERO, NULL, NULL, ', ' || L.NUMERO)) ENDERECO,"),
        QStringLiteral("       NVL(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO), ' ') BAIRRO,"),
        QStringLiteral("       SUBSTR(KALVO.SO_NUMERO(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.CEP, L.CEP)), 1, 10) CEP,"),
        QStringLiteral("       NVL(L.LONGITUDE, NVL(C.LONGITUDE, '0')) longitude, NVL(L.LATITUDE, NVL(C.LATITUDE, '0')) latitude,"),
        QStringLiteral("       NVL(L.UF, C.UF) UF, NVL(CL.NOME, C.CIDADE) cidade,"),
        QStringLiteral("       DECODE(L.UF, NULL, 'cliente', 'localEntrega') identificaUF,"),
        QStringLiteral("       NVL(L.ID_CIDADE_RAVEX, C.ID_CIDADE_RAVEX) id_cidade_Ravex, NVL(L.ID_UF_RAVEX, C.ID_UF_RAVEX) id_uf_ravex,"),
        QStringLiteral("       L.ID_LOCAL_ENTREGA sequencial_local_entrega, TC.ID_INTEGRACAO_RAVEX grupoReferenciaId,"),
        QStringLiteral("       C.ID_INTEGRACAO_RAVEX pontoReferenciaId, P.ID_INTEGRACAO_RAVEX ped_integracao_ravex"),
        QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C, KALVO_FIN.TIPO_CLIENTE TC, KALVO_FIN.LOCAL_ENTREGA L,"),
        QStringLiteral("       KALVO_FIN.CIDADE CL"),
        QStringLiteral(" WHERE P.CODIGO_EMPRESA = :codigo_empresa"),
        QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
        QStringLiteral("   AND C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)"),
        QStringLiteral("   AND TC.SEQUENCIAL_TIPO_CLIENTE(+) = C.SEQUENCIAL_TIPO_CLIENTE"),
        QStringLiteral("   AND L.ID_LOCAL_ENTREGA(+) = P.ID_LOCAL_ENTREGA"),
        QStringLiteral("   AND CL.CODIGO_CIDADE(+) = L.CODIGO_CIDADE")});
    // Both keys are needed: an order number that belongs to another company finds no row here.
    Q_Pedido->param(QStringLiteral("codigo_empresa")).setAsFloat(vCodigoEmpresa);
    Q_Pedido->param(QStringLiteral("sequencial_pedido")).setAsFloat(vSequencialPedido);
    Q_Pedido->open();
    Q_ValidaClienteRavex->close();
    Q_ValidaClienteRavex->sql.assign({
        QStringLiteral("SELECT C.CODIGO_CLIENTE codigo_cliente, C.SEQUENCIAL_TIPO_CLIENTE sequencial_tipo_cliente,"),
        QStringLiteral("       C.ID_INTEGRACAO_RAVEX cliente_integracao_ravex, TC.ID_INTEGRACAO_RAVEX tipo_cliente_integracao_ravex"),
        QStringLiteral("  FROM KALVO_FIN.CLIENTE C, KALVO_FIN.TIPO_CLIENTE TC"),
        QStringLiteral(" WHERE C.CODIGO_CLIENTE = :codigo_cliente"),
        QStringLiteral("   AND TC.SEQUENCIAL_TIPO_CLIENTE(+) = C.SEQUENCIAL_TIPO_CLIENTE")});
    // This query depends on the one above being open, because its client code is the shipping
    // client chosen there and not a value handed in by the caller.
    Q_ValidaClienteRavex->param(QStringLiteral("codigo_cliente")).setAsFloat(campo(Q_Pedido, "codigo_cliente").toDouble());
    Q_ValidaClienteRavex->open();
    // These two members are the keys under which enviarPontoReferencia, alterarPontoReferencia and
    // enviarGrupoReferencia write back the ids they receive. They must belong to the current
    // order, so they are refreshed with each opening.
    vCodigoCliente = campo(Q_ValidaClienteRavex, "codigo_cliente").toDouble();
    vSequencialTipoCliente = campo(Q_ValidaClienteRavex, "sequencial_tipo_cliente").toDouble();
}

namespace {

// Opens the items of one order together with the stored ids of order, product and item. Those ids
// are as old as the opening, so the dispatch opens it once before the products and again before
// the items.
void abrirItens(plat::db::Query* q, double empresa, double pedido)
{
    q->close();
    // COUNT(*) OVER () repeats the number of returned rows on each row, so the total can be read
    // without a second query. The product join is an inner one: an item without a matching product
    // is neither returned nor counted. The order by item key makes repeated openings walk the
    // items in the same sequence.
    q->sql.assign({
        QStringLiteral("SELECT I.QUANTIDADE quantidade, I.VALOR_UNITARIO valor_unitario, I.SEQUENCIAL_ITEM_PEDIDO sequencial_item_pedido,"),
        QStringLiteral("       I.ID_INTEGRACAO_RAVEX item_integracao_ravex, PE.ID_INTEGRACAO_RAVEX ped_integracao_ravex,"),
        QStringLiteral("       PR.ID_INTEGRACAO_RAVEX prod_integracao_ravex, PR.CODIGO_PRODUTO codigo_produto,"),
        QStringLiteral("       PR.SEQUENCIAL_PRODUTO sequencial_produto, PR.DESCRICAO descricao, PR.UNIDADE_MEDIDA_INDEA unidade_medida_indea,"),
        QStringLiteral("       PR.PESO_BRUTO peso_bruto, PR.PESO_LIQUIDO peso_liquido, PR.PRECO_VENDA preco_venda,"),
        QStringLiteral("       COUNT(*) OVER () total_registro"),
        QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.PEDIDO PE, KALVO_VEN.PRODUTO PR"),
        QStringLiteral(" WHERE PE.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND PE.CODIGO_EMPRESA = :codigo_empresa"),
        QStringLiteral("   AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
        QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
        QStringLiteral(" ORDER BY I.SEQUENCIAL_ITEM_PEDIDO")});
    q->param(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    q->param(QStringLiteral("sequencial_pedido")).setAsFloat(pedido);
    q->open();
}

// The average stock weight of an item: its own, else the product's net weight, else 0.
const char* const kPesoMedio = "NVL(I.PESO_MEDIO_ESTOQUE, NVL(PR.PESO_LIQUIDO, 0))";

// Opens one row per product code with a box count and a gross weight. The product is outer-joined,
// unlike in abrirItens, so an item without a product still adds its weight, under a null code.
void abrirPeso(plat::db::Query* q, double empresa, double pedido)
{
    const QString medio = QString::fromLatin1(kPesoMedio);
    // Shipped items use their shipped figures unless the loading mode is 'b'. The NVL on the mode
    // matters: in Oracle a null compared with 'b' is not true, so without it a shipped item with
    // no mode would drop to the unshipped branches.
    const QString expedido = QStringLiteral("NVL(I.EXPEDIDO, 0) = 1 AND NVL(I.MODO_EMBARQUE, ' ') <> 'b'");
    q->close();
    // For unshipped items of type 'u' the quantity is already the box count and the weight is
    // quantity times average: 3 units of 2.5 weigh 7.5. For other types the quantity is the weight
    // and the boxes are quantity over average, at least 1: 50 over 20 gives 2.5, 10 over 20 gives
    // 1. Rounding follows the sum, so these two under one code give 3.5 and then 4. The 'd' in the
    // format is the session's decimal sign, hence the REPLACE that turns a comma into a point.
    q->sql.assign({
        QStringLiteral("SELECT PR.CODIGO_PRODUTO codigo_produto,"),
        QStringLiteral("       REPLACE(TO_CHAR(ROUND(SUM(CASE WHEN ") + expedido
            + QStringLiteral(" THEN DECODE(NVL(I.QUANTIDADE_EXPEDIDO, 0), 0, I.QUANTIDADE, I.QUANTIDADE_EXPEDIDO)"),
        QStringLiteral("            WHEN I.TIPO_UNIDADE_MEDIDA = 'u' THEN NVL(I.QUANTIDADE, 1)"),
        QStringLiteral("            WHEN ") + medio + QStringLiteral(" = 0 OR I.QUANTIDADE / ") + medio
            + QStringLiteral(" < 1 THEN 1 ELSE I.QUANTIDADE / ") + medio + QStringLiteral(" END)),"),
        QStringLiteral("         'FM9999999999999d00'), ',', '.') quantidade_caixa,"),
        QStringLiteral("       REPLACE(TO_CHAR(SUM(CASE WHEN ") + expedido
            + QStringLiteral(" THEN DECODE(NVL(I.QUANTIDADE_PESO, 0), 0, I.QUANTIDADE, I.QUANTIDADE_PESO)"),
        QStringLiteral("            WHEN I.TIPO_UNIDADE_MEDIDA = 'u' THEN I.QUANTIDADE * ") + medio
            + QStringLiteral(" ELSE I.QUANTIDADE END),"),
        QStringLiteral("         'FM9999999999999d00'), ',', '.') peso_bruto, 0 volume"),
        QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.PRODUTO PR, KALVO_VEN.PEDIDO P"),
        QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND P.CODIGO_EMPRESA = :codigo_empresa"),
        QStringLiteral("   AND I.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
        QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO(+) = I.SEQUENCIAL_PRODUTO"),
        QStringLiteral(" GROUP BY PR.CODIGO_PRODUTO"),
        QStringLiteral(" ORDER BY PR.CODIGO_PRODUTO")});
    q->param(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    q->param(QStringLiteral("sequencial_pedido")).setAsFloat(pedido);
    q->open();
}

// The order's gross weight: the sum over its product codes, with two decimals and a point.
QString pesoTotal(plat::db::Query* q)
{
    double total = 0;
    for (q->first(); !q->eof(); q->next()) total += ponto(q->field(QStringLiteral("peso_bruto")).asString()).toDouble();
    // Rows of "12.50" and "7.50" give "20.00"; a query without rows gives "0.00", not an empty
    // text.
    return QString::number(total, 'f', 2);
}

} // namespace

// ---- Order-side members ----

bool TF_IntegracaoMonitoramentoViagens::enviarGrupoReferencia(double AIdAPI, const QString& ARecurso)
{
    const auto& contexto = trip_monitoring::api::routePlanningContext();
    // The description is dereferenced below, so it has to be checked first. The code counts on
    // abortSilently not coming back: past this block the value is taken as present.
    if (!contexto.descricaoTipoCliente) {
        exibirLog(u("Descrição do tipo de cliente do roteirizador não informada, nada foi enviado."), clRed);
        plat::abortSilently();
    }
    // An operation is described rather than carried out here: the texts are plain fields, and
    // corpo, gravar and chave are callbacks that build the body, store an id and supply a key.
    // executarOperacao receives the description with the API id and the resource name. The sibling
    // methods below follow the same pattern and differ only in what they fill in.
    OperacaoRest op;
    op.progresso = u("Enviando Tipo de Cliente...");
    op.sucesso = u("Tipo de Cliente enviado com sucesso...");
    op.descricao = u("Confirmação de Envio do Grupo de Referência Concluído");
    op.pendente = u("Envio de Grupo de Referência Pendente");
    op.falha = u("Atenção! Falha no Envio do Grupo de Referência - ");
    const QString chave = campo(Q_ValidaClienteRavex, "tipo_cliente_integracao_ravex");
    // The text is copied and captured by value, so the body does not depend on the shared context
    // when it is built.
    const QString nome = *contexto.descricaoTipoCliente;
    op.corpo = [nome] { return Json{{"nome", s(nome)}}; };
    // executar takes text parameters in its second argument and numeric ones in its third. Once
    // the id is stored on the client type, later orders of clients of that type find it in
    // openQuerys and skip this operation.
    op.gravar = [this](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = :id WHERE SEQUENCIAL_TIPO_CLIENTE = :chave")},
                 {{"id", id}}, {{"chave", vSequencialTipoCliente}});
    };
    op.chave = [chave](const QString&) { return chave; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

namespace {

// The reference point's members up to grupoReferenciaId.
Json pontoReferencia(plat::db::Query* p)
{
    // Every member is sent as a JSON string, the coordinates included. The address is the one
    // openQuerys chose, so it may be the delivery place's although the name and tax number are the
    // client's. cidadeId is not set here; enviarPontoReferencia adds it, alterarPontoReferencia
    // sends the body without it.
    const auto c = [p](const char* nome) { return s(campo(p, nome)); };
    return Json{{"codigo", c("CODIGO_CLIENTE")},       {"tipoPessoa", "F"},        {"cnPjCpf", c("CGC")},
                {"numeroIdentificacao", c("INSCRICAO_ESTADUAL")},                  {"nome", c("RAZAO_SOCIAL")},
                {"telefone", c("TELEFONE")},           {"email", c("E_MAIL")},     {"contato", c("CONTATO")},
                {"endereco", c("ENDERECO")},           {"complemento", ""},        {"bairro", c("BAIRRO")},
                {"cep", c("CEP")},                     {"latitude", c("latitude")}, {"longitude", c("longitude")},
                {"grupoReferenciaId", c("grupoReferenciaId")}};
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::enviarPontoReferencia(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.progresso = u("Enviando Ponto de Referencia...");
    op.sucesso = u("Ponto de Referência enviado com sucesso...");
    op.descricao = u("Envio de Ponto de Referência Concluído");
    op.pendente = u("Envio de Ponto de Referência Pendente");
    op.falha = u("Atenção! Falha no Envio do Ponto de Referência - ");
    // The body reads Q_Pedido when it is built and not when the operation is described, so the
    // query must be open on the current order at that moment.
    op.corpo = [this] {
        Json j = pontoReferencia(Q_Pedido);
        const QString cidade = campo(Q_Pedido, "id_cidade_Ravex");
        // A new point cannot be sent without its city id. In the dispatch ObterCidade runs earlier
        // and the queries are reopened in between; if the id is still empty here, the message is
        // logged and the send is given up.
        if (cidade.isEmpty()) {
            exibirLog(u("cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na plataforma "
                        "Ravex e envie novamente."),
                      clRed);
            plat::abortSilently();
        }
        j["cidadeId"] = s(cidade);
        return j;
    };
    // The id goes to the client, not to the order or the delivery place, so the client's other
    // orders share one reference point.
    op.gravar = [this](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_CLIENTE = :chave")}, {{"id", id}},
                 {{"chave", vCodigoCliente}});
    };
    op.chave = [](const QString& id) { return id; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// Updates a point that is already registered, so pontoReferenciaId must be filled: it completes
// the address of the request. It uses the data openQuerys loaded but is not one of the steps of
// enviarPedidoRavex.
bool TF_IntegracaoMonitoramentoViagens::alterarPontoReferencia(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.metodo = "PUT";
    op.progresso = u("Alterando Ponto de Referência...");
    op.sucesso = u("Ponto de Referência alterado com sucesso...");
    op.descricao = u("Update de Ponto de Referência Concluído");
    // Here the pending text is the number of the current romaneio instead of a sentence. The cast
    // keeps it whole: QString::number on a double would write 1234567 as 1.23457e+06.
    op.pendente = QString::number(qint64(vSequencialRomaneio));
    op.falha = u("Atenção! Falha na Alteração do Ponto de Referência - ");
    op.fechamento.clear();
    op.membro = u("id");
    // The resource is used as a prefix with the encoded id appended, while the operations further
    // down replace a named placeholder inside it.
    op.endereco = [this](const QString& r) { return r + plat::net::percentEncoded(campo(Q_Pedido, "pontoReferenciaId")); };
    op.corpo = [this] { return pontoReferencia(Q_Pedido); };
    op.gravar = [this](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_CLIENTE = :chave")}, {{"id", id}},
                 {{"chave", vCodigoCliente}});
    };
    op.chave = [](const QString& id) { return id; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

namespace {

// The state or city id goes to the delivery place when the order has one that holds the state,
// else to the client.
void gravarLocalizacao(plat::db::Query* p, const char* coluna, const QString& id)
{
    const QString local = campo(p, "sequencial_local_entrega");
    // A column name cannot be a bound parameter, so it is joined into the statement. It must stay
    // a fixed literal, as it is in both callers; the id and the key are bound.
    const QString col = QString::fromLatin1(coluna);
    // This follows the choice made in openQuerys, so the id lands beside the state it was looked
    // up for. If the order has a delivery place whose UF is null, the client's state was used and
    // the client receives the id.
    if (campo(p, "identificaUF") == u"localEntrega" && !local.isEmpty())
        executar({QStringLiteral("UPDATE KALVO_FIN.LOCAL_ENTREGA SET ") + col + QStringLiteral(" = :id WHERE ID_LOCAL_ENTREGA = :chave")},
                 {{"id", id}}, {{"chave", local.toDouble()}});
    else
        executar({QStringLiteral("UPDATE KALVO_FIN.CLIENTE SET ") + col + QStringLiteral(" = :id WHERE CODIGO_CLIENTE = :chave")},
                 {{"id", id}}, {{"chave", campo(p, "codigo_cliente").toDouble()}});
}

} // namespace

// The state or city look-up: `nome` names the operation ("Estado", "Cidade") in its texts.
static TF_IntegracaoMonitoramentoViagens::OperacaoRest localizacao(TF_IntegracaoMonitoramentoViagens& t, const char* nome,
                                                                    const char* coluna, const char* encontrado)
{
    using Op = TF_IntegracaoMonitoramentoViagens::OperacaoRest;
    // The name is joined into each text, so "Estado" gives "Buscando Estado..." and "Obter"
    // followed directly by the name, "ObterEstado".
    const QString n = QString::fromLatin1(nome);
    Op op;
    op.metodo = "GET";
    op.progresso = u("Buscando ") + n + u("...");
    op.sucesso = n + u(encontrado);
    op.descricao = u("Obter") + n;
    op.pendente = u("Localiza Obter") + n + u(" Pendente");
    op.falha = u("Atenção! Falha no Obter") + n + u(" - ");
    op.paradaMarca = true;
    op.fim = Op::Fim::FalsoEMarca;
    op.recusa = Op::Recusa::Destaque;
    op.linhaRecusa = n + u(" não encontrada");
    op.membro = u("id");
    // The form is captured by reference and the column as a bare pointer. Both hold because the
    // callers run the operation before they return and pass a string literal as the column.
    op.gravar = [&t, coluna](const QString& id) { gravarLocalizacao(t.Q_Pedido, coluna, id); };
    // The order number is read now and kept by value, so the key stays that of this order and the
    // received id is ignored.
    const QString chave = campo(t.Q_Pedido, "sequencial_pedido");
    op.chave = [chave](const QString&) { return chave; };
    return op;
}

bool TF_IntegracaoMonitoramentoViagens::ObterEstado(double AIdAPI, const QString& ARecurso)
{
    // After an earlier error no request is made, yet the result is true. A caller that stops on
    // false therefore goes on to its next step.
    if (vErro) return true;
    OperacaoRest op = localizacao(*this, "Estado", "ID_UF_RAVEX", " encontrado com sucesso...");
    // The address is taken by value because replace edits the string in place. For a client in PR,
    // ":sigla" becomes PR; the country is a constant that needs no encoding.
    op.endereco = [this](QString r) {
        return r.replace(QStringLiteral(":sigla"), plat::net::percentEncoded(campo(Q_Pedido, "UF")))
            .replace(QStringLiteral(":pais"), QStringLiteral("Brasil"));
    };
    return executarOperacao(op, AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::ObterCidade(double AIdAPI, const QString& ARecurso)
{
    if (vErro) return true;
    OperacaoRest op = localizacao(*this, "Cidade", "ID_CIDADE_RAVEX", " encontrado com sucesso...");
    // Needs the state id in Q_Pedido, so the queries must have been reopened after ObterEstado
    // stored it. City names often hold spaces and accents, which is why the name is encoded before
    // it enters the address.
    op.endereco = [this](QString r) {
        return r.replace(QStringLiteral(":estadoId"), plat::net::percentEncoded(campo(Q_Pedido, "id_uf_ravex")))
            .replace(QStringLiteral(":nome"), plat::net::percentEncoded(campo(Q_Pedido, "cidade")));
    };
    return executarOperacao(op, AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarProdutos(double AIdAPI, const QString& ARecurso)
{
    // Cast to an integer because QString::number on a double keeps six significant digits and
    // would shorten a longer key in the messages.
    const QString produto = QString::number(qint64(vSequencialProduto));
    OperacaoRest op;
    op.progresso = u("Enviando Produto: ") + produto;
    op.sucesso = u("Produto: ") + produto + u(" enviado com sucesso!");
    op.descricao = u("Envio de Produto Concluído");
    op.pendente = u("Envio de Produto Pendente");
    op.falha = u("Atenção! Falha no Envio do Produto - ");
    op.fim = OperacaoRest::Fim::Falso;
    // The body is taken from the row Q_ItemPedido rests on, so the caller must not move the query
    // between setting vSequencialProduto and this call.
    op.corpo = [this] {
        const auto c = [this](const char* nome) { return s(campo(Q_ItemPedido, nome)); };
        return Json{{"codigo", c("codigo_produto")},
                    {"descricao", c("descricao")},
                    {"unidade", c("unidade_medida_indea")},
                    {"pesoLiquido", c("peso_liquido")},
                    {"pesoBruto", c("peso_bruto")}};
    };
    // The id belongs to the product and not to the item, so later orders with the same product
    // find it in abrirItens and do not send it again.
    op.gravar = [this](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_VEN.PRODUTO SET ID_INTEGRACAO_RAVEX = :id WHERE SEQUENCIAL_PRODUTO = :chave")}, {{"id", id}},
                 {{"chave", vSequencialProduto}});
    };
    op.chave = [produto](const QString&) { return produto; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarPedido(double AIdAPI, const QString& ARecurso)
{
    if (!Q_Peso) {
        Q_Peso = new plat::db::Query(this);
        Q_Peso->setObjectName(QStringLiteral("Q_Peso"));
    }
    // The weights are opened before the operation is described because the body callback sums
    // them. They depend only on the company and the current order.
    abrirPeso(Q_Peso, vCodigoEmpresa, vSequencialPedido);
    OperacaoRest op;
    op.progresso = u("Enviando Pedido");
    op.descricao = u("Confirmação de Envio do Pedido Concluído");
    op.pendente = u("Envio de Pedido Pendente");
    op.falha = u("Atenção! Falha no Envio do Pedido - ");
    op.fechamento = u(", verique no console de integração");
    op.fim = OperacaoRest::Fim::Falso;
    op.corpo = [this] {
        // Every product code's weight counts; the query has no net weight, the gross one goes twice.
        const std::string peso = s(pesoTotal(Q_Peso));
        // pontoReferenciaId is the client's stored id, so a freshly registered client must be
        // reread through openQuerys before this runs. The weights and the value carry a decimal
        // point, and the dates pass through isoUtc.
        return Json{{"numero", s(campo(Q_Pedido, "SEQUENCIAL_PEDIDO"))},
                    {"estimativaEntrega", s(isoUtc(Q_Pedido, "DATA_ENTREGA"))},
                    {"dataPedido", s(isoUtc(Q_Pedido, "DATA_EMISSAO"))},
                    {"pesoBruto", peso},
                    {"pesoLiquido", peso},
                    {"valorPedido", s(ponto(campo(Q_Pedido, "valor")))},
                    {"observacoes", s(campo(Q_Pedido, "OBSERVACAO"))},
                    {"unidadeId", s(campo(Q_Parametros, "id_empresa_ravex"))},
                    {"pontoReferenciaId", s(campo(Q_Pedido, "pontoReferenciaId"))}};
    };
    // This stored id has two uses: a later run sees it and does not send the order twice, and the
    // items put it into their address.
    op.gravar = [this](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_VEN.PEDIDO SET ID_INTEGRACAO_RAVEX = :id WHERE SEQUENCIAL_PEDIDO = :chave")}, {{"id", id}},
                 {{"chave", vSequencialPedido}});
    };
    op.chave = [](const QString& id) { return id; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarItensPedido(double AIdAPI, const QString& ARecurso)
{
    const QString item = QString::number(qint64(vSequencialItemPedido));
    OperacaoRest op;
    op.progresso = u("Enviando Item: ") + item;
    op.sucesso = u("Itens do Pedido: ") + item + u(" enviado com sucesso...");
    op.descricao = u("Confirmação de Envio de Itens do Pedido Concluído");
    op.pendente = u("Envio de Itens do Pedido Pendente");
    op.falha = u("Atenção! Falha no Envio de Itens do Pedido - ");
    op.fim = OperacaoRest::Fim::Falso;
    op.recusa = OperacaoRest::Recusa::Quieta;
    // The order id comes from the item query, which joins the order. abrirItens must therefore run
    // after enviarPedido has stored it, or the address would hold an empty id.
    op.endereco = [this](QString r) {
        return r.replace(QStringLiteral(":id_pedido"), plat::net::percentEncoded(campo(Q_ItemPedido, "ped_integracao_ravex")));
    };
    // The product is named by its stored id, not by its local code, so enviarProdutos must have
    // run and the items must have been reopened since.
    op.corpo = [this] {
        return Json{{"quantidade", s(campo(Q_ItemPedido, "quantidade"))},
                    {"valorUnitario", s(ponto(campo(Q_ItemPedido, "valor_unitario")))},
                    {"produtoId", s(campo(Q_ItemPedido, "prod_integracao_ravex"))}};
    };
    // Storing the id per item is what lets an interrupted order resume at the first item without
    // one.
    op.gravar = [this](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_VEN.ITEM_PEDIDO SET ID_INTEGRACAO_RAVEX = :id WHERE SEQUENCIAL_ITEM_PEDIDO = :chave")},
                 {{"id", id}}, {{"chave", vSequencialItemPedido}});
    };
    op.chave = [item](const QString&) { return item; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// ---- Order checks of the route import ----

namespace {

// Whether the query over the company's order finds a row.
bool existe(const QString& sql, double empresa, double pedido)
{
    // The query is local and shares no state with the form's queries, so a check can run while
    // those are being walked. The statement passed in has to name both parameters set below.
    plat::db::Query q;
    q.sql.assign({sql});
    q.param(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    q.param(QStringLiteral("sequencial_pedido")).setAsFloat(pedido);
    q.open();
    return !q.isEmpty();
}

} // namespace

// True means the order must not be imported, and the reason is already logged. The same answer
// comes for an order that does not exist at all, because only a row with this number and this
// company gives false. The first argument is not used.
bool TF_IntegracaoMonitoramentoViagens::PedidoDeOutraEmpresa(const QString&, double empresa, double pedido)
{
    if (existe(QStringLiteral("SELECT 1 FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :sequencial_pedido AND CODIGO_EMPRESA = :codigo_empresa"),
               empresa, pedido))
        return false;
    exibirLog(u("Pedido não é da empresa corrente"), clRed);
    return true;
}

// True blocks the import. The join to ROMANEIO makes the link count only when that romaneio
// exists: an empty or dangling SEQUENCIAL_ROMANEIO gives false.
bool TF_IntegracaoMonitoramentoViagens::PedidoJaVinculado(const QString&, double empresa, double pedido)
{
    if (!existe(QStringLiteral("SELECT 1 FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ROMANEIO R WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido"
                               " AND P.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"),
                empresa, pedido))
        return false;
    exibirLog(u("Pedido já está vinculado a um romaneio"), clRed);
    return true;
}

// Situations 'C' and 'R' both count as cancelled, and true blocks the link. An order not found for
// the company gives false. The romaneio number serves only the message.
bool TF_IntegracaoMonitoramentoViagens::PedidoCancelado(const QString&, double empresa, double pedido, double romaneio)
{
    if (!existe(QStringLiteral("SELECT 1 FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :sequencial_pedido"
                               " AND CODIGO_EMPRESA = :codigo_empresa AND SITUACAO IN ('C', 'R')"),
                empresa, pedido))
        return false;
    exibirLog(u("O Pedido ") + QString::number(qint64(pedido)) + u(" está cancelado e não será vinculado ao Romaneio ")
                  + QString::number(qint64(romaneio)),
              clRed);
    return true;
}

// ---- The order dispatch ----

void TF_IntegracaoMonitoramentoViagens::marcarPedidoIntegrado()
{
    if (!Q_PedidoIntegracao) {
        Q_PedidoIntegracao = new plat::db::Query(this);
        Q_PedidoIntegracao->setObjectName(QStringLiteral("Q_PedidoIntegracao"));
    }
    // The order is looked up by its number alone; the company is not part of the condition.
    Q_PedidoIntegracao->close();
    Q_PedidoIntegracao->sql.assign({QStringLiteral("SELECT ID_PEDIDO_INTEGRACAO id_pedido_integracao, SITUACAO_INTEGRACAO situacao_integracao"),
                                    QStringLiteral("  FROM KALVO_VEN.PEDIDO_INTEGRACAO WHERE SEQUENCIAL_PEDIDO = :sequencial_pedido")});
    Q_PedidoIntegracao->param(QStringLiteral("sequencial_pedido")).setAsFloat(vSequencialPedido);
    Q_PedidoIntegracao->open();
    // Three outcomes: a row already at 'E' is left as it is, a row in another situation is set to
    // 'E', and with no row one is inserted. Repeating the call for an order with a row at 'E'
    // writes nothing.
    if (!Q_PedidoIntegracao->isEmpty()) {
        if (campo(Q_PedidoIntegracao, "situacao_integracao") != u"E")
            executar({QStringLiteral("UPDATE KALVO_VEN.PEDIDO_INTEGRACAO SET SITUACAO_INTEGRACAO = 'E' WHERE ID_PEDIDO_INTEGRACAO = :id")}, {},
                     {{"id", Q_PedidoIntegracao->field(QStringLiteral("id_pedido_integracao")).asFloat()}});
    } else {
        executar({QStringLiteral("INSERT INTO KALVO_VEN.PEDIDO_INTEGRACAO (ID_PEDIDO_INTEGRACAO, SEQUENCIAL_PEDIDO, SITUACAO_PEDIDO,"),
                  QStringLiteral("       SITUACAO_INTEGRACAO, NOME_ARQUIVO) VALUES (:id, :pedido, 'F', 'E', 'API')")},
                 {}, {{"id", Sequence(QStringLiteral("kalvo_ven.sq_pedido_integracao"))}, {"pedido", vSequencialPedido}});
    }
}

// Sends each chosen order in the sequence its references demand: client type, state, city, client,
// products, order, items. Each step is skipped when its id is already stored, so a run that broke
// off can be started again and picks up where it stopped. A step that returns false ends the whole
// run, not just that order, and the orders after it stay unsent.
void TF_IntegracaoMonitoramentoViagens::enviarPedidoRavex(double AIdAPI)
{
    if (!Q_ItemPedido) {
        Q_ItemPedido = new plat::db::Query(this);
        Q_ItemPedido->setObjectName(QStringLiteral("Q_ItemPedido"));
    }
    // The list has a query of its own because the steps in the loop reopen the form's queries, and
    // its position has to survive that.
    plat::db::Query pedidos;
    // The orders to send are the numbers held in KALVO.CLAUSULA_IN under key 1, which must be
    // filled before this call. An empty selection leaves the loop without a pass.
    pedidos.sql.assign({QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM KALVO_VEN.PEDIDO"),
                        QStringLiteral(" WHERE SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                        QStringLiteral(" ORDER BY SEQUENCIAL_PEDIDO")});
    pedidos.open();
    for (pedidos.first(); !pedidos.eof(); pedidos.next()) {
        // The current order is passed on through this member: openQuerys, the operations and
        // marcarPedidoIntegrado read it, so it has to be set before any of them.
        vSequencialPedido = pedidos.field(0).asFloat();
        const QString pedido = QString::number(qint64(vSequencialPedido));
        exibirLog(u("Integrando Pedido ") + pedido + u("..."), clBlack);
        openQuerys(u("EnviaPedidoRavex"));
        if (campo(Q_ValidaClienteRavex, "tipo_cliente_integracao_ravex").isEmpty()
            && !enviarGrupoReferencia(AIdAPI, QStringLiteral("enviarGrupoReferencia")))
            return;
        // The client type may have received its id just now. Without this reopening the reference
        // point would be sent with an empty grupoReferenciaId.
        openQuerys(u("EnviaPedidoRavex"));
        // A stored city id is taken as proof that the state is settled too, so both look-ups are
        // skipped.
        if (campo(Q_Pedido, "id_cidade_Ravex").isEmpty()) {
            if (campo(Q_Pedido, "id_uf_ravex").isEmpty()) {
                if (!ObterEstado(AIdAPI, QStringLiteral("obterEstado"))) return;
                // The city look-up asks by the state id just stored.
                openQuerys(u("EnviaPedidoRavex"));
            }
            if (campo(Q_Pedido, "id_cidade_Ravex").isEmpty() && !ObterCidade(AIdAPI, QStringLiteral("obterCidade"))) return;
        } else {
            exibirLog(u("Cidade e Estado já parametrizados..."), clBlack);
        }
        if (campo(Q_ValidaClienteRavex, "cliente_integracao_ravex").isEmpty()) {
            // Brings the city id that ObterCidade has just stored into Q_Pedido;
            // enviarPontoReferencia gives up when it finds none there.
            openQuerys(u("EnviaPedidoRavex"));
            if (!enviarPontoReferencia(AIdAPI, QStringLiteral("enviarPontoReferencia"))) return;
        }
        abrirItens(Q_ItemPedido, vCodigoEmpresa, vSequencialPedido);
        // A product on two items is registered once.
        std::set<qint64> enviados;
        for (Q_ItemPedido->first(); !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
            vSequencialProduto = Q_ItemPedido->field(QStringLiteral("sequencial_produto")).asFloat();
            // The rows keep the product id as it was when the query was opened, so a product sent
            // a moment ago still looks unsent on its next item. The set covers that: if items 1
            // and 2 both hold product 7, the first insert succeeds and sends it, the second fails
            // and is skipped. Products with a stored id never enter the set.
            if (!campo(Q_ItemPedido, "prod_integracao_ravex").isEmpty() || !enviados.insert(qint64(vSequencialProduto)).second) continue;
            if (!enviarProdutos(AIdAPI, QStringLiteral("enviarProdutos"))) return;
        }
        // The order's body needs the client's reference point id, which may have been stored after
        // the last opening.
        openQuerys(u("EnviaPedidoRavex"));
        if (campo(Q_Pedido, "ped_integracao_ravex").isEmpty() && !enviarPedido(AIdAPI, QStringLiteral("enviarPedido"))) return;
        // The second opening brings in the order id and the product ids stored since the first;
        // the item address and body are built from them.
        abrirItens(Q_ItemPedido, vCodigoEmpresa, vSequencialPedido);
        int contador = 0;
        for (Q_ItemPedido->first(); !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
            // Counted before the skip, so items sent in an earlier run count as done. With three
            // items, one of them already stored, the counter still ends at 3.
            ++contador;
            if (!campo(Q_ItemPedido, "item_integracao_ravex").isEmpty()) continue;
            vSequencialItemPedido = Q_ItemPedido->field(QStringLiteral("sequencial_item_pedido")).asFloat();
            if (!enviarItensPedido(AIdAPI, QStringLiteral("enviarItensPedido"))) return;
        }
        // Each row carries the same total, so the row the query rests on after the loop does not
        // matter. The isEmpty test avoids reading a field when there is no row.
        const int total = Q_ItemPedido->isEmpty() ? 0 : Q_ItemPedido->field(QStringLiteral("total_registro")).asInteger();
        // A failed item has already left the method, so reaching this point with equal figures
        // means each item has been gone through. An order without items compares 0 with 0 and is
        // marked as well.
        if (contador == total) {
            marcarPedidoIntegrado();
            exibirLog(u("Pedido ") + pedido + u(" integrado com sucesso..."), clGreen);
        }
        // A line of 36 dots separates the log of one order from that of the next.
        exibirLog(QString(36, QLatin1Char('.')), clBlack);
    }
}

} // namespace U_IntegracaoMonitoramentoViagens
