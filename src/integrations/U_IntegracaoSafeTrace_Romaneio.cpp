// The traceability message of an order: its boxes from the sales and production tables, the
// origin of their raw material from the deboning and slaughter tables (at the unit's database
// link when the batches came from another unit of the group), and its XML text.
#include "integrations/U_IntegracaoSafeTrace.h"

#include <stdexcept>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include "engine/links.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"

namespace U_IntegracaoSafeTrace {

using namespace WSIntegracaoSafeTrace;

namespace {

// Decodes the source's UTF-8 literals. Accented messages go through here, because fromLatin1, used
// elsewhere for plain ASCII names, would turn each accented letter into two wrong characters.
QString u(const char* s) { return QString::fromUtf8(s); }

// The text travels inside the exception as UTF-8 bytes, so whoever catches it must read what()
// back with QString::fromUtf8, as criarRomaneioSafeTrace does.
[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

// The IN-list key of the order's batch tables.
constexpr int kChaveTabelas = 20;

// A customer's group is its head office's CNPJ, else its own; an order qualifies when any
// customer of its customer's group takes part in the traceability service.
const char* const kGrupoAtivo =
    "   AND EXISTS (SELECT 1 FROM KALVO_FIN.CLIENTE G"
    "                WHERE NVL(G.CGC_MATRIZ, G.CGC) = NVL(C.CGC_MATRIZ, C.CGC)"
    "                  AND NVL(G.ATIVO_SAFE_TRACE, 0) = 1)";

// The last two arguments of TO_CHAR, spliced into the SQL as text, which is why the inner quotes
// are doubled. They fix the point as decimal mark and the comma as group mark whatever the
// session's language settings: 1234.5 becomes "1,234.500". TO_CHAR pads on the left, so each use
// is wrapped in TRIM.
const char* const kPeso = "'999G999G990D000', 'NLS_NUMERIC_CHARACTERS = ''.,'''";

QStringList linhas(std::initializer_list<QString> l) { return QStringList(l); }

// Both the message and pedidosSafeTrace run this query, so they agree on which orders qualify and
// in what sequence. Binding :SEQUENCIAL_PEDIDO to 0 switches the order filter off. The spliced
// group condition refers to the alias C, so CLIENTE has to stay in the FROM list under that name.
const QStringList kPedidos = linhas({
    QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO, PV.DESTINATARIO_SAFE_TRACE, E.SIF"),
    QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.PARAMETROS PV, KALVO_FIS.EMPRESA E, KALVO_FIN.CLIENTE C"),
    QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
    QStringLiteral("   AND (P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO OR :SEQUENCIAL_PEDIDO = 0)"),
    QStringLiteral("   AND PV.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
    QStringLiteral("   AND NVL(PV.INTEGRA_SAFE_TRACE, 0) = 1"),
    QStringLiteral("   AND E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
    QStringLiteral("   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
    QString::fromLatin1(kGrupoAtivo),
    QStringLiteral(" ORDER BY P.SEQUENCIAL_PEDIDO"),
});

// One row per batch entry shipped in a box of the order, with the order's invoices.
const QStringList kCaixas = linhas({
    QStringLiteral("SELECT LE.ID_LOTE_ENTRADA, LE.ID_TABELA_PCP,"),
    QStringLiteral("       SUBSTR(NVL((SELECT MAX(PE.CODIGO_EAN) FROM KALVO_VEN.PRODUTO_EAN PE"),
    QStringLiteral("                    WHERE PE.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO"),
    QStringLiteral("                      AND PE.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND PE.PADRAO = '13'),"),
    QStringLiteral("                  PR.CODIGO_BARRA), 1, 13) CODIGO_PRODUTO,"),
    QStringLiteral("       SUBSTR(PR.DESCRICAO, 1, 25) NOME_PRODUTO,"),
    QStringLiteral("       TRIM(TO_CHAR(IPL.PESO, %1)) PESO_LIQUIDO,").arg(QLatin1String(kPeso)),
    QStringLiteral("       SUBSTR(IPL.NUMERO_CAIXA, 1, 15) ID_CAIXA,"),
    QStringLiteral("       TO_CHAR(LE.DATA_PRODUCAO, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' DATA_DESOSSA,"),
    QStringLiteral("       DECODE(LE.DATA_ABATE, NULL, NULL, TO_CHAR(LE.DATA_ABATE, 'YYYY-MM-DD') || ' UTC') DATA_ABATE,"),
    QStringLiteral("       LE.CODIGO_SIF, NS.NOTA_SAIDA, IPL.ID_PALLET_EXPEDICAO, KALVO.SO_NUMERO(C.CGC) CNPJ_DESTINO"),
    QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.ITEM_PEDIDO_LOTE IPL,"),
    QStringLiteral("       KALVO_PCP.LOTE_ENTRADA LE, KALVO_VEN.PRODUTO PR, KALVO_FIN.CLIENTE C, KALVO_MAT.NOTA_SAIDA NS"),
    QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
    QStringLiteral("   AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"),
    QStringLiteral("   AND LE.ID_LOTE_ENTRADA = IPL.ID_LOTE"),
    QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = IPL.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
    QString::fromLatin1(kGrupoAtivo),
    QStringLiteral("   AND NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral(" ORDER BY IPL.ID_ITEM_PEDIDO_LOTE, NS.NOTA_SAIDA"),
});

// A plant that only debones bought raw material: the slaughter date and inspection number of
// the batch's production order, else of its reception item; the batch's own date first.
const QStringList kMateriaPrima = linhas({
    QStringLiteral("SELECT DECODE(NVL(LE.DATA_ABATE, OP.DATA_ABATE), NULL, NULL,"),
    QStringLiteral("              TO_CHAR(NVL(LE.DATA_ABATE, OP.DATA_ABATE), 'YYYY-MM-DD') || ' UTC') DATA_ABATE,"),
    QStringLiteral("       OP.CODIGO_SIF SIF"),
    QStringLiteral("  FROM KALVO_PCP.LOTE_ENTRADA LE"),
    QStringLiteral("  LEFT JOIN KALVO_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = LE.ID_TABELA_PCP"),
    QStringLiteral("  LEFT JOIN KALVO_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = T.ID_TABELA_PCP"),
    QStringLiteral(" WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"),
    QStringLiteral("   AND LE.ID_ITEM_RECEPCAO_PRODUTO IS NULL"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT DECODE(NVL(LE.DATA_ABATE, IR.DATA_ABATE), NULL, NULL,"),
    QStringLiteral("              TO_CHAR(NVL(LE.DATA_ABATE, IR.DATA_ABATE), 'YYYY-MM-DD') || ' UTC'),"),
    QStringLiteral("       IR.CODIGO_SIF"),
    QStringLiteral("  FROM KALVO_PCP.LOTE_ENTRADA LE, KALVO_VEN.ITEM_RECEPCAO_PRODUTO IR"),
    QStringLiteral(" WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"),
    QStringLiteral("   AND IR.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO"),
});

// The unit a batch of the order's deboning chain was received from, when it has a database link:
// through a deboning of an earlier deboning's product or through received quarters.
const QStringList kLink = linhas({
    QStringLiteral("SELECT DISTINCT U.DBLINK"),
    QStringLiteral("  FROM KALVO_PCP.ORDEM_PRODUCAO OP, KALVO_PEC.PESAGEM_DESOSSA PD, KALVO_PCP.LOTE_ENTRADA LP,"),
    QStringLiteral("       KALVO_VEN.CONSISTENCIA_ITEM_RECEPCAO CIR, KALVO.UNIDADE U"),
    QStringLiteral(" WHERE OP.ID_TABELA_PCP IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 20)"),
    QStringLiteral("   AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO"),
    QStringLiteral("   AND LP.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA"),
    QStringLiteral("   AND (PD.ID_REGISTRO_ABATE IS NULL OR LP.ID_QUARTEIO IS NOT NULL)"),
    QStringLiteral("   AND CIR.ID_LOTE_ENTRADA = LP.ID_LOTE_ENTRADA"),
    QStringLiteral("   AND U.CODIGO_EMPRESA = CIR.CODIGO_EMPRESA_ORIGEM"),
    QStringLiteral("   AND U.DBLINK IS NOT NULL"),
    QStringLiteral(" ORDER BY U.DBLINK"),
});

// The slaughter-side columns of an origin row, the same in every branch: `op` the production
// order whose weighing `pd` debones the quarter, `t` its table, `sif` the deboning batch's
// inspection number, `ent` the entity of the farm's owner. `em` is "" or "@LINK" after each
// slaughter-side table.
QStringList colunasOrigem(const QString& t, const QString& pd, const QString& sif, const QString& em)
{
    // Only the receipts table is needed together with a second link placeholder on the same line,
    // so its full name is prepared once. With an empty `em` the placeholders simply vanish and the
    // local tables are read.
    const QString rg = QStringLiteral("KALVO_PEC.RECEBIMENTO_GADO") + em;
    // The branches are joined by UNION, which matches columns by position, and consultaOrigem
    // sorts by positions 1, 11, 3 and 4. Adding or moving a column here therefore means recounting
    // that ORDER BY. The MAX subqueries keep a purchase order with several receipts, invoices or
    // GTAs from multiplying the rows: the highest value is reported. The last column has no comma
    // because the caller appends FROM.
    return {
        QStringLiteral("SELECT %1.ID_TABELA_PCP NUMERO_PEDIDO,").arg(t),
        QStringLiteral("       TO_CHAR(LA.DATA, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' DATA_ABATE,"),
        QStringLiteral("       LA.SEQUENCIA LOTE_ABATE, RA.SEQUENCIA_ABATE, RA.SEXO, Q.BANDA, RA.NUMERO_DENTES,"),
        QStringLiteral("       QC.DESCRICAO ACABAMENTO,"),
        QStringLiteral("       TRIM(TO_CHAR(DECODE(Q.BANDA, 1, CP.PESO1, CP.PESO2), %1)) PESO_CARCACA_QUENTE,")
            .arg(QLatin1String(kPeso)),
        QStringLiteral("       TO_CHAR(%1.DATA_MOVIMENTO, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' DATA_DESOSSA,").arg(pd),
        QStringLiteral("       %1.ID_PESAGEM_DESOSSA LOTE_DESOSSA, F.DESCRICAO NOME_QUARTO,").arg(pd),
        QStringLiteral("       E.SIF SIF_FRIGORIFICO, E.RAZAO_SOCIAL RAZAO_SOCIAL_FRIGORIFICO,"),
        QStringLiteral("       KALVO.SO_NUMERO(E.CGC) CNPJ_FRIGORIFICO, E.UF UF_FRIGORIFICO, E.CIDADE MUNICIPIO_FRIGORIFICO,"),
        QStringLiteral("       PRU.DESCRICAO NOME_PROPRIEDADE,"),
        QStringLiteral("       DECODE(PRU.CNPJ_PROPRIEDADE, NULL, EN.NOME, PRU.DESCRICAO) RAZAO_SOCIAL_PROPRIEDADE,"),
        QStringLiteral("       KALVO.SO_NUMERO(NVL(PRU.CNPJ_PROPRIEDADE, EN.CNPJ_CPF)) CNPJ_PROPRIEDADE,"),
        QStringLiteral("       CID.UF UF_PROPRIEDADE, PRU.NIRF NIRF_PROPRIEDADE, CID.DESCRICAO MUNICIPIO_PROPRIEDADE,"),
        QStringLiteral("       CID.LATITUDE LATITUDE_PROPRIEDADE, CID.LONGITUDE LONGITUDE_PROPRIEDADE,"),
        QStringLiteral("       PRU.NUMERO_CAR CAR, PRU.ID_PROPRIEDADE_RURAL COD_PROPRIEDADE,"),
        QStringLiteral("       (SELECT MAX(NFP.NUMERO) FROM %1 RG, KALVO_PEC.NOTA_FISCAL_PRODUTOR%2 NFP").arg(rg, em),
        QStringLiteral("         WHERE RG.ID_ORDEM_COMPRA_GADO = OCG.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("           AND NFP.ID_NOTA_FISCAL_PRODUTOR = RG.ID_NOTA_FISCAL_PRODUTOR) NF_PROPRIEDADE,"),
        QStringLiteral("       (SELECT MAX(G.NUMERO_GTA) FROM %1 RG, KALVO_PEC.GTA%2 G").arg(rg, em),
        QStringLiteral("         WHERE RG.ID_ORDEM_COMPRA_GADO = OCG.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("           AND G.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO) GTA,"),
        QStringLiteral("       %1 SIF_DESOSSA,").arg(sif),
        QStringLiteral("       (SELECT MAX(GE.DESCRICAO) FROM %1 RG, KALVO_PEC.ITEM_RECEBIMENTO_GADO%2 IRG,").arg(rg, em),
        QStringLiteral("               KALVO_PEC.ESPECIE_GADO%1 EG, KALVO_PEC.GRUPO_ESPECIE%1 GE").arg(em),
        QStringLiteral("         WHERE RG.ID_ORDEM_COMPRA_GADO = OCG.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("           AND IRG.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO"),
        QStringLiteral("           AND EG.ID_ESPECIE_GADO = IRG.ID_ESPECIE_GADO"),
        QStringLiteral("           AND GE.ID_GRUPO_ESPECIE = EG.ID_GRUPO_ESPECIE) TIPO_PROTEINA"),
    };
}

// The slaughter-side tables and their joins from the slaughter record RA of the quarter Q.
QStringList tabelasAbate(const QString& em)
{
    // These lines close the FROM list: the caller's own tables must end with a comma before them,
    // and the last line here has none. The aliases are the ones colunasOrigem and juncoesAbate
    // refer to.
    return {
        QStringLiteral("       KALVO_PEC.REGISTRO_ABATE%1 RA, KALVO_PEC.CARCACA_PESAGEM%1 CP,").arg(em),
        QStringLiteral("       KALVO_PEC.QUALIDADE_CARCACA%1 QC, KALVO_PEC.LOTE_ABATE%1 LA,").arg(em),
        QStringLiteral("       KALVO_PEC.ORDEM_COMPRA_GADO%1 OCG, KALVO_PEC.PROPRIEDADE_RURAL%1 PRU,").arg(em),
        QStringLiteral("       KALVO_VEN.ENTIDADE%1 EN, KALVO_FIN.CEP%1 CE, KALVO_FIN.CIDADE%1 CID, KALVO_FIS.EMPRESA%1 E").arg(em),
    };
}

// `entidade` is the SQL expression holding the owner's key, since the branches take the owner from
// different tables: the farm in one, the cattle purchase order in the other.
QStringList juncoesAbate(const QString& entidade)
{
    // Each line starts with AND, so the caller must already have opened the WHERE. The (+) joins
    // keep an origin row whose carcass weighing, quality, owner, postcode or city is missing,
    // leaving those columns null. The other joins drop the row when their record does not exist.
    return {
        QStringLiteral("   AND RA.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE"),
        QStringLiteral("   AND CP.ID_REGISTRO_ABATE(+) = RA.ID_REGISTRO_ABATE"),
        QStringLiteral("   AND QC.ID_QUALIDADE_CARCACA(+) = CP.ID_QUALIDADE_CARCACA"),
        QStringLiteral("   AND LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE"),
        QStringLiteral("   AND OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO"),
        QStringLiteral("   AND PRU.ID_PROPRIEDADE_RURAL = OCG.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("   AND EN.ID_ENTIDADE(+) = %1").arg(entidade),
        QStringLiteral("   AND CE.CEP(+) = PRU.CEP"),
        QStringLiteral("   AND CID.CODIGO_CIDADE(+) = CE.CODIGO_CIDADE"),
        QStringLiteral("   AND E.CODIGO_EMPRESA = RA.CODIGO_EMPRESA"),
    };
}

// Branch A: the order's batch tables debone slaughtered quarters; their slaughter side in this
// database, or at the link (`em` "@LINK") with the production side local.
QStringList ramoQuarteio(const QString& em)
{
    // The aliases passed here must exist in the FROM list built below. The deboning inspection
    // number comes from LP, the batch that was weighed.
    QStringList s = colunasOrigem(QStringLiteral("T"), QStringLiteral("PD"), QStringLiteral("LP.CODIGO_SIF"), em);
    // Production tables and the quarter carry no `em`: in the linked variant the slaughter record
    // is looked up remotely from the ID_REGISTRO_ABATE of a local quarter.
    s << QStringLiteral("  FROM KALVO_PCP.TABELA_PCP T, KALVO_PCP.ORDEM_PRODUCAO OP, KALVO_PEC.PESAGEM_DESOSSA PD,")
      << QStringLiteral("       KALVO_PCP.LOTE_ENTRADA LP, KALVO_PCP.QUARTEIO Q, KALVO_PCP.FAMILIA F,");
    s << tabelasAbate(em);
    // The 20 written in the SQL is the value of kChaveTabelas; the two must change together, here,
    // in ramoDesossaAnterior and in kLink, or the query reads another list.
    s << QStringLiteral(" WHERE T.ID_TABELA_PCP IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 20)")
      << QStringLiteral("   AND OP.ID_TABELA_PCP = T.ID_TABELA_PCP")
      << QStringLiteral("   AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO")
      << QStringLiteral("   AND LP.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA")
      << QStringLiteral("   AND Q.ID_QUARTEIO = LP.ID_QUARTEIO")
      << QStringLiteral("   AND F.ID_FAMILIA(+) = T.ID_FAMILIA");
    s << juncoesAbate(QStringLiteral("PRU.ID_ENTIDADE"));
    return s;
}

// Branch C: the order's batch tables debone the product of an earlier deboning (a weighing with
// no slaughter record); the origin is that earlier weighing's quarter, all local.
QStringList ramoDesossaAnterior()
{
    // Here the first column is the table of the earlier deboning, not the one shipped: if table 50
    // debones a product made under table 30, the row reports 30. The weighing is likewise the
    // earlier one (PD2), while the deboning inspection number is still taken from the batches of
    // the shipped table T.
    QStringList s = colunasOrigem(QStringLiteral("OP2"), QStringLiteral("PD2"),
                                  QStringLiteral("(SELECT MAX(LB.CODIGO_SIF) FROM KALVO_PCP.LOTE_ENTRADA LB"
                                                 " WHERE LB.ID_TABELA_PCP = T.ID_TABELA_PCP)"),
                                  QString());
    // The path back is weighing PD, its batch LP, the production item that made it, that item's
    // order OP2, OP2's weighings PD2, and from their batches LQ to the quarter.
    s << QStringLiteral("  FROM KALVO_PCP.TABELA_PCP T, KALVO_PCP.ORDEM_PRODUCAO OP, KALVO_PEC.PESAGEM_DESOSSA PD,")
      << QStringLiteral("       KALVO_PCP.LOTE_ENTRADA LP, KALVO_PCP.ITEM_ORDEM_PRODUCAO IOP, KALVO_PCP.ORDEM_PRODUCAO OP2,")
      << QStringLiteral("       KALVO_PEC.PESAGEM_DESOSSA PD2, KALVO_PCP.LOTE_ENTRADA LQ, KALVO_PCP.QUARTEIO Q,")
      << QStringLiteral("       KALVO_PCP.TABELA_PCP T2, KALVO_PCP.FAMILIA F,");
    s << tabelasAbate(QString());
    // A null ID_REGISTRO_ABATE selects the weighings that did not debone a slaughtered quarter
    // directly. PD2 is joined by production order alone, so one product batch leads to every
    // quarter weighed under OP2: with 8 quarters there, 8 origin rows. The quarter's name comes
    // from the family of T2, the earlier table.
    s << QStringLiteral(" WHERE T.ID_TABELA_PCP IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 20)")
      << QStringLiteral("   AND OP.ID_TABELA_PCP = T.ID_TABELA_PCP")
      << QStringLiteral("   AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO")
      << QStringLiteral("   AND PD.ID_REGISTRO_ABATE IS NULL")
      << QStringLiteral("   AND LP.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA")
      << QStringLiteral("   AND IOP.ID_ITEM_ORDEM_PRODUCAO = LP.ID_ITEM_ORDEM_PRODUCAO")
      << QStringLiteral("   AND OP2.ID_ORDEM_PRODUCAO = IOP.ID_ORDEM_PRODUCAO")
      << QStringLiteral("   AND PD2.ID_ORDEM_PRODUCAO = OP2.ID_ORDEM_PRODUCAO")
      << QStringLiteral("   AND LQ.ID_LOTE_ENTRADA = PD2.ID_LOTE_ENTRADA")
      << QStringLiteral("   AND Q.ID_QUARTEIO = LQ.ID_QUARTEIO")
      << QStringLiteral("   AND T2.ID_TABELA_PCP = OP2.ID_TABELA_PCP")
      << QStringLiteral("   AND F.ID_FAMILIA(+) = T2.ID_FAMILIA");
    s << juncoesAbate(QStringLiteral("OCG.ID_ENTIDADE_PROPRIETARIO"));
    return s;
}

// The link of UNIDADE.DBLINK as it may be spliced: a link name as the system writes it, and one
// this installation configures; else the build fails naming it.
QString linkValido(const QString& link)
{
    // A link name is an identifier and cannot be a bind parameter, so it goes into the SQL as text
    // and its form is checked first. It must start with a letter and hold just letters, digits, _,
    // $, # and dots: "UNID2.WORLD" passes, "2UNID" does not. The "@" is not part of it;
    // consultaOrigem adds it.
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#.]*$"));
    // The configuration is consulted only for a name that has passed the pattern. Either refusal
    // stops the whole message, rather than leaving out the origins held by the other unit.
    if (!nome.match(link).hasMatch() || !engine::linkConfigured(link.toStdString()))
        falha(u("O DBLINK \"%1\" da unidade de origem não é válido ou não está configurado nesta instalação.").arg(link));
    return link;
}

// Strict conversion: surrounding blanks are accepted, but empty text, other characters or a number
// beyond 64 bits raise an error, so a missing code cannot enter the message as 0. Product codes of
// 13 digits and CNPJs of 14 do not fit in 32 bits, hence qint64.
qint64 inteiro64(const QString& texto)
{
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok || texto.trimmed().isEmpty()) falha(u("'%1' não é um valor inteiro válido").arg(texto));
    return v;
}

// Reads a column of the current row by its SQL alias, so renaming an alias in one of the queries
// above requires the same change in caixaDe, entradaDe or montarPedido.
QString campo(const plat::db::Query& q, const char* nome) { return q.field(QString::fromLatin1(nome)).asString(); }

// Builds one box from the current row of kCaixas without moving the cursor. `abate` decides where
// the slaughter date and inspection number come from: the batch itself in a plant that slaughters,
// otherwise the raw-material query.
std::unique_ptr<caixa> caixaDe(const plat::db::Query& q, const QString& numeroPedido, bool abate)
{
    auto c = std::make_unique<caixa>();
    c->codigoArquivo = 2;
    // The box carries at most ten characters of the order number, so "12345678901" becomes
    // "1234567890"; the order's own element keeps the full number.
    c->numeroPedido = numeroPedido.left(10);
    // The query supplies the EAN-13 registered for the company, or else the product's bar code,
    // cut to 13 characters. A product with neither, or with a non-numeric code, stops the whole
    // message here.
    c->codigoProduto = inteiro64(campo(q, "CODIGO_PRODUTO"));
    c->nomeProduto = campo(q, "NOME_PRODUTO");
    c->pesoLiquidoProduto = campo(q, "PESO_LIQUIDO");
    c->idCaixa = campo(q, "ID_CAIXA");
    c->dataDesossa = campo(q, "DATA_DESOSSA");
    // Created for every box, even when no slaughter date is found, because the writer nests the
    // batch's own element when the object exists and writes a bare empty element when it does not.
    c->loteDesossa = std::make_unique<loteDesossa>();
    if (abate) {
        c->loteDesossa->inter = campo(q, "DATA_ABATE");
        c->sifFrigorifico = campo(q, "CODIGO_SIF");
    } else {
        // Runs once for each box row of a plant without slaughter records, with a query object of
        // its own so that the cursor of `q` is not disturbed.
        plat::db::Query mp;
        mp.sql.assign(kMateriaPrima);
        // One binding serves both halves of the UNION ALL, which use the same parameter name.
        mp.param(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(q.field(QStringLiteral("ID_LOTE_ENTRADA")).asFloat());
        mp.open();
        // The halves exclude each other: the first takes batches without a reception item, the
        // second those with one. Only the first row is read, and with no row the date and
        // inspection number stay unset.
        if (!mp.isEmpty()) {
            c->loteDesossa->inter = campo(mp, "DATA_ABATE");
            c->sifFrigorifico = campo(mp, "SIF");
        }
    }
    c->numeroNota = campo(q, "NOTA_SAIDA");
    c->palete = campo(q, "ID_PALLET_EXPEDICAO");
    c->cnpjDestino = inteiro64(campo(q, "CNPJ_DESTINO"));
    return c;
}

// Builds one origin from the current row of consultaOrigem. The names are the aliases of
// colunasOrigem, which the UNION takes from its first branch.
std::unique_ptr<entrada> entradaDe(const plat::db::Query& q)
{
    auto e = std::make_unique<entrada>();
    e->codigoArquivo = 1;
    // Despite its name, this holds the ID of the deboning batch table (ID_TABELA_PCP), not the
    // sales order number that the boxes carry under the same member name.
    e->numeroPedido = campo(q, "NUMERO_PEDIDO");
    e->dataAbate = campo(q, "DATA_ABATE");
    e->loteAbate = campo(q, "LOTE_ABATE");
    e->sequencialAbateLote = campo(q, "SEQUENCIA_ABATE");
    e->sexo = campo(q, "SEXO");
    e->idBanda = campo(q, "BANDA");
    e->qtdeDentes = q.field(QStringLiteral("NUMERO_DENTES")).asInteger();
    e->acabamento = campo(q, "ACABAMENTO");
    e->pesoCarcacaQuente = campo(q, "PESO_CARCACA_QUENTE");
    e->dataDesossa = campo(q, "DATA_DESOSSA");
    e->loteDesossa = campo(q, "LOTE_DESOSSA");
    e->nomeQuarto = campo(q, "NOME_QUARTO");
    e->sifFrigorifico = campo(q, "SIF_FRIGORIFICO");
    e->razaosocialFrigorifico = campo(q, "RAZAO_SOCIAL_FRIGORIFICO");
    e->cnpjFrigorifico = inteiro64(campo(q, "CNPJ_FRIGORIFICO"));
    e->ufFrigorifico = campo(q, "UF_FRIGORIFICO");
    e->municipioFrigorifico = campo(q, "MUNICIPIO_FRIGORIFICO");
    e->nomePropriedade = campo(q, "NOME_PROPRIEDADE");
    e->razaoSocialPropriedade = campo(q, "RAZAO_SOCIAL_PROPRIEDADE");
    // The query gives the farm's own CNPJ or else its owner's CNPJ or CPF, digits only. If both
    // are missing, the conversion raises and the order gets no message.
    e->cnpjPropriedade = inteiro64(campo(q, "CNPJ_PROPRIEDADE"));
    e->ufPropriedade = campo(q, "UF_PROPRIEDADE");
    e->nirfPropriedade = campo(q, "NIRF_PROPRIEDADE");
    e->municipioPropriedade = campo(q, "MUNICIPIO_PROPRIEDADE");
    e->latitudePropriedade = campo(q, "LATITUDE_PROPRIEDADE");
    e->longitudePropriedade = campo(q, "LONGITUDE_PROPRIEDADE");
    e->CAR = campo(q, "CAR");
    e->codPropriedade = campo(q, "COD_PROPRIEDADE");
    e->nfPropriedade = campo(q, "NF_PROPRIEDADE");
    e->GTA = campo(q, "GTA");
    e->sifDesossa = campo(q, "SIF_DESOSSA");
    return e;
}

// The origin rows of the order's batch tables (IN-list key 20); `link` the unit's link, or empty.
QStringList consultaOrigem(const QString& link)
{
    // The local branch comes first in every case, so the column names are the same with and
    // without a link. An empty link gives two branches; "UN2" gives three, the middle one reading
    // its slaughter tables with "@UN2".
    QStringList s = ramoQuarteio(QString());
    if (!link.isEmpty()) s << QStringLiteral("UNION") << ramoQuarteio(u'@' + link);
    // UNION, unlike UNION ALL, drops identical rows, so an origin found by more than one branch
    // with the same values appears once in the message.
    s << QStringLiteral("UNION") << ramoDesossaAnterior();
    // Sorting a UNION applies to its whole result, hence column positions instead of the table
    // aliases, which are not visible outside their own branch.
    s << QStringLiteral(" ORDER BY 1, 11, 3, 4");   // batch table, deboning weighing, slaughter batch, animal
    return s;
}

// Clears the IN-list key when it goes, whatever happened.
struct ListaTabelas {
    // Clearing on entry too removes numbers left under the key by earlier work, which would
    // otherwise add foreign batch tables to this order's origins.
    ListaTabelas() { U_KALVO::LimpaClausulaIn(kChaveTabelas); }
    ~ListaTabelas()
    {
        // Destructors are noexcept by default and this one may run while another exception is
        // unwinding; letting an error out would end the program and hide the original failure.
        // Leftovers are removed by the next constructor.
        try {
            U_KALVO::LimpaClausulaIn(kChaveTabelas);
        } catch (...) {
        }
    }
};

// The steps depend on each other: reading the boxes fills the IN list, the link query reads that
// list, and the origin query needs both the list and the link. `ped` must stand on the order's row
// and is only read.
void montarPedido(pedido& p, const plat::db::Query& ped, bool abate)
{
    const QString numero = campo(ped, "SEQUENCIAL_PEDIDO");
    p.numeroPedido = numero;
    p.sifFrigorifico = campo(ped, "SIF");
    p.emailRetorno = campo(ped, "DESTINATARIO_SAFE_TRACE");
    p.siglaWebService = QStringLiteral("SAFETRACE");

    // Must be declared before the first insert and live until the origin query has been read,
    // since that query and the link query both read the list under this key. Being declared first,
    // it is destroyed after the queries below.
    ListaTabelas tabelas;
    std::vector<std::unique_ptr<caixa>> caixas;
    plat::db::Query qc;
    qc.sql.assign(kCaixas);
    qc.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(ped.field(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat());
    qc.open();
    // The invoices are joined to the order, not to the box, so each box row repeats for each
    // invoice: 3 rows and 2 invoices give 6 boxes in the message.
    for (qc.first(); !qc.eof(); qc.next()) {
        caixas.push_back(caixaDe(qc, numero, abate));
        const plat::db::Field& tabela = qc.field(QStringLiteral("ID_TABELA_PCP"));
        // Batches without a table are skipped, as they have no deboning to follow. Several boxes
        // may insert the same table; the IN condition that reads the list gives the same result
        // with repeated numbers.
        if (!tabela.isNull()) U_KALVO::InsereClausulaIn(kChaveTabelas, plat::Variant(tabela.asFloat()));
    }
    qc.close();
    // With no boxes the list is empty and neither query could find anything, so they are not run
    // and the order keeps no origins and no protein type.
    if (!caixas.empty()) {
        plat::db::Query ql;
        ql.sql.assign(kLink);
        ql.open();
        // Only the first link in alphabetical order is used. No row means that the order's batches
        // lead to no unit with a link, and the origin query then stays entirely local. The name is
        // read before the query is closed.
        const QString link = ql.isEmpty() ? QString() : linkValido(campo(ql, "DBLINK"));
        ql.close();
        plat::db::Query qo;
        qo.sql.assign(consultaOrigem(link));
        qo.open();
        std::vector<std::unique_ptr<entrada>> entradas;
        QString proteina;
        for (qo.first(); !qo.eof(); qo.next()) {
            entradas.push_back(entradaDe(qo));
            // Overwritten on each row, so the order reports the protein type of the last origin in
            // the query's sort order.
            proteina = campo(qo, "TIPO_PROTEINA");
        }
        p.tipoProteina = proteina;
        p.setEntradas(std::move(entradas));
    }
    // Comes last because the list is moved away here; the emptiness test above still needs it.
    p.setCaixas(std::move(caixas));
}

// ---- XML ----

struct Escritor {
    // Borrowed from the caller, which must keep the writer alive and have the parent element open.
    QXmlStreamWriter& x;

    // An object's membros() calls the writer back with each member's name and value, and the
    // value's type selects the overload. Empty text gives a self-closing element, where
    // writeTextElement would write an opening and a closing tag.
    void operator()(const char* nome, const QString& v) const
    {
        if (v.isEmpty()) x.writeEmptyElement(QString::fromLatin1(nome));
        else x.writeTextElement(QString::fromLatin1(nome), v);
    }
    void operator()(const char* nome, int v) const { x.writeTextElement(QString::fromLatin1(nome), QString::number(v)); }
    void operator()(const char* nome, qint64 v) const { x.writeTextElement(QString::fromLatin1(nome), QString::number(v)); }
    // When the batch exists its element is named after its class by serializar, and `nome` is not
    // used; `nome` appears only on the empty element of a null batch.
    void operator()(const char* nome, const std::unique_ptr<loteDesossa>& v) const
    {
        if (!v) x.writeEmptyElement(QString::fromLatin1(nome));
        else serializar(*v);
    }
    // Two levels are written: an outer element with the member's name and, inside it, one element
    // per item named after the item's class. Items are dereferenced unchecked, so the list must
    // hold no null pointers.
    template <class T> void operator()(const char* nome, const Lista<T>& l) const
    {
        if (l.itens.empty()) {
            x.writeEmptyElement(QString::fromLatin1(nome));
            return;
        }
        x.writeStartElement(QString::fromLatin1(nome));
        for (const auto& item : l.itens) serializar(*item);
        x.writeEndElement();
    }
    // Recursion runs through membros(): it calls an overload above, which comes back here for
    // nested objects, until a class with only plain members ends the descent.
    template <class T> void serializar(const T& objeto) const
    {
        x.writeStartElement(QString::fromLatin1(T::kClasse));
        objeto.membros(*this);
        x.writeEndElement();
    }
};

// Shared by the manifest and single-order versions. `xml` is assigned in the last statement, so a
// failure to save the file leaves the caller's text as it was.
template <class T>
void gerarXML(const T& objeto, const QString& caminho, QString& xml)
{
    QString corpo;
    QXmlStreamWriter x(&corpo);
    // The removal at the end searches for tags standing directly next to each other; indentation
    // or line breaks between them would make those searches fail.
    x.setAutoFormatting(false);
    x.writeStartElement(QStringLiteral("Envelope"));
    x.writeStartElement(QStringLiteral("Body"));
    serializarObjetoSafeTrace(x, objeto);
    x.writeEndElement();
    x.writeEndElement();
    // The declaration is put in front by hand because the writer never starts a document; this
    // also fixes the line break after it.
    QString texto = QStringLiteral("<?xml version=\"1.0\"?>\n") + corpo;
    // The copy is saved before the envelope is removed, so the file holds the full document while
    // the caller receives the shortened one.
    if (!caminho.isEmpty()) {
        const QFileInfo info(caminho);
        // "/dados/xml/" is taken as the folder itself and receives the default file name;
        // "/dados/xml/a.xml" gives the folder "/dados/xml" and is used as it stands. Without the
        // final slash, "/dados/xml" counts as a file called xml.
        const QString pasta = caminho.endsWith(u'/') ? caminho : info.path();
        // A folder that does not exist is not created and raises nothing: the text is still
        // returned, just not saved. In an existing folder, a file that cannot be opened or written
        // does raise.
        if (QDir(pasta).exists()) {
            const QString arquivo = caminho.endsWith(u'/') || info.fileName().isEmpty()
                                        ? QDir(pasta).filePath(QStringLiteral("XMLEnvioSafeTrace.xml"))
                                        : caminho;
            QFile f(arquivo);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto.toUtf8()) < 0)
                falha(u("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()));
        }
    }
    // The longer pairs must come first. Were "<Envelope><Body>" removed before them, the
    // manifest's own element would no longer match and would remain in the text. For a single
    // order the first two are not found and the last two strip just the envelope. Data cannot
    // match by accident, since the writer escapes "<" in values.
    for (const char* tira : {"<Envelope><Body><romaneio>", "</romaneio></Body></Envelope>", "<Envelope><Body>", "</Body></Envelope>"}) {
        const QString t = QString::fromLatin1(tira);
        const qsizetype pos = texto.indexOf(t);
        if (pos >= 0) texto.remove(pos, t.size());
    }
    xml = texto;
}

} // namespace

// The message is owned locally until it is complete, so a failure frees it and the caller never
// receives a half-filled one.
std::unique_ptr<romaneio> criarRomaneioSafeTrace(double sequencialPedido, double sequencialRomaneio)
{
    auto r = std::make_unique<romaneio>();
    try {
        montarRomaneioSafeTrace(*r, sequencialPedido, sequencialRomaneio);
    } catch (const std::exception& e) {
        falha(u("Erro na geração dos dados de Integração Safe Trace: ") + QString::fromUtf8(e.what()));
    }
    return r;
}

void montarRomaneioSafeTrace(romaneio& r, double sequencialPedido, double sequencialRomaneio)
{
    plat::db::Query abate;
    abate.sql.assign({QStringLiteral("SELECT COUNT(*) QTDE FROM KALVO_PEC.REGISTRO_ABATE")});
    abate.open();
    // Decided once for the whole message by the local slaughter table: a single record is enough
    // to count as a slaughtering plant, and then the raw-material query is never run for its
    // boxes.
    const bool abatedouro = abate.field(0).asInteger() > 0;   // "S" slaughters, "N" only debones
    abate.close();

    plat::db::Query ped;
    ped.sql.assign(kPedidos);
    ped.param(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(sequencialRomaneio);
    ped.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(sequencialPedido);
    ped.open();
    std::vector<std::unique_ptr<pedido>> pedidos;
    // `ped` stays open on the current order while montarPedido runs its own queries. An order
    // without boxes is still added, with its header data.
    for (ped.first(); !ped.eof(); ped.next()) {
        auto p = std::make_unique<pedido>();
        montarPedido(*p, ped, abatedouro);
        pedidos.push_back(std::move(p));
    }
    // The orders are handed over only once all are built; an error in any of them leaves `r`
    // without the new list.
    r.setPedidos(std::move(pedidos));
}

std::vector<double> pedidosSafeTrace(double sequencialRomaneio)
{
    plat::db::Query ped;
    ped.sql.assign(kPedidos);
    ped.param(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(sequencialRomaneio);
    // Zero asks for every qualifying order, as in montarRomaneioSafeTrace, so the numbers returned
    // are exactly those a whole-manifest message would contain.
    ped.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(0);
    ped.open();
    std::vector<double> pedidos;
    for (ped.first(); !ped.eof(); ped.next()) pedidos.push_back(ped.field(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat());
    return pedidos;
}

// The Escritor is a temporary holding just a reference to `pai`; the element is written and closed
// before the call returns, leaving the parent element open for the caller.
void serializarObjetoSafeTrace(QXmlStreamWriter& pai, const romaneio& objeto) { Escritor{pai}.serializar(objeto); }

void serializarObjetoSafeTrace(QXmlStreamWriter& pai, const pedido& objeto) { Escritor{pai}.serializar(objeto); }

void gerarXMLSafeTrace(const romaneio& r, const QString& caminho, QString& xml) { gerarXML(r, caminho, xml); }

void gerarXMLSafeTrace(const pedido& p, const QString& caminho, QString& xml) { gerarXML(p, caminho, xml); }

} // namespace U_IntegracaoSafeTrace
