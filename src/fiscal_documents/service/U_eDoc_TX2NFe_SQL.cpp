// The SQL of the NF-e TX2 builder, in the ERP's dialect. Numbers reach the text already in the
// layout's form (point as the decimal separator, fixed decimals).
#include "fiscal_documents/service/U_eDoc_TX2NFe_SQL.h"

#include <vector>

namespace U_eDoc_TX2NFe_SQL {

namespace {

// Formats with two fixed decimals and rounds: 1234.5 becomes '1234.50' and 0.456 becomes '0.46'.
// FM removes the padding blanks, and the last 0 before the point keeps the leading zero of
// fractions. The result is text, and a null number stays null, so a column that must have a value
// wraps this in zero() or puts NVL on the number. The mask has 15 integer digits; a larger number
// comes back as # signs.
QString f2(const QString& e) { return QStringLiteral("TO_CHAR(") + e + QStringLiteral(", 'FM999999999999990.00')"); }
// Three decimals, for the net and gross weights of the header.
QString f3(const QString& e) { return QStringLiteral("TO_CHAR(") + e + QStringLiteral(", 'FM999999999999990.000')"); }
// Four decimals serve quantities and percentages alike: a rate of 18 becomes '18.0000'.
QString f4(const QString& e) { return QStringLiteral("TO_CHAR(") + e + QStringLiteral(", 'FM999999999999990.0000')"); }
// Ten decimals for unit prices, with fewer integer digits in exchange: 11 here against 15 in the
// other masks.
QString f10(const QString& e) { return QStringLiteral("TO_CHAR(") + e + QStringLiteral(", 'FM99999999990.0000000000')"); }
// Supplies '0', without decimals, for a null; a stored zero still comes out as '0.00'. It has to
// wrap the formatted text and not the number, because its default is text.
QString zero(const QString& e) { return QStringLiteral("NVL(") + e + QStringLiteral(", '0')"); }
// Turns a formatted zero into null. The comparison is on text, so it fits only around f2: with f4
// a zero would be '0.0000' and pass through. Rounding comes first, so 0.004 becomes '0.00' and
// then null as well.
QString semZero(const QString& formatado) { return QStringLiteral("NULLIF(") + formatado + QStringLiteral(", '0.00')"); }
// There is no ELSE, so a condition that is false or unknown gives null. The builders rely on this
// for a field that does not apply to the invoice or item.
QString se(const QString& cond, const QString& valor) { return QStringLiteral("CASE WHEN ") + cond + QStringLiteral(" THEN ") + valor + QStringLiteral(" END"); }

// The technical note in force for the invoice's company and model at the screen's environment.
QString vigente(const char* nota, const char* versao, const QString& empresa, const QString& modelo)
{
    // empresa and modelo are SQL expressions, not values: the header passes columns of its view,
    // the other statements pass binds. versao is pasted without quotes, so "1.10" reaches the
    // function as the number 1.1. Each statement that uses this test needs :AMBIENTE bound. The
    // comparison works on whole days and includes the returned day itself. If the function returns
    // null the test is unknown, and the CASE around it goes on to its next branch or to null.
    return QStringLiteral("TRUNC(SYSDATE) >= KALVO_PDV.DATAVIGENCIANOTATECNICA('") + QLatin1String(nota) + QStringLiteral("', ") +
           empresa + QStringLiteral(", ") + modelo + QStringLiteral(", ") + QLatin1String(versao) + QStringLiteral(", :AMBIENTE)");
}

// One output column with its expression for each layout branch. Both branches are generated from
// the same list, which guarantees the equal column count and order that UNION demands.
struct Coluna {
    // Used as the quoted alias, so its upper and lower case reach the result unchanged. Only the
    // pointer is stored; the lists pass string literals, which outlive them.
    const char* campo;
    // Expression for layouts whose version begins with 3. It also serves version 4 when v4 is
    // empty, so a change here can reach both layouts.
    QString v3;
    QString v4;   // empty: as version 3
};

// SELECT of both layout branches: field names on the first.
QStringList uniao(const std::vector<Coluna>& colunas, const QStringList& origem, const QString& ordem = {})
{
    // origem must end inside a WHERE clause, because each branch appends its version test with
    // AND, and it must expose KALVO_NFE.PARAMETROS under the alias P. It is repeated in both
    // branches, so its binds occur twice in the finished statement under the same names.
    QStringList sql;
    for (int ramo = 0; ramo < 2; ++ramo) {
        // UNION also drops rows that are equal in every column. The id at the end of each column
        // list keeps two items with the same contents apart.
        if (ramo == 1) sql << QStringLiteral("UNION");
        for (size_t i = 0; i < colunas.size(); ++i) {
            const Coluna& c = colunas[i];
            // An empty v4 falls back to v3. To leave a column out of version 4 the list must
            // therefore pass N and not an empty string, as indPag_B05 does; the reverse case, N in
            // v3, is a field that only version 4 has, such as vFCPST_W06a.
            const QString valor = ramo == 1 && !c.v4.isEmpty() ? c.v4 : c.v3;
            // The alias is in double quotes, since an unquoted cUF_B02 would be folded to upper
            // case. The comma goes after each column except the last, which is followed by the
            // FROM clause.
            sql << (i == 0 ? QStringLiteral("SELECT ") : QStringLiteral("       ")) + valor + QStringLiteral(" \"") +
                       QLatin1String(c.campo) + u'"' + (i + 1 < colunas.size() ? QStringLiteral(",") : QString());
        }
        sql << origem;
        // The first character of the version, after leading blanks, picks the branch: '3.10'
        // passes the first test, '4.00' the second. The two tests exclude each other, so a
        // company's rows come from one branch only. A null version fails the first test and counts
        // as '4' in the second; without that NVL neither branch would return the invoice.
        sql << (ramo == 0 ? QStringLiteral("   AND SUBSTR(LTRIM(P.VERSAO_XML), 1, 1) = '3'")
                          : QStringLiteral("   AND NVL(SUBSTR(LTRIM(P.VERSAO_XML), 1, 1), '4') <> '3'"));
    }
    // The ordering stands once, after the second branch, and applies to the whole union. A union
    // can be sorted only by a column position or by an alias of its first SELECT, not by a table
    // column.
    if (!ordem.isEmpty()) sql << QStringLiteral(" ORDER BY ") + ordem;
    return sql;
}

// The SQL text NULL, for a column that one layout does not have. It keeps the column in place so
// that both branches still line up.
const QString N = QStringLiteral("NULL");

} // namespace

// ---- header ------------------------------------------------------------------------------------

QStringList sqlTagsNFe()
{
    // Expressions handed to vigente, read from the invoice's own row. The model falls back to 55,
    // and the same expression fills mod_B06, so the dates in force are looked up for the model
    // that is written.
    const QString emp = QStringLiteral("V.CODIGO_EMPRESA"), mod = QStringLiteral("NVL(V.MODELO_DOCUMENTO, '55')");
    // Gives 1 when any of four signs is present: the client's flag, a positive ICMS amount for the
    // destination state, no state registration, or an indicator of 9 or 2. The outer parentheses
    // matter: the column list builds a call by putting TO_CHAR directly in front of this text, and
    // the same holds for destino and presenca.
    const QString consumidor = QStringLiteral(
        "(CASE WHEN NVL(C.CONSUMIDOR_FINAL, 0) = 1 OR NVL(V.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0 "
        "OR V.INSCRICAO_ESTADUAL_DEST IS NULL OR V.IDENTIFICACAO_IE_DESTINATARIO IN (9, 2) THEN 1 ELSE 0 END)");
    // 3 for a recipient in 'EX', 1 when recipient and issuer share the state, otherwise 2. A null
    // recipient state matches neither test and so falls into 2.
    const QString destino = QStringLiteral("(CASE WHEN V.UF_DEST = 'EX' THEN 3 WHEN V.UF_DEST = V.UF_EMIT THEN 1 ELSE 2 END)");
    // Only 0 and 9 can come out of this: 0 for purposes 2 and 3, 9 for the rest. indIntermed below
    // tests this same expression, so a new value here also changes when that field is filled.
    const QString presenca = QStringLiteral("(CASE WHEN V.FINALIDADE_EMISSAO IN (2, 3) THEN 0 ELSE 9 END)");
    // True for a final consumer with indicator 9 in another state of the country. It is a chain of
    // ANDs without parentheses of its own, so it can be extended with AND but not safely joined
    // with OR.
    const QString difal = consumidor + QStringLiteral(" = 1 AND V.IDENTIFICACAO_IE_DESTINATARIO = 9 AND ") + destino + QStringLiteral(" = 2");
    // Cases in which the header's ICMS base and value are written as '0': a regime 1 company whose
    // invoice has no CST 900 item, or an invoice with single-phase items. The text is an open OR,
    // used below only as a further alternative after "IS NULL OR"; joining it with AND would need
    // parentheses. Both :existe binds must be given as 0 or 1.
    const QString semIcms = QStringLiteral("(E.REGIME_TRIBUTARIO = 1 AND :existeCST900 = 0) OR :existeCSTMonofasica = 1");
    // A null flag counts as 0, so where the field applies it is written as '0' and not left null.
    const QString intermed = QStringLiteral("TO_CHAR(NVL(V.UTILIZA_INTERMEDIADOR, 0))");
    // Tests the newer version of the note first and falls back to the older one, whose list of
    // presence values is shorter. An outgoing invoice takes the flag only if its presence value is
    // in the list: purpose 1 gives presence 9 and so '0' or '1', while purpose 2 gives presence 0
    // and so null. An incoming invoice gets '0' regardless of the flag. Before either version is
    // in force the field is null.
    const QString indIntermed =
        QStringLiteral("CASE WHEN ") + vigente("2020.006", "1.10", emp, mod) +
        QStringLiteral(" THEN CASE WHEN V.TIPO_DOCUMENTO = 1 AND ") + presenca + QStringLiteral(" IN (1, 2, 3, 4, 9) THEN ") + intermed +
        QStringLiteral(" WHEN V.TIPO_DOCUMENTO = 0 THEN '0' END WHEN ") + vigente("2020.006", "1.00", emp, mod) +
        QStringLiteral(" THEN CASE WHEN V.TIPO_DOCUMENTO = 1 AND ") + presenca + QStringLiteral(" IN (2, 3, 4, 9) THEN ") + intermed +
        QStringLiteral(" WHEN V.TIPO_DOCUMENTO = 0 THEN '0' END END");
    // The recipient's document goes to one of three fields: 14 characters make a CNPJ, fewer a
    // CPF, and a recipient abroad has it in idEstrangeiro_E03a whatever its length. The CNPJ field
    // gets a single blank when the document is missing or the recipient is abroad.
    const QString doc = QStringLiteral("V.CNPJ_CPF_DEST");
    // The NVL keeps this test from being unknown. CPF_E03 uses it negated, and with a null state a
    // plain comparison would make both the test and its negation fail.
    const QString exterior = QStringLiteral("NVL(V.UF_DEST, ' ') = 'EX'");
    // Decides on the carrier's name, registration and address. A foreign carrier passes even
    // without a document.
    const QString transp = QStringLiteral("(V.CPF_CNPJ_TRANS IS NOT NULL OR NVL(V.UF_TRANS, ' ') = 'EX')");
    // Narrower than transp: the carrier's CNPJ or CPF is written only for a carrier that is not in
    // 'EX'. A foreign carrier thus appears with its name and address but with no document field.
    const QString docTransp = QStringLiteral("V.CPF_CNPJ_TRANS IS NOT NULL AND NVL(V.UF_TRANS, ' ') <> 'EX'");
    // The vehicle goes only where the operation allows it.
    const QString veiculo3 = QStringLiteral("(:NAO_ENVIA_TRANSP = 0 OR (V.UF_DEST = V.UF_EMIT AND V.MUNICIPIO_DEST = V.MUNICIPIO_EMIT))");
    // Version 4 goes by the destination as well as by the flag. With the flag at 1 both city and
    // state must match the issuer's, as in version 3. With 0 or null the recipient must be abroad
    // or in the issuer's state: for a sale from SP to RJ with flag 0, version 3 writes the plate
    // and version 4 leaves it null. A null flag is treated as 0 only here; in version 3 it passes
    // only through the same-city test.
    const QString veiculo4 = QStringLiteral(
        "((:NAO_ENVIA_TRANSP = 1 AND V.UF_DEST = V.UF_EMIT AND V.MUNICIPIO_DEST = V.MUNICIPIO_EMIT) OR "
        "(NVL(:NAO_ENVIA_TRANSP, 0) <> 1 AND (V.UF_DEST = 'EX' OR V.UF_DEST = V.UF_EMIT)))");
    // The trailer plate of the invoice's shipments (a transshipped load's from its master).
    const QString carreta = QStringLiteral(
        "(SELECT NVL(MAX(REPLACE(REPLACE(REPLACE(UPPER(NVL(RM.PLACA_CARRETA2, RM.PLACA_CARRETA)), '-', ''), ' ', ''), '.', '')), ' ')"
        " FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.ROMANEIO R, KALVO_VEN.ROMANEIO RM"
        " WHERE NS.ID_NOTA_FISCAL = V.ID_NOTA AND R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"
        " AND RM.SEQUENCIAL_ROMANEIO = DECODE(NVL(R.TRANSBORDO_CARGA, 0), 0, R.SEQUENCIAL_ROMANEIO, R.SEQUENCIAL_ROMANEIO_MESTRE))");
    // The six fields of the withheld transport ICMS appear together or not at all, all decided by
    // the withheld amount and not by their own values.
    const QString retencao = QStringLiteral("NVL(V.TRANSP_VALOR_ICMS_RETENCAO, 0) <> 0");
    // Version 4 asks for the full interstate condition on top of a positive amount. A positive
    // amount already makes consumidor 1, so what this adds in practice is indicator 9 and a
    // recipient in another state.
    const QString difalTot4 = QStringLiteral("NVL(V.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0 AND ") + difal;
    // Version 3 looks at the amount alone: with 50.00 and indicator 1 it writes the three
    // destination totals, where version 4 leaves them null.
    const QString difalTot3 = QStringLiteral("NVL(V.VALOR_ICMS_INTER_UF_DESTINO, 0) > 0");
    // Guards the CSRT id and its hash with the same test, so that both are present or both are
    // null. The hash itself arrives in :hashCSRT, computed outside the SQL.
    const QString csrt = QStringLiteral("P.ENVIA_HASH_RESP_TECNICO = 1 AND ") + vigente("2020.005", "1.20", emp, mod);
    // Builds a vehicle column whose expression is the same in both layouts and whose condition
    // differs. The name is still null in the result: it has to go through campo before it enters
    // the list.
    auto veic = [&](const QString& valor) { return Coluna{nullptr, se(veiculo3, valor), se(veiculo4, valor)}; };
    // Takes the column by value, sets its name and returns it, which lets the vehicle columns sit
    // inside the initializer list at their place in the layout.
    auto campo = [](const char* nome, Coluna c) { c.campo = nome; return c; };

    // From version 4 the poverty-fund amounts are taken out of the ICMS totals and given
    // separately. With VALOR_ICMS 180 and VALOR_FCP 20, version 3 writes vICMS 180.00, version 4
    // writes 160.00 and vFCP 20.00. With VALOR_ICMS_ST 100, VALOR_FCPST 10 and VALOR_FCPSTRET 5,
    // vST is 100.00 in version 3 and 85.00 in version 4. If the interstate condition holds,
    // vFCP_W04h is '0' although vICMS is still reduced. A single-phase invoice has '0' in vBC and
    // vICMS, and the same stored amounts appear in qBCMono and vICMSMono.
    std::vector<Coluna> c = {
        {"versao_A02", QStringLiteral("P.VERSAO_XML"), {}},
        {"ID_A03", QStringLiteral("'NFe' || V.CHAVE_ACESSO"), {}},
        {"cUF_B02", QStringLiteral("TO_CHAR(V.UF)"), {}},
        {"cNF_B03", QStringLiteral("NVL(V.SENHA_CHAVE_ACESSO, TO_CHAR(V.ID_NOTA))"), {}},
        {"natOp_B04", QStringLiteral("V.NATUREZA_OPERACAO"), {}},
        {"indPag_B05", QStringLiteral("TO_CHAR(V.FORMA_PAGAMENTO)"), N},
        {"mod_B06", mod, {}},
        {"serie_B07", QStringLiteral("V.SERIE"), {}},
        {"nNF_B08", QStringLiteral("TO_CHAR(V.NUMERO_DOCUMENTO)"), {}},
        {"dhEmi_B09", QStringLiteral("V.DATA_EMISSAOH"), {}},
        {"dhSaiEnt_B10", QStringLiteral("V.DATA_SAIDA_ENTRADAH"), {}},
        {"tpNF_B11", QStringLiteral("TO_CHAR(V.TIPO_DOCUMENTO)"), {}},
        {"cMunFG_B12", QStringLiteral("TO_CHAR(V.CODIGO_MUNICIPIO_EMIT)"), {}},
        {"tpImp_B21", QStringLiteral("'1'"), {}},
        {"tpEmis_B22", QStringLiteral("TO_CHAR(V.FORMA_EMISSAO)"), {}},
        {"cDV_B23", QStringLiteral("TO_CHAR(V.DV_CHAVE_ACESSO)"), {}},
        {"tpAmb_B24", QStringLiteral("TO_CHAR(P.IDENTIFICACAO_AMBIENTE_NFE)"), {}},
        {"finNFe_B25", QStringLiteral("TO_CHAR(V.FINALIDADE_EMISSAO)"), {}},
        {"indFinal_B25a", QStringLiteral("TO_CHAR") + consumidor, {}},
        {"indPres_B25b", QStringLiteral("TO_CHAR") + presenca, {}},
        {"indIntermed_b25c", indIntermed, {}},
        {"procEmi_B26", QStringLiteral("'0'"), {}},
        {"verProc_B27", QStringLiteral("V.VERSAO_PROCEDIMENTO"), {}},
        {"dhCont_B28", QStringLiteral("V.DATA_CONTINGENCIAH"), {}},
        {"xJust_B29", QStringLiteral("V.JUSTIFICATIVA_CONTINGENCIA"), {}},
        {"CNPJ_C02", QStringLiteral("CASE WHEN NVL(E.TIPO_PESSOA, 'J') <> 'F' THEN V.CNPJ_EMIT END"), {}},
        {"CPF_C02a", QStringLiteral("CASE WHEN E.TIPO_PESSOA = 'F' THEN V.CNPJ_EMIT END"), {}},
        {"xNome_C03", QStringLiteral("V.NOME_EMIT"), {}},
        {"xFant_C04", QStringLiteral("V.FANTASIA_EMIT"), {}},
        {"xLgr_C06", QStringLiteral("V.LOGRADOURO_EMIT"), {}},
        {"nro_C07", QStringLiteral("V.NUMERO_EMIT"), {}},
        {"xCpl_C08", QStringLiteral("V.COMPLEMENTO_EMIT"), {}},
        {"xBairro_C09", QStringLiteral("V.BAIRRO_EMIT"), {}},
        {"cMun_C10", QStringLiteral("TO_CHAR(V.CODIGO_MUNICIPIO_EMIT)"), {}},
        {"xMun_C11", QStringLiteral("V.MUNICIPIO_EMIT"), {}},
        {"UF_C12", QStringLiteral("V.UF_EMIT"), {}},
        {"CEP_C13", QStringLiteral("V.CEP_EMIT"), {}},
        {"cPais_C14", QStringLiteral("TO_CHAR(V.CODIGO_PAIS_EMIT)"), {}},
        {"xPais_C15", QStringLiteral("V.PAIS_EMIT"), {}},
        {"fone_C16", QStringLiteral("V.FONE_EMIT"), {}},
        {"IE_C17", QStringLiteral("V.IE_EMIT"), {}},
        {"IEST_C18", QStringLiteral("V.IEST"), {}},
        {"CRT_C21", QStringLiteral("TO_CHAR(E.REGIME_TRIBUTARIO)"), {}},
        {"CNPJ_E02", QStringLiteral("CASE WHEN ") + doc + QStringLiteral(" IS NULL OR ") + exterior + QStringLiteral(" THEN ' ' WHEN LENGTH(") +
                         doc + QStringLiteral(") = 14 THEN ") + doc + QStringLiteral(" END"), {}},
        {"CPF_E03", QStringLiteral("CASE WHEN NOT ") + exterior.mid(0) + QStringLiteral(" AND LENGTH(") + doc + QStringLiteral(") < 14 THEN ") + doc + QStringLiteral(" END"), {}},
        {"idEstrangeiro_E03a", se(exterior, doc), {}},
        {"xNome_E04", QStringLiteral("CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFE = 2 THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' ELSE V.NOME_DEST END"), {}},
        {"indIEDest_E16a", QStringLiteral("TO_CHAR(V.IDENTIFICACAO_IE_DESTINATARIO)"), {}},
        {"xLgr_E06", QStringLiteral("V.LOGRADOURO_DEST"), {}},
        {"nro_E07", QStringLiteral("V.NUMERO_DEST"), {}},
        {"xBairro_E09", QStringLiteral("V.BAIRRO_DEST"), {}},
        {"cMun_E10", QStringLiteral("TO_CHAR(V.CODIGO_MUNICIPIO_DEST)"), {}},
        {"xMun_E11", QStringLiteral("V.MUNICIPIO_DEST"), {}},
        {"UF_E12", QStringLiteral("V.UF_DEST"), {}},
        {"CEP_E13", QStringLiteral("V.CEP_DEST"), {}},
        {"cPais_E14", QStringLiteral("TO_CHAR(V.CODIGO_PAIS_DEST)"), {}},
        {"xPais_E15", QStringLiteral("V.PAIS_DEST"), {}},
        {"fone_E16", QStringLiteral("V.TELEFONE_DEST"), {}},
        {"IE_E17", QStringLiteral("CASE WHEN V.IDENTIFICACAO_IE_DESTINATARIO IN (9, 2) THEN NULL ELSE V.INSCRICAO_ESTADUAL_DEST END"), {}},
        {"ISUF_E18", QStringLiteral("V.SUFRAMA_DEST"), {}},
        {"email_E19", QStringLiteral("SUBSTR(TRIM(C.E_MAIL), 1, 60)"), {}},
        {"vBC_W03", QStringLiteral("CASE WHEN V.BASE_CALCULO_ICMS IS NULL OR ") + semIcms + QStringLiteral(" THEN '0' ELSE ") + f2(QStringLiteral("V.BASE_CALCULO_ICMS")) + QStringLiteral(" END"), {}},
        {"vICMS_W04", QStringLiteral("CASE WHEN V.VALOR_ICMS IS NULL OR ") + semIcms + QStringLiteral(" THEN '0' ELSE ") + f2(QStringLiteral("V.VALOR_ICMS")) + QStringLiteral(" END"),
                      QStringLiteral("CASE WHEN V.VALOR_ICMS IS NULL OR ") + semIcms + QStringLiteral(" THEN '0' ELSE ") + f2(QStringLiteral("V.VALOR_ICMS - NVL(V.VALOR_FCP, 0)")) + QStringLiteral(" END")},
        // The layout requires the relief total: no relief is 0.00, never a missing line.
        {"vICMSDeson_W04a", f2(QStringLiteral("NVL(V.VALOR_DESONERACAO_ICMS, 0)")), {}},
        {"vBCST_W05", zero(f2(QStringLiteral("V.BASE_CALCULO_ICMS_ST"))), {}},
        {"vST_W06", zero(f2(QStringLiteral("V.VALOR_ICMS_ST"))),
                    zero(f2(QStringLiteral("V.VALOR_ICMS_ST - NVL(V.VALOR_FCPST, 0) - NVL(V.VALOR_FCPSTRET, 0)")))},
        {"vFCPST_W06a", N, f2(QStringLiteral("NVL(V.VALOR_FCPST, 0)"))},
        {"vFCPSTRet_W06b", N, f2(QStringLiteral("NVL(V.VALOR_FCPSTRET, 0)"))},
        {"qBCMono_W06b1", se(QStringLiteral(":existeCSTMonofasica = 1"), f4(QStringLiteral("V.BASE_CALCULO_ICMS"))), {}},
        {"vICMSMono_W06c", se(QStringLiteral(":existeCSTMonofasica = 1"), f2(QStringLiteral("V.VALOR_ICMS"))), {}},
        {"qBCMonoReten_W06c1", se(QStringLiteral("NVL(V.QBCMONORETEN, 0) > 0 OR :existeCSTMonofasica = 1"), f4(QStringLiteral("NVL(V.QBCMONORETEN, 0)"))), {}},
        {"vICMSMonoReten_W06d", se(QStringLiteral("NVL(V.VICMSMONORETEN, 0) > 0 OR :existeCSTMonofasica = 1"), f2(QStringLiteral("NVL(V.VICMSMONORETEN, 0)"))), {}},
        {"qBCMonoRet_W06d1", se(QStringLiteral("NVL(V.QBCMONORET, 0) > 0 OR :existeCSTMonofasica = 1"), f4(QStringLiteral("NVL(V.QBCMONORET, 0)"))), {}},
        {"vICMSMonoRet_W06e", se(QStringLiteral("NVL(V.VICMSMONORET, 0) > 0 OR :existeCSTMonofasica = 1"), f2(QStringLiteral("NVL(V.VICMSMONORET, 0)"))), {}},
        {"vProd_W07", zero(f2(QStringLiteral("V.TOTAL_PRODUTOS"))), {}},
        {"vFrete_W08", zero(f2(QStringLiteral("V.VALOR_FRETE"))), {}},
        {"vSeg_W09", zero(f2(QStringLiteral("V.VALOR_SEGURO"))), {}},
        {"vDesc_W10", zero(f2(QStringLiteral("V.VALOR_DESCONTO"))), {}},
        {"vII_W11", zero(f2(QStringLiteral("V.VALOR_IMPOSTO_IMPORTACAO"))), {}},
        {"vIPI_W12", zero(f2(QStringLiteral("V.VALOR_IPI"))), {}},
        {"vIPIDevol_W12a", zero(f2(QStringLiteral("V.VALOR_IPI_DEVOLVIDO"))), {}},
        {"vPIS_W13", zero(f2(QStringLiteral("V.VALOR_PIS"))), {}},
        {"vCOFINS_W14", zero(f2(QStringLiteral("V.VALOR_COFINS"))), {}},
        {"vOutro_W15", zero(f2(QStringLiteral("V.DESPESAS_ACESSORIAS"))), {}},
        {"vNF_W16", zero(f2(QStringLiteral("V.VALOR_TOTAL"))), {}},
        {"vTotTrib_W16a", zero(f2(QStringLiteral("V.VALOR_TOTAL_IMPOSTOS"))), {}},
        {"modFrete_X02", QStringLiteral("TO_CHAR(V.MODALIDADE_FRETE)"), {}},
        {"CNPJ_X04", se(docTransp + QStringLiteral(" AND LENGTH(V.CPF_CNPJ_TRANS) = 14"), QStringLiteral("V.CPF_CNPJ_TRANS")), {}},
        {"CPF_X05", se(docTransp + QStringLiteral(" AND LENGTH(V.CPF_CNPJ_TRANS) < 14"), QStringLiteral("V.CPF_CNPJ_TRANS")), {}},
        {"xNome_X06", se(transp, QStringLiteral("V.XNOME_TRANS")), {}},
        {"IE_X07", se(transp, QStringLiteral("V.IE_TRANS")), {}},
        {"xEnder_X08", se(transp, QStringLiteral("V.XENDER_TRANS")), {}},
        {"xMun_X09", se(transp, QStringLiteral("V.XMUN_TRANS")), {}},
        {"UF_X10", se(transp, QStringLiteral("V.UF_TRANS")), {}},
        campo("placa_X19", veic(QStringLiteral("V.PLACA"))),
        campo("UF_X20", veic(se(QStringLiteral("V.PLACA IS NOT NULL"), QStringLiteral("V.UF_PLACA")))),
        campo("RNTC_X21", veic(QStringLiteral("V.RNTC"))),
        campo("placa_X23", veic(carreta)),
        campo("UF_X24", veic(QStringLiteral("KALVO_FRO.PKG_EQUIPAMENTO.UF_PLACA(") + carreta + u')')),
        {"qVol_X27", QStringLiteral("TO_CHAR(V.QUANTIDADE_VOLUMES)"), {}},
        {"esp_X28", QStringLiteral("V.ESPECIE_VOLUMES"), {}},
        {"marca_X29", QStringLiteral("V.MARCA"), {}},
        {"pesoL_X31", f3(QStringLiteral("V.PESO_LIQUIDO")), {}},
        {"pesoB_X32", f3(QStringLiteral("V.PESO_BRUTO")), {}},
        {"nLacre_X34", QStringLiteral("V.NUMERO_LACRE"), {}},
        {"infAdFisco_Z02", QStringLiteral("V.INFORMACOES_ADICIONAIS_FISCO"), {}},
        {"infCpl_Z03", QStringLiteral("V.INFORMACOES_COMPLEMENTARES"), {}},
        {"impressora", QStringLiteral(":impressora_edoc"), {}},
        {"idDest_B11a", QStringLiteral("TO_CHAR") + destino, {}},
        {"vFCPUFDest_W04c", se(difalTot3, f2(QStringLiteral("V.VALOR_COMBATE_POBREZA"))), se(difalTot4, f2(QStringLiteral("V.VALOR_COMBATE_POBREZA")))},
        {"vICMSUFDest_W04e", se(difalTot3, f2(QStringLiteral("V.VALOR_ICMS_INTER_UF_DESTINO"))), se(difalTot4, f2(QStringLiteral("V.VALOR_ICMS_INTER_UF_DESTINO")))},
        {"vICMSUFRemet_W04g", se(difalTot3, f2(QStringLiteral("V.VALOR_ICMS_INTER_UF_REM"))), se(difalTot4, f2(QStringLiteral("V.VALOR_ICMS_INTER_UF_REM")))},
        {"vFCP_W04h", N, QStringLiteral("CASE WHEN ") + difal + QStringLiteral(" THEN '0' ELSE ") + f2(QStringLiteral("NVL(V.VALOR_FCP, 0)")) + QStringLiteral(" END")},
        {"vServ_X12", se(retencao, f2(QStringLiteral("V.TRANSP_VALOR_SERVICO_RETENCAO"))), {}},
        {"vBCRet_X13", se(retencao, f2(QStringLiteral("V.TRANSP_BASE_ICMS_RETENCAO"))), {}},
        {"pICMSRet_X14", se(retencao, f2(QStringLiteral("V.TRANSP_ALIQUOTA_ICMS_RETENCAO"))), {}},
        {"vICMSRet_X15", se(retencao, f2(QStringLiteral("V.TRANSP_VALOR_ICMS_RETENCAO"))), {}},
        {"CFOP_X16", se(retencao, QStringLiteral("TO_CHAR(V.TRANSP_CFOP_RETENCAO)")), {}},
        {"cMunFG_X17", se(retencao, QStringLiteral("TO_CHAR(V.CODIGO_MUNICIPIO_EMIT)")), {}},
        {"CNPJ_ZD02", N, QStringLiteral("V.REPONSAVEL_TECNICO_CNPJ")},
        {"XCONTATO_ZD04", N, QStringLiteral("V.REPONSAVEL_TECNICO_CONTATO")},
        {"EMAIL_ZD05", N, QStringLiteral("V.REPONSAVEL_TECNICO_EMAIL")},
        {"FONE_ZD06", N, QStringLiteral("V.REPONSAVEL_TECNICO_FONE")},
        {"idCSRT_ZD08", N, se(csrt, QStringLiteral("LPAD(TO_CHAR(P.ID_CSRT_RESP_TECNICO), 2, '0')"))},
        {"hashCSRT_ZD09", N, se(csrt, QStringLiteral(":hashCSRT"))},
        {"id_nota", QStringLiteral("V.ID_NOTA"), {}},
    };
    // The joins to PARAMETROS and EMPRESA are inner: a company without a row in either gives no
    // header at all. The client is optional; without it the consumer flag counts as 0 and the
    // e-mail is null. VISUALIZAR = 1 is a further condition for the invoice to be found. No
    // ordering is passed, as the statement is for one invoice.
    return uniao(c, {QStringLiteral("  FROM KALVO_NFE.VW_NFE2 V"),
                     QStringLiteral("  JOIN KALVO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA"),
                     QStringLiteral("  JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = V.CODIGO_EMPRESA"),
                     QStringLiteral("  LEFT JOIN KALVO_FIN.CLIENTE C ON C.ID_ENTIDADE = V.ID_ENTIDADE_DEST"),
                     QStringLiteral(" WHERE V.ID_NOTA = :id_nota AND V.VISUALIZAR = 1")});
}

// Returns the entry category only if three things hold together: the category is marked as not
// updating stock, it has no movement type for cancellation, and the invoice's origin is 'ES'. No
// row means that the invoice does not meet this combination, or that it has no category.
QStringList sqlCategoriaEntrada()
{
    return {QStringLiteral("SELECT C.SEQUENCIAL_CATEGORIA_ENTRADA, C.DESCRICAO"),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_MAT.CATEGORIA_NOTA_ENTRADA C"),
            QStringLiteral(" WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = N.CATEGORIA"),
            QStringLiteral("   AND C.ATUALIZA_ESTOQUE_ENTRADA = 'N'"),
            QStringLiteral("   AND C.TIPO_MOVIMENTACAO_CANCELAMENTO IS NULL"),
            QStringLiteral("   AND N.ORIGEM = 'ES'"),
            QStringLiteral("   AND N.ID_NOTA_FISCAL = :id_nota")};
}

// ---- references --------------------------------------------------------------------------------

namespace {

// The paper or producer form of a referenced document (alias X: CODIGO_UF, DATA_EMISSAO,
// CNPJ_CPF, INSCRICAO_ESTADUAL, MODELO, SERIE, NUMERO), or its key.
QStringList formaProdutor(const QString& chave, const QString& usaChave)
{
    // Each referenced document is given either by its key or by the separate fields, never by
    // both: the fields carry the negation of usaChave. That only works if usaChave cannot be
    // unknown, since with a null neither it nor its NOT would be true and the row would come out
    // empty; hence the NVLs in the conditions passed in. The last line ends in a comma, so the
    // caller must go on with at least one column and a FROM that provides the alias X.
    return {QStringLiteral("SELECT ") + se(usaChave, chave) + QStringLiteral(" \"refNFe_BA02\","),
            QStringLiteral("       ") + se(QStringLiteral("NOT (") + usaChave + u')', QStringLiteral("TO_CHAR(X.CODIGO_UF)")) + QStringLiteral(" \"cUF_BA11\","),
            QStringLiteral("       ") + se(QStringLiteral("NOT (") + usaChave + u')', QStringLiteral("TO_CHAR(X.DATA_EMISSAO, 'YYMM')")) + QStringLiteral(" \"AAMM_BA12\","),
            QStringLiteral("       ") + se(QStringLiteral("NOT (") + usaChave + QStringLiteral(") AND LENGTH(X.CNPJ_CPF) = 14"), QStringLiteral("X.CNPJ_CPF")) + QStringLiteral(" \"CNPJ_BA13\","),
            QStringLiteral("       ") + se(QStringLiteral("NOT (") + usaChave + QStringLiteral(") AND LENGTH(X.CNPJ_CPF) < 14"), QStringLiteral("X.CNPJ_CPF")) + QStringLiteral(" \"CPF_BA14\","),
            QStringLiteral("       ") + se(QStringLiteral("NOT (") + usaChave + u')', QStringLiteral("NVL(X.INSCRICAO_ESTADUAL, 'ISENTO')")) + QStringLiteral(" \"IE_BA15\","),
            QStringLiteral("       ") + se(QStringLiteral("NOT (") + usaChave + u')', QStringLiteral("X.MODELO")) + QStringLiteral(" \"mod_BA16\","),
            QStringLiteral("       ") + se(QStringLiteral("NOT (") + usaChave + u')', QStringLiteral("NVL(X.SERIE, '0')")) + QStringLiteral(" \"serie_BA17\","),
            QStringLiteral("       ") + se(QStringLiteral("NOT (") + usaChave + u')', QStringLiteral("TO_CHAR(X.NUMERO)")) + QStringLiteral(" \"nNF_BA18\",")};
}


} // namespace

// Returns nine statements, each bound by :id_nota, that split the sources of references among
// them. Returned documents are divided by model: '2D' and '2B' go to the sixth statement, '59' and
// '65' to the seventh, the others to the third. The fourth leaves out keys already listed as
// returns, so that the third and fourth do not repeat one another. Other overlaps remain possible,
// for instance between the second and the fifth; semChavesEscritas deals with those when the
// option asks for it.
QList<QStringList> sqlReferencias()
{
    // Column names differ between the statements: the coupon statement has no refNFe_BA02, the
    // producer form has nine fields before the id, and the others have the key alone. Code that
    // reads them should go by alias, not by position.
    QList<QStringList> r;
    // 1. The entry this incoming invoice complements.
    {
        // The key is used only if the complemented entry has an electronic invoice in situation
        // 'A'; otherwise the entry is described by its paper fields. The key comes from NF2, the
        // fields from X. NF2 is joined with LEFT, so an entry with no such invoice is still
        // referenced, through the second form.
        QStringList q = formaProdutor(QStringLiteral("NF2.CHAVE_ACESSO"), QStringLiteral("NVL(NF2.SITUACAO, ' ') = 'A' AND NF2.CHAVE_ACESSO IS NOT NULL"));
        // The complemented entry is found by company, number and series, as recorded on the
        // complementing one, and not by an id. X gathers supplier document, state code and model
        // under the names that formaProdutor expects. The state registration is a typed null,
        // which formaProdutor turns into 'ISENTO', and a missing model becomes '01'. The statement
        // concerns incoming invoices only (TIPO_DOCUMENTO = 0).
        q << QStringLiteral("       N.ID_NOTA_FISCAL \"id_nota\"")
          << QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N")
          << QStringLiteral("  JOIN KALVO_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA")
          << QStringLiteral("  JOIN (SELECT C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_EMPRESA, C.NOTA_ENTRADA, C.SERIE, C.ID_NOTA_FISCAL,")
          << QStringLiteral("               ES.CODIGO_IBGE CODIGO_UF, C.DATA_EMISSAO, KALVO.SO_NUMERO(F.CGC) CNPJ_CPF,")
          << QStringLiteral("               CAST(NULL AS VARCHAR2(14)) INSCRICAO_ESTADUAL, NVL(M.CODIGO, '01') MODELO, C.SERIE SERIE_DOC, C.NOTA_ENTRADA NUMERO")
          << QStringLiteral("          FROM KALVO_MAT.NOTA_ENTRADA C")
          << QStringLiteral("          LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = C.CODIGO_FORNECEDOR")
          << QStringLiteral("          LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = C.UF")
          << QStringLiteral("          LEFT JOIN KALVO_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD) X")
          << QStringLiteral("    ON X.CODIGO_EMPRESA = NE.CODIGO_EMPRESA AND X.NOTA_ENTRADA = NE.NOTA_COMPLEMENTO AND X.SERIE = NE.SERIE_COMPLEMENTO")
          << QStringLiteral("  LEFT JOIN KALVO_NFE.NOTA_FISCAL NF2 ON NF2.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL")
          << QStringLiteral(" WHERE N.TIPO_DOCUMENTO = 0 AND N.ID_NOTA_FISCAL = :id_nota");
        // This is the only statement of the nine that follows the complement fields of the entry.
        r << q;
    }
    // 2. The incoming notes bound to the containers of an indirect export.
    r << QStringList{QStringLiteral("SELECT DISTINCT NE.CHAVE_ACESSO_NFE \"refNFe_BA02\", N.ID_NOTA_FISCAL \"id_nota\""),
                     QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.CATEGORIA_PEDIDO CP, KALVO_VEN.CONTAINER CT,"),
                     QStringLiteral("       KALVO_VEN.CONTAINER_EXPORT_INDIRETA CE, KALVO_MAT.NOTA_ENTRADA NE"),
                     QStringLiteral(" WHERE CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA AND CP.SUB_OPERACAO = 'EXP'"),
                     QStringLiteral("   AND CP.VENDA_EXPORTACAO_INDIRETA = 1 AND N.TIPO_DOCUMENTO = 1 AND N.FINALIDADE_EMISSAO = 1"),
                     QStringLiteral("   AND CT.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND CE.SEQUENCIAL_CONTAINER = CT.SEQUENCIAL_CONTAINER"),
                     QStringLiteral("   AND NE.SEQUENCIAL_NOTA_ENTRADA = CE.SEQUENCIAL_NOTA_ENTRADA AND NE.CHAVE_ACESSO_NFE IS NOT NULL"),
                     QStringLiteral("   AND N.ID_NOTA_FISCAL = :id_nota"),
                     QStringLiteral(" ORDER BY 1")};
    // 3. Returned invoices.
    {
        // A returned invoice is referenced by key when it is in situation 'A' or was issued by the
        // company itself, provided that there is a key. In the other cases the separate fields are
        // used, even if a key is stored. For example, situation null with EMISSAO_PROPRIA 1 gives
        // the key, while situation null with EMISSAO_PROPRIA 0 gives the fields.
        QStringList q = formaProdutor(QStringLiteral("X.CHAVE_ACESSO"),
                                      QStringLiteral("X.CHAVE_ACESSO IS NOT NULL AND (NVL(X.SITUACAO, ' ') = 'A' OR NVL(X.EMISSAO_PROPRIA, 0) = 1)"));
        // Situations 'C' and 'R' are excluded. The NVL to a blank keeps the rows that have no
        // situation: NOT IN on a null is unknown and would drop them. The models excluded here are
        // the ones that statements six and seven pick up.
        q << QStringLiteral("       X.ID_NOTA_FISCAL \"id_nota\"")
          << QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL_DEVOLUCAO X")
          << QStringLiteral(" WHERE X.ID_NOTA_FISCAL = :id_nota AND NVL(X.SITUACAO, ' ') NOT IN ('C', 'R')")
          << QStringLiteral("   AND NVL(X.MODELO, '55') NOT IN ('2D', '2B', '59', '65')")
          << QStringLiteral(" ORDER BY X.ID_NOTA_FISCAL_DEVOLUCAO");
        // Rows follow the order in which the returns were recorded, by their id.
        r << q;
    }
    // 4. Outgoing NF-e related to this entry, not already referenced as returns.
    r << QStringList{QStringLiteral("SELECT R.CHAVE_ACESSO \"refNFe_BA02\", N.ID_NOTA_FISCAL \"id_nota\""),
                     QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N"),
                     QStringLiteral("  JOIN KALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D ON D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"),
                     QStringLiteral("  JOIN KALVO_NFE.NOTA_FISCAL R ON R.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL_REF"),
                     QStringLiteral("  LEFT JOIN KALVO_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = R.ID_MODELO_DOCUMENTO_EFD"),
                     QStringLiteral(" WHERE N.ID_NOTA_FISCAL = :id_nota AND NVL(D.TIPO, ' ') <> 'P'"),
                     QStringLiteral("   AND NVL(M.CODIGO, '55') = '55' AND NVL(R.SITUACAO, ' ') NOT IN ('C', 'R') AND R.CHAVE_ACESSO IS NOT NULL"),
                     QStringLiteral("   AND R.CHAVE_ACESSO NOT IN (SELECT DV.CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL_DEVOLUCAO DV"),
                     QStringLiteral("                               WHERE DV.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND DV.CHAVE_ACESSO IS NOT NULL)"),
                     QStringLiteral(" ORDER BY D.ID_NOTA_ENTRADA_DOCUMENTOS")};
    // 5. Documents of this outgoing note, and the incoming notes of its exported items.
    r << QStringList{QStringLiteral("SELECT NVL(SD.CHAVE_ACESSO, R.CHAVE_ACESSO) \"refNFe_BA02\", N.ID_NOTA_FISCAL \"id_nota\""),
                     QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N"),
                     QStringLiteral("  JOIN KALVO_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"),
                     QStringLiteral("  JOIN KALVO_MAT.NOTA_SAIDA_DOCUMENTOS SD ON SD.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA"),
                     QStringLiteral("  LEFT JOIN KALVO_NFE.NOTA_FISCAL R ON R.ID_NOTA_FISCAL = SD.ID_NOTA_FISCAL_REF"),
                     QStringLiteral(" WHERE N.ID_NOTA_FISCAL = :id_nota AND NVL(SD.CHAVE_ACESSO, R.CHAVE_ACESSO) IS NOT NULL"),
                     QStringLiteral("UNION"),
                     QStringLiteral("SELECT NE.CHAVE_ACESSO_NFE, N.ID_NOTA_FISCAL"),
                     QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.CATEGORIA_PEDIDO CP, KALVO_NFE.ITEM_NOTA I,"),
                     QStringLiteral("       KALVO_MAT.ITEM_NOTA_EXPORTACAO IE, KALVO_MAT.NOTA_ENTRADA NE"),
                     QStringLiteral(" WHERE CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA AND CP.VENDA_EXPORTACAO_INDIRETA = 1"),
                     QStringLiteral("   AND I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND IE.ID_ITEM_NOTA = I.ID_ITEM_NOTA"),
                     QStringLiteral("   AND NE.SEQUENCIAL_NOTA_ENTRADA = IE.SEQUENCIAL_NOTA_ENTRADA AND NE.CHAVE_ACESSO_NFE IS NOT NULL"),
                     QStringLiteral("   AND N.ID_NOTA_FISCAL = :id_nota"),
                     QStringLiteral(" ORDER BY 1")};
    // 6. Returned fiscal-printer coupons.
    r << QStringList{QStringLiteral("SELECT X.MODELO \"mod_BA21\", LPAD(X.NUMERO_ECF, 3, '0') \"nECF_BA22\", TO_CHAR(X.NUMERO_COO) \"nCOO_BA23\","),
                     QStringLiteral("       X.ID_NOTA_FISCAL \"id_nota\""),
                     QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL_DEVOLUCAO X"),
                     QStringLiteral(" WHERE X.ID_NOTA_FISCAL = :id_nota AND X.MODELO IN ('2D', '2B') AND NVL(X.SITUACAO, ' ') NOT IN ('C', 'R')"),
                     QStringLiteral(" ORDER BY X.ID_NOTA_FISCAL_DEVOLUCAO")};
    // 7. Returned CF-e SAT and NFC-e.
    r << QStringList{QStringLiteral("SELECT X.CHAVE_ACESSO \"refNFe_BA02\", X.ID_NOTA_FISCAL \"id_nota\""),
                     QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL_DEVOLUCAO X"),
                     QStringLiteral(" WHERE X.ID_NOTA_FISCAL = :id_nota AND X.MODELO IN ('59', '65') AND X.CHAVE_ACESSO IS NOT NULL"),
                     QStringLiteral("   AND NVL(X.SITUACAO, ' ') NOT IN ('C', 'R')"),
                     QStringLiteral(" ORDER BY X.ID_NOTA_FISCAL_DEVOLUCAO")};
    // 8. Producer invoices, and the producer notes typed on the entry's documents.
    {
        // Here the key alone decides, with no look at the situation. The rows of the second source
        // below have a null key by construction, so they come out in the separate fields.
        QStringList q = formaProdutor(QStringLiteral("X.CHAVE_ACESSO"), QStringLiteral("X.CHAVE_ACESSO IS NOT NULL"));
        // Two sources are merged under one set of names: the producer view first, then the entry's
        // documents of type 'P', whose missing model becomes '04'. ORIGEM_REF and ORDEM_REF exist
        // only to fix the order: producer rows by number, then typed notes by id. The fourth
        // statement excludes type 'P', so a typed producer note is not taken there too.
        q << QStringLiteral("       X.ID_NOTA_FISCAL \"id_nota\"")
          << QStringLiteral("  FROM (SELECT VP.ID_NOTA_FISCAL, VP.CHAVE_ACESSO, VP.CODIGO_UF, VP.DATA_EMISSAO, VP.CNPJ_CPF,")
          << QStringLiteral("               VP.INSCRICAO_ESTADUAL, VP.MODELO, VP.SERIE, VP.NUMERO, 1 ORIGEM_REF, VP.NUMERO ORDEM_REF")
          << QStringLiteral("          FROM KALVO_NFE.VW_NOTA_FISCAL_PRODUTOR2 VP")
          << QStringLiteral("        UNION ALL")
          << QStringLiteral("        SELECT N.ID_NOTA_FISCAL, NULL, D.CODIGO_UF, D.DATA_EMISSAO, D.CNPJ_CPF, D.INSCRICAO_ESTADUAL,")
          << QStringLiteral("               NVL(D.MODELO, '04'), D.SERIE, D.NUMERO, 2, D.ID_NOTA_ENTRADA_DOCUMENTOS")
          << QStringLiteral("          FROM KALVO_NFE.NOTA_FISCAL N, KALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D")
          << QStringLiteral("         WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND D.TIPO = 'P') X")
          << QStringLiteral(" WHERE X.ID_NOTA_FISCAL = :id_nota")
          << QStringLiteral(" ORDER BY X.ORIGEM_REF, X.ORDEM_REF");
        // The producer statement keeps its own ordering inside the text, so nothing has to be
        // sorted after the read.
        r << q;
    }
    // 9. A return tied to an indirect export: the incoming notes of the order's containers.
    r << QStringList{QStringLiteral("SELECT DISTINCT NE.CHAVE_ACESSO_NFE \"refNFe_BA02\", N.ID_NOTA_FISCAL \"id_nota\""),
                     QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_NFE.NOTA_FISCAL_DEVOLUCAO DV, KALVO_NFE.NOTA_FISCAL R,"),
                     QStringLiteral("       KALVO_VEN.CATEGORIA_PEDIDO CP, KALVO_VEN.CONTAINER CT, KALVO_VEN.CONTAINER_EXPORT_INDIRETA CE,"),
                     QStringLiteral("       KALVO_MAT.NOTA_ENTRADA NE"),
                     QStringLiteral(" WHERE N.FINALIDADE_EMISSAO = 4 AND DV.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND R.CHAVE_ACESSO = DV.CHAVE_ACESSO"),
                     QStringLiteral("   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = R.CATEGORIA AND CP.VENDA_EXPORTACAO_INDIRETA = 1"),
                     QStringLiteral("   AND CT.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO AND CE.SEQUENCIAL_CONTAINER = CT.SEQUENCIAL_CONTAINER"),
                     QStringLiteral("   AND NE.SEQUENCIAL_NOTA_ENTRADA = CE.SEQUENCIAL_NOTA_ENTRADA AND NE.CHAVE_ACESSO_NFE IS NOT NULL"),
                     QStringLiteral("   AND N.ID_NOTA_FISCAL = :id_nota"),
                     QStringLiteral(" ORDER BY 1")};
    // The order of the list is part of the result: when keys already written are skipped, the
    // earlier statement keeps a key that a later one also finds.
    return r;
}

// Wraps a reference statement in an outer SELECT that filters out keys already in the IN-list. The
// list is read when the statement is opened, so each key has to be stored there before the next
// statement is opened. Two equal keys inside one result are not caught by this filter.
QStringList semChavesEscritas(const QStringList& sql)
{
    // The coupon statement has no key column, and a filter on that alias would make it invalid, so
    // it is returned untouched. The search includes the quotes, which means that the alias must be
    // written exactly this way in each statement.
    if (!sql.join(u' ').contains(QStringLiteral("\"refNFe_BA02\""))) return sql;
    // SELECT * passes on the column names and their case, so the caller reads the wrapped
    // statement as it would the plain one.
    QStringList q{QStringLiteral("SELECT * FROM (")};
    q << sql;
    // Rows without a key are documents described by separate fields, and the IS NULL test keeps
    // them: a null compared with NOT IN is unknown and they would be lost. The null filter inside
    // the subquery is needed for a similar reason, as a single null in the list would make NOT IN
    // unknown and remove all the rows that have a key.
    q << QStringLiteral(") REF WHERE REF.\"refNFe_BA02\" IS NULL OR REF.\"refNFe_BA02\" NOT IN")
      << QStringLiteral("  (SELECT CI.CARACTER FROM KALVO.CLAUSULA_IN CI WHERE CI.CHAVE = 33 AND CI.CARACTER IS NOT NULL)");
    return q;
}

// ---- billing, export, observation, readers -----------------------------------------------------

QStringList sqlFatura()
{
    // The total discount as text, '0.00' when there is none. The same expression is used to test
    // and to write the value, so both see the rounded figure.
    const QString desc = QStringLiteral("NVL(") + f2(QStringLiteral("SUM(F.VDESC)")) + QStringLiteral(", '0.00')");
    // One row that sums the invoice's instalments. The original value is rebuilt from the parts:
    // instalments of 100 and 50 with discounts of 0 and 10 give vOrig 160.00, vDesc 10.00 and vLiq
    // 150.00. The discount is written even as '0.00' in environment 2 or once the fixed date is
    // reached; otherwise only when it is not zero. Rows with VDUP of zero or null are left out,
    // along with their discount, and an invoice with none above zero gives no row.
    return {QStringLiteral("SELECT MAX(F.NFAT) \"nFat_Y03\","),
            QStringLiteral("       ") + f2(QStringLiteral("SUM(F.VDUP) + SUM(F.VDESC)")) + QStringLiteral(" \"vOrig_Y04\","),
            QStringLiteral("       CASE WHEN MAX(P.IDENTIFICACAO_AMBIENTE_NFE) = 2 OR TRUNC(SYSDATE) >= TO_DATE('03/09/2018', 'DD/MM/YYYY')"),
            QStringLiteral("              OR ") + desc + QStringLiteral(" <> '0.00' THEN ") + desc + QStringLiteral(" END \"vDesc_Y05\","),
            QStringLiteral("       ") + f2(QStringLiteral("SUM(F.VDUP)")) + QStringLiteral(" \"vLiq_Y06\","),
            QStringLiteral("       F.ID_NOTA_FISCAL \"id_nota\""),
            QStringLiteral("  FROM KALVO_NFE.VW_FATURA2 F, KALVO_NFE.NOTA_FISCAL N, KALVO_NFE.PARAMETROS P"),
            QStringLiteral(" WHERE N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL AND P.CODIGO_EMPRESA = N.CODIGO_EMPRESA"),
            QStringLiteral("   AND F.VDUP > 0 AND F.ID_NOTA_FISCAL = :id_nota"),
            QStringLiteral(" GROUP BY F.ID_NOTA_FISCAL")};
}

// Uses the same VDUP > 0 filter as sqlFatura, so that the instalments listed here add up to its
// vLiq.
QStringList sqlDuplicatas()
{
    // Instalments are numbered anew, '001', '002' and so on, in place of the stored NDUP, which
    // only serves to order them. The window and the final ORDER BY use the same three columns; if
    // they differed, the numbers would no longer rise from row to row.
    return {QStringLiteral("SELECT LPAD(TO_CHAR(ROW_NUMBER() OVER (ORDER BY F.NDUP, F.DVENC, F.VDUP)), 3, '0') \"nDup_Y08\","),
            QStringLiteral("       TO_CHAR(F.DVENC, 'YYYY-MM-DD') \"dVenc_Y09\","),
            QStringLiteral("       ") + f2(QStringLiteral("F.VDUP")) + QStringLiteral(" \"vDup_Y10\","),
            QStringLiteral("       F.ID_NOTA_FISCAL \"id_nota\""),
            QStringLiteral("  FROM KALVO_NFE.VW_FATURA2 F"),
            QStringLiteral(" WHERE F.VDUP > 0 AND F.ID_NOTA_FISCAL = :id_nota"),
            QStringLiteral(" ORDER BY F.NDUP, F.DVENC, F.VDUP")};
}

// Place of departure from the country, from two sources in one result: the foreign-trade view, and
// the place typed on the invoice itself.
QStringList sqlExportacao()
{
    // Not for a sales order of type "FE" shipped by container.
    const QString semFE = QStringLiteral(
        "   AND NOT EXISTS (SELECT 1 FROM KALVO_VEN.PEDIDO PD, KALVO_VEN.CONTAINER CT WHERE PD.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO"
        " AND PD.TIPO_PEDIDO = 'FE' AND CT.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO)");
    // The typed place counts for a complement (purpose 2) of origin 'A' whose operation text
    // begins with '7', or for a normal invoice (purpose 1) of an export category. The category is
    // joined with LEFT because the first of these cases does not need one. UNION ALL does not
    // merge the sources: an invoice that qualifies in both gives two rows. The container exclusion
    // is repeated in each branch, since a WHERE covers only its own SELECT.
    return {QStringLiteral("SELECT CE.UF_EMBARQUE \"UFSaidaPais_ZA02\", CE.LOCAL_EMBARQUE \"xLocExporta_ZA03\", N.ID_NOTA_FISCAL \"id_nota\""),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_NFE.VW_COMERCIO_EXTERIOR2 CE"),
            QStringLiteral(" WHERE CE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND N.ID_NOTA_FISCAL = :id_nota"),
            semFE,
            QStringLiteral("UNION ALL"),
            QStringLiteral("SELECT N.UF_EMBARQUE, N.LOCAL_EMBARQUE, N.ID_NOTA_FISCAL"),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N"),
            QStringLiteral("  LEFT JOIN KALVO_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA"),
            QStringLiteral(" WHERE N.ID_NOTA_FISCAL = :id_nota AND N.LOCAL_EMBARQUE IS NOT NULL"),
            QStringLiteral("   AND ((N.FINALIDADE_EMISSAO = 2 AND N.ORIGEM = 'A' AND SUBSTR(N.NATUREZA_OPERACAO, 1, 1) = '7')"),
            QStringLiteral("        OR (N.FINALIDADE_EMISSAO = 1 AND CP.SUB_OPERACAO = 'EXP'))"),
            semFE};
}

// Each branch is one possible observation, with a fixed field name and a text of its own, so an
// invoice can yield from none to several rows.
QStringList sqlObsCont()
{
    // Aliases are needed only in the first branch; the others follow by position and must give
    // text in the second column, which is why the container sum is formatted. Blank texts are
    // dropped by the TRIM tests. The sum covers the containers of the invoice's order: covers of
    // 1000 and 250.5 give '1250.50'. The NOT NULL condition together with GROUP BY gives no row
    // when no container has a value, where a plain sum would give one with null.
    return {QStringLiteral("SELECT 'Filial' \"xCampo_Z05\", PD.OBS_CONT \"xTexto_Z06\", N.ID_NOTA_FISCAL \"id_nota\""),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.PEDIDO PD"),
            QStringLiteral(" WHERE PD.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND N.TIPO_DOCUMENTO = 1 AND N.ORIGEM = 'A'"),
            QStringLiteral("   AND TRIM(PD.OBS_CONT) IS NOT NULL AND N.ID_NOTA_FISCAL = :id_nota"),
            QStringLiteral("UNION ALL"),
            QStringLiteral("SELECT 'Precoce_MS', KALVO_PEC.PKG_ACERTO.NUMERO_MAPA_INCENTIVO_PRECOCE(N.SEQUENCIAL_NOTA_ENTRADA), N.ID_NOTA_FISCAL"),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N"),
            QStringLiteral(" WHERE N.SEQUENCIAL_NOTA_ENTRADA IS NOT NULL AND N.ID_NOTA_FISCAL = :id_nota"),
            QStringLiteral("   AND TRIM(KALVO_PEC.PKG_ACERTO.NUMERO_MAPA_INCENTIVO_PRECOCE(N.SEQUENCIAL_NOTA_ENTRADA)) IS NOT NULL"),
            QStringLiteral("UNION ALL"),
            QStringLiteral("SELECT 'ValorContainer', ") + f2(QStringLiteral("SUM(CT.VALOR_COBERTURA)")) + QStringLiteral(", N.ID_NOTA_FISCAL"),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.PARAMETROS VP, KALVO_VEN.CONTAINER CT"),
            QStringLiteral(" WHERE VP.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND VP.ENVIA_VALOR_CONTAINER_OBS = 1"),
            QStringLiteral("   AND CT.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND CT.VALOR_COBERTURA IS NOT NULL AND N.ID_NOTA_FISCAL = :id_nota"),
            QStringLiteral(" GROUP BY N.ID_NOTA_FISCAL")};
}

// One row for each authorized reader, with the document in one of two fields according to its
// length.
QStringList sqlAutorizaXML()
{
    // The length is measured after everything but digits is removed, so a stored
    // 00.000.000/0000-00 counts as 14 and goes to the CNPJ field. An entity with no document still
    // gives a row, with both fields null.
    return {QStringLiteral("SELECT CASE WHEN LENGTH(KALVO.SO_NUMERO(EN.CNPJ_CPF)) = 14 THEN KALVO.SO_NUMERO(EN.CNPJ_CPF) END \"CNPJ_GA02\","),
            QStringLiteral("       CASE WHEN LENGTH(KALVO.SO_NUMERO(EN.CNPJ_CPF)) < 14 THEN KALVO.SO_NUMERO(EN.CNPJ_CPF) END \"CPF_GA03\","),
            QStringLiteral("       A.ID_NOTA_FISCAL_AUTORIZA_XML \"id\""),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL_AUTORIZA_XML A, KALVO_VEN.ENTIDADE EN"),
            QStringLiteral(" WHERE EN.ID_ENTIDADE = A.ID_ENTIDADE AND A.ID_NOTA_FISCAL = :id_nota"),
            QStringLiteral(" ORDER BY A.ID_NOTA_FISCAL_AUTORIZA_XML")};
}

// ---- payments ----------------------------------------------------------------------------------

namespace {
// Bind names of the payment statements. The model is :MODELO here but :MODELO_DOC in the item
// statements, so a caller has to bind the name that belongs to the statement.
const QString kEmp = QStringLiteral(":EMPRESA"), kMod = QStringLiteral(":MODELO");
}

// bandeiras is an ordered table in which the position is the code, so entries must not be sorted,
// removed or inserted in the middle. n must be at least 1, because DECODE needs one pair to
// compare. The names must be in upper case and without outer blanks, since the stored brand is
// brought to that form before the comparison.
QStringList sqlPagamentoCartao(const char* const* bandeiras, int n)
{
    // Builds a DECODE that maps brand names to codes. For a table beginning with A and B the text
    // becomes DECODE(UPPER(TRIM(H.BANDEIRA)), 'A', '01', 'B', '02', ..., '99').
    QString bandeira = QStringLiteral("DECODE(UPPER(TRIM(H.BANDEIRA))");
    // The code is the index plus one, padded to two digits: index 0 gives '01' and index 9 gives
    // '10'.
    for (int i = 0; i < n; ++i)
        bandeira += QStringLiteral(", '") + QLatin1String(bandeiras[i]) + QStringLiteral("', '") +
                    QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')) + u'\'';
    // The closing default covers names missing from the table as well as a null brand.
    bandeira += QStringLiteral(", '99')");
    // Card payments with no stored form count as '03'. The same expression is tested for '99'
    // below, so the description goes only with a form that is really written as '99'.
    const QString tpag = QStringLiteral("NVL(H.FORMA_PGTO_SEFAZ, '03')");
    // Evaluated for the company and model in the binds; it governs only the receiver's CNPJ in
    // this statement.
    const QString v2023 = vigente("2023.004", "1.11", kEmp, kMod);
    // Digits only. The LPAD further down restores leading zeros that are missing from the stored
    // number.
    const QString cnpjEmpresa = QStringLiteral("KALVO.SO_NUMERO(E.CGC)");
    // Only the order's latest card transaction is reported: the subquery takes the highest id
    // among those of type 'CT', and an order without one gives no row. On an outgoing invoice
    // CNPJ_YA05 is the intermediary's when the note is in force and :ENVIOU_B25C is '1', otherwise
    // the acquirer's, which may be null because of the LEFT JOIN. On an incoming one both it and
    // TPINTEGRA are null. The receiver's CNPJ is left null for a company that is a natural person,
    // except under the configured country code tested first.
    return {QStringLiteral("SELECT ") + tpag + QStringLiteral(" \"TPAG_YA02\","),
            QStringLiteral("       ") + se(vigente("2020.006", "1.20", kEmp, kMod) + QStringLiteral(" AND ") + tpag + QStringLiteral(" = '99'"), QStringLiteral("H.DESCRICAO_PAGAMENTO")) + QStringLiteral(" \"xPag_YA02a\","),
            QStringLiteral("       ") + f2(QStringLiteral("H.VALOR")) + QStringLiteral(" \"VPAG_YA03\","),
            QStringLiteral("       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN '1' END \"TPINTEGRA_YA04A\","),
            QStringLiteral("       CASE WHEN N.TIPO_DOCUMENTO = 1 THEN CASE WHEN ") + vigente("2020.006", "1.10", kEmp, kMod) +
                QStringLiteral(" AND :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED ELSE CC.CNPJ END END \"CNPJ_YA05\","),
            QStringLiteral("       ") + bandeira + QStringLiteral(" \"TBAND_YA06\","),
            QStringLiteral("       H.CODIGO_AUTORIZACAO \"CAUT_YA07\","),
            QStringLiteral("       '0.00' \"VTROCO_YA09\","),
            QStringLiteral("       CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END \"CNPJ_YB02\","),
            // No CNPJPag_YA03c: the payer's CNPJ goes only together with its state, the card
            // transaction knows no state of the acquirer, and a CNPJ alone is refused by the layout.
            QStringLiteral("       CASE WHEN ") + v2023 + QStringLiteral(" THEN CASE WHEN (SELECT MAX(CK.CODIGO_PAIS_EMPRESA) FROM KALVO.CONFIG_KALVO CK) = 5860 THEN ") + cnpjEmpresa +
                QStringLiteral(" WHEN E.TIPO_PESSOA = 'F' THEN NULL ELSE LPAD(") + cnpjEmpresa + QStringLiteral(", 14, '0') END END \"CNPJReceb_YA07a\","),
            QStringLiteral("       H.ID_HISTORICO_TRANSACAO_CARTAO \"id\""),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N"),
            QStringLiteral("  JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA"),
            QStringLiteral("  JOIN KALVO_VEN.HISTORICO_TRANSACAO_CARTAO H ON H.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO"),
            QStringLiteral("  LEFT JOIN KALVO_FIN.CREDENCIADORA_CARTAO CC ON CC.ID_CREDENCIADORA = H.ID_CREDENCIADORA"),
            QStringLiteral(" WHERE N.ID_NOTA_FISCAL = :id_nota AND H.TIPO_ESPECIE_COBRANCA = 'CT'"),
            QStringLiteral("   AND H.ID_HISTORICO_TRANSACAO_CARTAO = (SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO) FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO H2"),
            QStringLiteral("                                    WHERE H2.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND H2.TIPO_ESPECIE_COBRANCA = 'CT')")};
}

// The payment group of an invoice taken from the invoice itself and not from a card transaction.
// The inner SELECT works out the payment form once, under the name TPAG, so that the amount, the
// integration flag and the bank fields all test the same value.
QStringList sqlParteNFe()
{
    // A form stored on the invoice wins. Without one, a purpose other than 1 gives '90'; a normal
    // incoming invoice gives '99'; a normal outgoing one goes by the collection kind of its
    // shipment, where 'AV' gives '01' and an unlisted or missing kind gives '99'. MAX makes the
    // subquery return a single value if the invoice has several shipments, and null, hence '99',
    // if it has none.
    const QString tpag = QStringLiteral(
        "NVL(N.FORMA_PGTO_SEFAZ, CASE WHEN N.FINALIDADE_EMISSAO = 1 THEN CASE WHEN N.TIPO_DOCUMENTO = 1 THEN "
        "DECODE((SELECT MAX(NS.ESPECIE_COBRANCA) FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL), "
        "'AV', '01', 'CH', '02', 'CA', '05', 'CO', '15', '99') ELSE '99' END ELSE '90' END)");
    // The payer's bank data belong only to form '15'. CNPJ and state share this condition, so they
    // are asked for together.
    const QString v2023 = QStringLiteral("X.TPAG = '15' AND ") + vigente("2023.004", "1.11", kEmp, kMod);
    // The amount is the invoice total only for purpose 1 with a form other than '90'; in all other
    // cases it is '0.00'. So a return of 500 is written as '0.00' even if a form is stored on it.
    // The bank comes from the invoice's first receivable, chosen by the lowest number: joining all
    // of them would repeat the payment group for each instalment. The LEFT JOINs keep an invoice
    // that has no receivable or no bank branch.
    return {QStringLiteral("SELECT X.TPAG \"TPAG_YA02\","),
            QStringLiteral("       ") + se(vigente("2020.006", "1.20", kEmp, kMod), QStringLiteral("X.DESCRICAO_FORMA_PGTO")) + QStringLiteral(" \"XPAG_YA02A\","),
            QStringLiteral("       CASE WHEN X.TPAG = '90' THEN '0.00' WHEN X.FINALIDADE_EMISSAO = 1 THEN ") + f2(QStringLiteral("NVL(X.VALOR_TOTAL, 0)")) + QStringLiteral(" ELSE '0.00' END \"VPAG_YA03\","),
            QStringLiteral("       CASE WHEN X.TIPO_DOCUMENTO = 1 AND (X.TPAG IN ('03', '04') OR :ENVIOU_B25C = '1') THEN '1' END \"TPINTEGRA_YA04a\","),
            QStringLiteral("       CASE WHEN X.TIPO_DOCUMENTO = 1 AND ") + vigente("2020.006", "1.10", kEmp, kMod) +
                QStringLiteral(" AND :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END \"CNPJ_YA05\","),
            QStringLiteral("       ") + se(v2023, QStringLiteral("LPAD(X.CNPJ_AGENCIA, 14, '0')")) + QStringLiteral(" \"CNPJPag_YA03c\","),
            QStringLiteral("       ") + se(v2023, QStringLiteral("X.UF_AGENCIA")) + QStringLiteral(" \"UFPag_YA03d\","),
            QStringLiteral("       X.ID_NOTA_FISCAL \"id_nota\""),
            QStringLiteral("  FROM (SELECT N.ID_NOTA_FISCAL, N.FINALIDADE_EMISSAO, N.TIPO_DOCUMENTO, N.VALOR_TOTAL, N.DESCRICAO_FORMA_PGTO,"),
            QStringLiteral("               ") + tpag + QStringLiteral(" TPAG,"),
            QStringLiteral("               AG.CNPJ CNPJ_AGENCIA, AG.UF UF_AGENCIA"),
            QStringLiteral("          FROM KALVO_NFE.NOTA_FISCAL N"),
            QStringLiteral("          LEFT JOIN KALVO_FIN.TITULO_RECEBER T ON T.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"),
            QStringLiteral("           AND T.SEQUENCIAL_TITULO_RECEBER = (SELECT MIN(T2.SEQUENCIAL_TITULO_RECEBER) FROM KALVO_FIN.TITULO_RECEBER T2"),
            QStringLiteral("                                               WHERE T2.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)"),
            QStringLiteral("          LEFT JOIN KALVO_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = T.SEQUENCIAL_AGENCIA"),
            QStringLiteral("         WHERE N.ID_NOTA_FISCAL = :id_nota) X")};
}

// Intermediary data in a statement of its own. It returns a row for each existing invoice, with
// both fields null unless :ENVIOU_B25C is '1', so a caller cannot take the presence of a row as a
// sign that there is an intermediary.
QStringList sqlParteYB()
{
    // Both values come from binds; the table only supplies the row and its id.
    return {QStringLiteral("SELECT CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END \"CNPJ_YB02\","),
            QStringLiteral("       CASE WHEN :ENVIOU_B25C = '1' THEN :PERFIL END \"idCadIntTran_YB03\","),
            QStringLiteral("       N.ID_NOTA_FISCAL \"id_nota\""),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = :id_nota")};
}

// ---- items --------------------------------------------------------------------------------------

namespace {

// The tax situation of an item: SN tags of a regime-1 company are CSOSN, not CST.
const QString kSN = QStringLiteral("I.TAG_ICMS IN ('101', '102', '103', '201', '202', '203', '300', '400', '500', '900')");

// Matches an item by the CST in the last two digits of its three-digit tag, whatever the origin in
// the first: cst("'10'") accepts '010' and '110'. lista is a ready SQL list, quotes included.
QString cst(const char* lista)
{
    // The same three digits can mean two things. '300' is origin 3 with CST 00 for most companies,
    // but a CSOSN for one of regime 1, and the last condition takes it out in that case. '900'
    // never matches, because its first digit is outside 0 to 8; conditions that want it add
    // tag("'900'").
    return QStringLiteral("(SUBSTR(I.TAG_ICMS, 1, 1) BETWEEN '0' AND '8' AND SUBSTR(I.TAG_ICMS, 2, 2) IN (") + QLatin1String(lista) +
           QStringLiteral(") AND NOT (NVL(I.REGIME_TRIBUTARIO, 0) = 1 AND ") + kSN + QStringLiteral("))");
}
// Compares the whole tag, origin digit included and without a look at the regime. '053' matches
// here only as '053', while '153' does not.
QString tag(const char* lista) { return QStringLiteral("I.TAG_ICMS IN (") + QLatin1String(lista) + u')'; }
// The parentheses make the result usable inside any other condition. This helper and the next take
// two operands, so longer conditions are nested.
QString ou(const QString& a, const QString& b) { return u'(' + a + QStringLiteral(" OR ") + b + u')'; }
// A second argument may itself be a chain of ANDs, as several calls below pass, but a bare OR
// inside it would bind wrongly and has to go through ou first.
QString e(const QString& a, const QString& b) { return u'(' + a + QStringLiteral(" AND ") + b + u')'; }

} // namespace

// The item rows of an invoice, one column for each field of the layout. The conditions are named
// first and then shared by the columns, since the fields of one tax group must appear or stay null
// together. It needs :id_nota_fiscal, :EMPRESA, :MODELO_DOC and :AMBIENTE; note that the invoice
// bind has another name than in the header.
QStringList sqlItens()
{
    // Binds here, where the header uses columns of its view; both forms fit vigente because it
    // only pastes the text.
    const QString emp = QStringLiteral(":EMPRESA"), mod = QStringLiteral(":MODELO_DOC");
    // Numbers the items from 1 without gaps, whatever NUMERO_ITEM holds, with the id to settle
    // ties. The same expression fills in a missing customer order line further down, so item 3
    // without one gets '000003'.
    const QString linha = QStringLiteral("ROW_NUMBER() OVER (ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA)");
    // True when the item is to be written in boxes and not in its own unit: it has a shipped
    // quantity, more than one unit per package, and the installation's name matches. Code, unit,
    // quantity and price all test this one condition, and they have to agree, or quantity times
    // price would no longer give the item's value.
    const QString caixa = QStringLiteral(
        "(NVL(I.APURACAO_QUANTIDADE_EXPEDIDA, 0) > 0 AND NVL(I.QUANTIDADE_EMBALAGEM, 0) > 1"
        " AND (SELECT MAX(K.NAME) FROM KALVO.PARAMETERS K) = 'DURAVEZODUR')");
    // The product's code for the company, only if it passes as a 14-digit GTIN; otherwise null,
    // and the column falls back to the item's EAN or to 'SEM GTIN'. MAX is applied in the test and
    // in the result alike, so the code returned is the one that was checked.
    const QString gtinCaixa = QStringLiteral(
        "(SELECT CASE WHEN KALVO.VALIDA_GTIN(MAX(PE.CODIGO_EAN), '14') = 1 THEN MAX(PE.CODIGO_EAN) END"
        " FROM KALVO_VEN.PRODUTO_EAN PE WHERE PE.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND PE.CODIGO_EMPRESA = I.CODIGO_EMPRESA)");
    // The commercial quantity wins over the plain one. By box it is divided by the package and
    // cut, not rounded, to four decimals: 25 units in boxes of 10 give 2.5000.
    const QString qtd = QStringLiteral("NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE)");
    // The price follows the same preference as the quantity, so that both refer to the same unit.
    // By box it is multiplied by the package: 3.00 in boxes of 10 gives 30.0000000000, and 2.5
    // boxes of it are again the 75.00 of 25 units.
    const QString unit = QStringLiteral("NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO)");
    // For this kind of return both the commercial and the taxable quantity are written as a bare
    // '0', and the test comes before the box case.
    const QString devV = QStringLiteral("NVL(I.TIPO_DEVOLUCAO, ' ') = 'V'");
    // The interstate condition at item level, taken from columns of the item view: final consumer,
    // indicator 9, destination 2. It comes in parentheses because it is used with NOT in front.
    const QString difal = QStringLiteral("(I.CONSUMIDOR_FINAL = 1 AND I.IDENTIFICACAO_IE_DESTINATARIO = 9 AND I.ID_DEST = 2)");
    // The single-phase tags. They are compared as whole tags, so only origin 0 is meant.
    const QString mono4 = tag("'002', '015', '053', '061'");
    // Governs base, rate and value of the ordinary ICMS. CST 51 is the special case: with a base
    // that is null or rounds to 0.00 the three fields stay null, and with a base of 100.00 they
    // are written like those of the other situations.
    const QString icms = e(ou(cst("'00', '10', '20', '51', '70', '90'"), tag("'900'")),
                           QStringLiteral("NOT ") + mono4 + QStringLiteral(" AND NOT (") + cst("'51'") +
                               QStringLiteral(" AND NVL(") + f2(QStringLiteral("I.BASE_CALCULO_ICMS")) + QStringLiteral(", '0.00') = '0.00')"));
    // Base of the poverty fund. It is left out for interstate sales to a final consumer, whose
    // fund goes into the destination-state fields instead.
    const QString fcpBase = e(QStringLiteral("NVL(I.PERC_FCP, 0) <> 0 AND NOT ") + difal, cst("'10', '20', '51', '70', '90'"));
    // Rate and value of the fund. The list is that of fcpBase plus '00': an item with CST 00
    // states rate and value but no separate base.
    const QString fcpValor = e(QStringLiteral("NVL(I.PERC_FCP, 0) <> 0 AND NOT ") + difal, cst("'00', '10', '20', '51', '70', '90'"));
    // The fund on tax substitution. Unlike the plain fund it has no test on the rate, so for these
    // situations a stored zero is written as zero.
    const QString fcpst = cst("'10', '30', '70', '90'");
    // Situations that carry the substitution fields. The base and rate additionally ask for a
    // substitution value that is not null, and the margin only for mode 4.
    const QString st = ou(cst("'10', '30', '70', '90'"), tag("'203', '900'"));
    // CST 60 only, for tax withheld earlier. The conditions above do not include 60, so an item
    // has either these fields or the ordinary ones.
    const QString c60 = cst("'60'");
    // A null amount counts as no relief. The reason and the deduction flag are tied to this test,
    // so they do not appear without an amount.
    const QString deson = QStringLiteral("NVL(I.VALOR_DESONERACAO_ICMS, 0) > 0");
    // A flag on the item that is required on top of the single-phase tag; a tag alone does not
    // bring the single-phase fields.
    const QString monofasico = QStringLiteral("NVL(I.TRIBUTACAO_MONOFASICA, 0) = 1");
    // Asks for the whole tag '051' and a positive deferral. It governs the operation value, the
    // deferred percentage and the deferred value, which explain why the ICMS due is lower than
    // rate times base.
    const QString diferido = QStringLiteral("(I.TAG_ICMS = '051' AND NVL(I.ICMS_DIFERIDO, 0) > 0)");
    // Items for which the CSOSN is written. The named tags qualify under any regime, the rest of
    // the kSN list only for a company of regime 1.
    const QString csosn = ou(tag("'101', '102', '201', '202', '900'"), QStringLiteral("(NVL(I.REGIME_TRIBUTARIO, 0) = 1 AND ") + kSN + u')');
    // The three situations that can pass on a credit. Rate and value are each tested for zero
    // separately.
    const QString credSN = tag("'101', '201', '900'");
    // For these items all three digits are the CSOSN, so there is no origin digit to read: '102'
    // gives origin '0', not '1', and CST_N12 is null. Outside regime 1 the tag '110' gives origin
    // '1', and the CST is the last two characters of CST_ICMS.
    const QString snRegime1 = QStringLiteral("(NVL(I.REGIME_TRIBUTARIO, 0) = 1 AND ") + kSN + u')';
    // Builds the six expressions of one contribution, for PIS and COFINS alike, since they follow
    // the same rules on different columns. The order of the result is fixed and the column list
    // reads it by index: CST, base, percentage, value, quantity, rate per unit.
    auto pisCofins = [&](const char* campoCst, const char* base, const char* aliq, const char* valor, const char* pref) {
        const QString c = QStringLiteral("I.") + QLatin1String(campoCst);
        // Base and percentage are left out for '03', which is charged by quantity, and for the
        // listed situations without tax. A null CST makes the test unknown, so the fields stay
        // null then too.
        const QString baseCond = c + QStringLiteral(" NOT IN ('03', '04', '06', '07', '08', '09')");
        // The same list without '03': an item charged by quantity has no base but does have a
        // value. With CST '03' the result is value, quantity and rate per unit; with '01' it is
        // base, percentage and value; with '06' the CST alone.
        const QString valorCond = c + QStringLiteral(" NOT IN ('04', '06', '07', '08', '09')");
        Q_UNUSED(pref);
        // The rate column is used twice, as a percentage or as an amount per unit, and the
        // conditions exclude each other, so one item never shows it in both fields. The quantity
        // is the taxable one, not the commercial one.
        return std::vector<QString>{c, se(baseCond, f2(QStringLiteral("I.") + QLatin1String(base))),
                                    se(baseCond, f4(QStringLiteral("I.") + QLatin1String(aliq))),
                                    se(valorCond, f2(QStringLiteral("I.") + QLatin1String(valor))),
                                    se(c + QStringLiteral(" = '03'"), f4(QStringLiteral("I.QUANTIDADE_TRIBUTAVEL"))),
                                    se(c + QStringLiteral(" = '03'"), f4(QStringLiteral("I.") + QLatin1String(aliq)))};
    };
    // Indexes 0 to 5 become the Q fields in the column list.
    const auto pis = pisCofins("CST_PIS", "BASE_CALCULO_PIS", "ALIQUOTA_PIS", "VALOR_PIS", "Q");
    // The same indexes become the S fields; a change of order in the lambda would shift both
    // groups.
    const auto cofins = pisCofins("CST_COFINS", "BASE_CALCULO_COFINS", "ALIQUOTA_COFINS", "VALOR_COFINS", "S");
    // Version 4 wants the interstate condition in addition to a positive internal rate of the
    // destination state.
    const QString difal4 = e(difal, QStringLiteral("NVL(I.ALIQ_ICMS_INTERNA_UF_DESTINO, 0) > 0"));
    // In version 3 the positive rate is enough, as with the header's totals, where the layouts
    // differ in the same way.
    const QString difal3 = QStringLiteral("NVL(I.ALIQ_ICMS_INTERNA_UF_DESTINO, 0) > 0");
    // The import-tax fields appear as a group, tied to an import tax other than zero.
    const QString ii = QStringLiteral("NVL(I.VALOR_IMPOSTO_IMPORTACAO, 0) <> 0");
    // Marks fuel products. The consumption state falls back to the recipient's when the item has
    // none.
    const QString anp = QStringLiteral("NVL(I.CODIGO_PRODUTO_ANP, 0) <> 0");

    // Some fields change source between layouts. For CST 60, version 3 fills vBCSTRet and
    // vICMSSTRet from BASE_CALCULO_ST and VALOR_ICMS_ST and writes '0.00' in the two STDest
    // fields; version 4 takes the first two from the columns of the retained tax and moves the old
    // ones to STDest. The relief value is vICMSDeson_N27a in version 3 and vICMSDeson_N28a in
    // version 4, so one of the two is null in each branch. id_item_nota has to stay last, because
    // adicionarItensNFe takes the item id from the last column.
    std::vector<Coluna> c = {
        {"nItem_H02", linha, {}},
        {"cProd_I02", QStringLiteral("I.CODIGO_PRODUTO"), {}},
        {"cEAN_I03", QStringLiteral("NVL(I.EAN, ' ')"),
         QStringLiteral("CASE WHEN ") + caixa + QStringLiteral(" THEN NVL(") + gtinCaixa + QStringLiteral(", NVL(TRIM(I.EAN), 'SEM GTIN'))") +
             QStringLiteral(" ELSE NVL(I.DUN14_COMERCIAL, NVL(I.EAN, 'SEM GTIN')) END")},
        {"cBarra_I03a", se(vigente("2020.005", "1.00", emp, mod), QStringLiteral("I.CODIGO_BARRAS")), {}},
        {"xProd_I04", QStringLiteral("CASE WHEN I.PEDIDO_CLIENTE_ITEM_PRODUTO IS NOT NULL THEN I.PEDIDO_CLIENTE_ITEM_PRODUTO || ' - ' || I.DESCRICAO ELSE I.DESCRICAO END"), {}},
        {"NCM_I05", QStringLiteral("I.NCM"), {}},
        {"CEST_I05c", QStringLiteral("I.CODIGO_CEST"), {}},
        {"indEscala_I05d", N, se(QStringLiteral("I.CODIGO_CEST IS NOT NULL"), QStringLiteral("'S'"))},
        {"cBenef_I05f", N, QStringLiteral("I.CODIGO_BENEFICIO_ICMS")},
        {"CFOP_I08", QStringLiteral("TO_CHAR(I.CFOP)"), {}},
        {"uCom_I09", QStringLiteral("I.UNIDADE_MEDIDA"),
         QStringLiteral("CASE WHEN ") + caixa + QStringLiteral(" THEN 'CX' ELSE NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) END")},
        {"qCom_I10", QStringLiteral("CASE WHEN ") + devV + QStringLiteral(" THEN '0' ELSE ") + f4(QStringLiteral("I.QUANTIDADE")) + QStringLiteral(" END"),
         QStringLiteral("CASE WHEN ") + devV + QStringLiteral(" THEN '0' WHEN ") + caixa + QStringLiteral(" THEN ") +
             f4(QStringLiteral("TRUNC(") + qtd + QStringLiteral(" / I.QUANTIDADE_EMBALAGEM, 4)")) + QStringLiteral(" ELSE ") + f4(qtd) + QStringLiteral(" END")},
        {"vUnCom_I10a", f10(QStringLiteral("I.VALOR_UNITARIO")),
         QStringLiteral("CASE WHEN ") + caixa + QStringLiteral(" THEN ") + f10(unit + QStringLiteral(" * I.QUANTIDADE_EMBALAGEM")) +
             QStringLiteral(" ELSE ") + f10(unit) + QStringLiteral(" END")},
        {"vProd_I11", QStringLiteral("CASE WHEN I.ORIGEM_NOTA = 'A' AND ") + f2(QStringLiteral("I.VALOR_DESCONTO")) + QStringLiteral(" > '0' THEN ") +
                          f2(QStringLiteral("ROUND(") + qtd + QStringLiteral(" * ") + unit + QStringLiteral(", 2)")) + QStringLiteral(" ELSE ") +
                          f2(QStringLiteral("I.TOTAL_ITEM")) + QStringLiteral(" END"), {}},
        {"cEANTrib_I12", QStringLiteral("NVL(I.EAN, ' ')"), QStringLiteral("NVL(TRIM(I.EAN), 'SEM GTIN')")},
        {"uTrib_I13", QStringLiteral("I.UNIDADE_TRIBUTAVEL"), {}},
        {"qTrib_I14", QStringLiteral("CASE WHEN ") + devV + QStringLiteral(" THEN '0' ELSE ") + f4(QStringLiteral("I.QUANTIDADE_TRIBUTAVEL")) + QStringLiteral(" END"), {}},
        {"vUnTrib_I14a", f10(QStringLiteral("I.VALOR_UNITARIO_TRIBUTAVEL")), {}},
        {"vFrete_I15", semZero(f2(QStringLiteral("I.VALOR_FRETE"))), {}},
        {"vSeg_I16", f2(QStringLiteral("I.VALOR_SEGURO")), {}},
        {"vDesc_I17", f2(QStringLiteral("I.VALOR_DESCONTO")), {}},
        {"vOutro_I17a", f2(QStringLiteral("I.VALOR_OUTROS")), {}},
        {"indTot_I17b", QStringLiteral("TO_CHAR(I.IND_TOT)"), {}},
        {"pDevol_UA02", semZero(f2(QStringLiteral("I.PERCENTUAL_DEVOLVIDO"))), {}},
        {"vIPIDevol_UA04", semZero(f2(QStringLiteral("I.VALOR_IPI_DEVOLVIDO"))), {}},
        {"infAdProd_V01", QStringLiteral("I.INFORMACOES_ADICIONAIS"), {}},
        {"orig_N11", QStringLiteral("CASE WHEN ") + snRegime1 + QStringLiteral(" OR SUBSTR(I.TAG_ICMS, 1, 1) = '9' THEN '0' ELSE SUBSTR(I.TAG_ICMS, 1, 1) END"), {}},
        {"CST_N12", QStringLiteral("CASE WHEN ") + snRegime1 + QStringLiteral(" THEN NULL ELSE SUBSTR(I.CST_ICMS, -2) END"), {}},
        {"modBC_N13", QStringLiteral("CASE WHEN ") + cst("'30', '40', '41', '50', '60'") + QStringLiteral(" OR ") + mono4 +
                          QStringLiteral(" THEN NULL ELSE TO_CHAR(I.MODALIDADE_ICMS) END"), {}},
        {"vBC_N15", se(icms, f2(QStringLiteral("I.BASE_CALCULO_ICMS"))), {}},
        {"pICMS_N16", se(icms, f4(QStringLiteral("I.ALIQUOTA_ICMS"))), {}},
        {"vICMS_N17", se(icms, f2(QStringLiteral("I.VALOR_ICMS"))), {}},
        {"vBCFCP_N17a", N, se(fcpBase, f2(QStringLiteral("I.BASE_FCP")))},
        {"pFCP_N17b", N, se(fcpValor, f4(QStringLiteral("I.PERC_FCP")))},
        {"vFCP_N17c", N, se(fcpValor, f2(QStringLiteral("I.VALOR_FCP")))},
        {"vBCFCPST_N23a", N, se(fcpst, f2(QStringLiteral("I.BASE_FCPST")))},
        {"pFCPST_N23b", N, se(fcpst, f4(QStringLiteral("I.PERC_FCPST")))},
        {"vFCPST_N23d", N, se(fcpst, f2(QStringLiteral("I.VALOR_FCPST")))},
        {"pST_N26a", N, se(c60, f4(QStringLiteral("I.ALIQUOTA_ICMS_ST_CF")))},
        {"vICMSSubstituto_N26b", N, se(c60, f2(QStringLiteral("I.VALOR_ICMS_SUBSTITUTO")))},
        {"vBCFCPSTRet_N27a", N, se(c60, f2(QStringLiteral("I.BASE_FCPSTRET")))},
        {"pFCPSTRet_N27b", N, se(c60, f4(QStringLiteral("I.PERC_FCPSTRET")))},
        {"vFCPSTRet_N27d", N, se(c60, f2(QStringLiteral("I.VALOR_FCPSTRET")))},
        {"vICMSDeson_N28a", N, se(cst("'20', '30', '40', '41', '50', '70', '90'"), f2(QStringLiteral("I.VALOR_DESONERACAO_ICMS")))},
        {"qBCMono_N37a", se(e(tag("'002', '015', '053'"), monofasico + QStringLiteral(" AND I.VALOR_ICMS_MONOFASICA IS NOT NULL")), f4(QStringLiteral("I.QBCMONO"))), {}},
        {"adRemICMS_N38", se(e(tag("'002', '015', '053'"), monofasico + QStringLiteral(" AND I.VALOR_ICMS_MONOFASICA IS NOT NULL")), f4(QStringLiteral("I.ADREMICMS"))), {}},
        {"vICMSMono_N39", se(e(tag("'002', '015', '053'"), monofasico + QStringLiteral(" AND I.VALOR_ICMS_MONOFASICA IS NOT NULL")), f2(QStringLiteral("I.VALOR_ICMS_MONOFASICA"))), {}},
        {"modBCST_N18", se(st, QStringLiteral("TO_CHAR(I.MODALIDADE_ICMS_ST)")), {}},
        {"pMVAST_N19", N, se(e(st, QStringLiteral("I.MODALIDADE_ICMS_ST = 4")), f4(QStringLiteral("I.MARGEM_LUCRO")))},
        {"vBCST_N21", se(e(st, QStringLiteral("I.VALOR_ICMS_ST IS NOT NULL")), f2(QStringLiteral("I.BASE_CALCULO_ST"))), {}},
        {"pICMSST_N22", se(e(st, QStringLiteral("I.VALOR_ICMS_ST IS NOT NULL")), f4(QStringLiteral("I.ALIQUOTA_ICMS_ST"))), {}},
        {"vICMSST_N23", se(st, f2(QStringLiteral("I.VALOR_ICMS_ST"))), {}},
        {"qBCMonoReten_N39a", se(e(tag("'015'"), monofasico + QStringLiteral(" AND I.VICMSMONORETEN IS NOT NULL")), f4(QStringLiteral("I.QBCMONORETEN"))), {}},
        {"adRemICMSReten_N40", se(e(tag("'015'"), monofasico + QStringLiteral(" AND I.VICMSMONORETEN IS NOT NULL")), f4(QStringLiteral("I.ADREMICMSRETEN"))), {}},
        {"vICMSMonoReten_N41", se(e(tag("'015'"), monofasico + QStringLiteral(" AND I.VICMSMONORETEN IS NOT NULL")), f2(QStringLiteral("I.VICMSMONORETEN"))), {}},
        {"pRedAdRem_N47", se(e(tag("'015'"), monofasico + QStringLiteral(" AND I.VICMSMONORETEN IS NOT NULL")), f2(QStringLiteral("I.PREDADREM"))), {}},
        {"motRedAdRem_N48", se(e(tag("'015'"), monofasico + QStringLiteral(" AND I.VICMSMONORETEN IS NOT NULL")), QStringLiteral("TO_CHAR(I.MOTREDADREM)")), {}},
        {"pRedBC_N14", se(ou(cst("'20', '51', '70', '90'"), tag("'900'")), semZero(f2(QStringLiteral("I.ALIQUOTA_REDUCAO")))), {}},
        {"pRedBCST_N20", se(ou(cst("'30', '70', '90'"), tag("'900'")), semZero(f2(QStringLiteral("I.ALIQUOTA_REDUCAO_ST")))), {}},
        {"motDesICMS_N28", se(ou(e(deson, ou(cst("'30', '40', '41', '51'"), tag("'090'"))),
                                 QStringLiteral("(I.CODIGO_BENEFICIO_ICMS IS NOT NULL AND ") + deson + QStringLiteral(" AND I.MOTIVO_DESONERACAO_ICMS IS NOT NULL)")),
                              QStringLiteral("TO_CHAR(I.MOTIVO_DESONERACAO_ICMS)")), {}},
        {"indDeduzDeson_N28b", N, se(e(vigente("2023.004", "1.11", emp, mod), e(deson, cst("'20', '30', '40', '41', '50', '51', '70', '90'"))),
                                     QStringLiteral("CASE WHEN I.MOTIVO_DESONERACAO_ICMS = 7 THEN '1' ELSE '0' END"))},
        {"cBenefRBC_N14a", N, se(e(diferido, QStringLiteral("NVL(I.ALIQUOTA_REDUCAO, 0) > 0 AND ") + vigente("2019.001", "1.62", emp, mod)),
                                 QStringLiteral("I.CODIGO_AJUSTE_APURACAO_DF"))},
        {"VICMSOP_N16A", N, se(diferido, f2(QStringLiteral("I.VALOR_ICMS_OPERACAO")))},
        {"PDIF_N16B", N, se(diferido, f4(QStringLiteral("I.PDIF_N16B")))},
        {"VICMSDIF_N16C", N, se(diferido, f2(QStringLiteral("NVL(I.VALOR_ICMS_DIFERIDO, 0)")))},
        {"vICMSMonoOP_N41a", se(e(tag("'053'"), monofasico), f2(QStringLiteral("I.VICMSMONOOP"))), {}},
        {"pDif_n42", se(e(tag("'053'"), monofasico), f4(QStringLiteral("I.PDIF_MONO"))), {}},
        {"vICMSMonoDif_N43", se(e(tag("'053'"), monofasico), f2(QStringLiteral("I.VICMSMONODIF"))), {}},
        {"vBCSTRet_N26", se(c60, f2(QStringLiteral("I.BASE_CALCULO_ST"))), se(c60, f2(QStringLiteral("I.BASE_CALCULO_ICMS_ST_RETIDO")))},
        {"vICMSSTRet_N27", se(c60, f2(QStringLiteral("I.VALOR_ICMS_ST"))), se(c60, f2(QStringLiteral("I.VALOR_ICMS_ST_RETIDO")))},
        {"vBCSTDest_N31", se(c60, QStringLiteral("'0.00'")), se(c60, QStringLiteral("NVL(") + f2(QStringLiteral("I.BASE_CALCULO_ST")) + QStringLiteral(", '0.00')"))},
        {"vICMSSTDest_N32", se(c60, QStringLiteral("'0.00'")), se(c60, QStringLiteral("NVL(") + f2(QStringLiteral("I.VALOR_ICMS_ST")) + QStringLiteral(", '0.00')"))},
        {"vICMSDeson_N27a", f2(QStringLiteral("I.VALOR_DESONERACAO_ICMS")), N},
        {"qBCMonoRet_N43a", se(e(tag("'061'"), monofasico), f4(QStringLiteral("I.QBCMONORET"))), {}},
        {"adRemICMSRet_N44", se(e(tag("'061'"), monofasico), f4(QStringLiteral("I.ADREMICMSRET"))), {}},
        {"vICMSMonoRet_N45", se(e(tag("'061'"), monofasico), f2(QStringLiteral("I.VICMSMONORET"))), {}},
        {"CSOSN_N12a", se(csosn, QStringLiteral("I.TAG_ICMS")), {}},
        {"pCredSN_N29", se(e(credSN, QStringLiteral("NVL(I.ALIQUOTA_CREDITO_SN, 0) <> 0")), f4(QStringLiteral("I.ALIQUOTA_CREDITO_SN"))), {}},
        {"vCredICMSSN_N30", se(e(credSN, QStringLiteral("NVL(I.VALOR_CREDITO_SN, 0) <> 0")), f2(QStringLiteral("I.VALOR_CREDITO_SN"))), {}},
        {"cEnq_O06", QStringLiteral("LPAD(I.CODIGO_ENQUADRAMENTO, 3, '0')"), {}},
        {"CST_O09", QStringLiteral("I.CST_IPI"), {}},
        {"vBC_O10", se(QStringLiteral("I.TAG_IPI = '07'"), f2(QStringLiteral("I.BASE_CALCULO_IPI"))), {}},
        {"pIPI_O13", se(QStringLiteral("I.TAG_IPI = '07'"), f4(QStringLiteral("I.ALIQUOTA_IPI"))), {}},
        {"vIPI_O14", se(QStringLiteral("I.TAG_IPI = '07'"), f2(QStringLiteral("I.VALOR_IPI"))), {}},
        {"vBC_P02", se(ii, f2(QStringLiteral("I.BASE_IMPORTACAO"))), {}},
        {"vDespAdu_P03", se(ii, f2(QStringLiteral("I.DESPESAS_ADUANEIRAS"))), {}},
        {"vII_P04", se(ii, f2(QStringLiteral("I.VALOR_IMPOSTO_IMPORTACAO"))), {}},
        {"vIOF_P05", se(ii, f2(QStringLiteral("I.VALOR_IOF"))), {}},
        {"CST_Q06", pis[0], {}}, {"vBC_Q07", pis[1], {}}, {"pPis_Q08", pis[2], {}}, {"vPIS_Q09", pis[3], {}},
        {"qBCProd_Q10", pis[4], {}}, {"vAliqProd_Q11", pis[5], {}},
        {"CST_S06", cofins[0], {}}, {"vBC_S07", cofins[1], {}}, {"pcofins_S08", cofins[2], {}}, {"vcofins_S11", cofins[3], {}},
        {"qBCProd_S09", cofins[4], {}}, {"vAliqProd_S10", cofins[5], {}},
        {"vTotTrib_M02", zero(f2(QStringLiteral("I.VALOR_TOTAL_IMPOSTOS"))), {}},
        {"UFCons_LA06", se(anp, QStringLiteral("NVL(I.UF_CONSUMO, I.UF_DEST)")), {}},
        {"cProdANP_LA02", se(anp, QStringLiteral("TO_CHAR(I.CODIGO_PRODUTO_ANP)")), {}},
        {"descANP_LA03", se(anp, QStringLiteral("I.DESCRICAO_PRODUTO_ANP")), {}},
        {"pBio_LA17", se(anp, f4(QStringLiteral("I.INDICE_MISTURA"))), {}},
        {"nRECOPI_LB01", QStringLiteral("I.NUMERO_RECOPI"), {}},
        {"vBCUFDest_NA03", se(difal3, f2(QStringLiteral("I.BASE_ICMS_UF_DESTINO"))), se(difal4, f2(QStringLiteral("I.BASE_ICMS_UF_DESTINO")))},
        {"vBCFCPUfDest_NA04", se(difal3 + QStringLiteral(" AND NVL(I.VALOR_FCP_UF_DESTINO, 0) > 0"), f2(QStringLiteral("I.BASE_ICMS_UF_DESTINO"))),
                              se(difal4 + QStringLiteral(" AND NVL(I.VALOR_FCP_UF_DESTINO, 0) > 0"), f2(QStringLiteral("I.BASE_ICMS_UF_DESTINO")))},
        {"pFCPUFDest_NA05", se(difal3, f4(QStringLiteral("I.PERC_FCP_UF_DESTINO"))), se(difal4, f4(QStringLiteral("I.PERC_FCP_UF_DESTINO")))},
        {"pICMSUFDest_NA07", se(difal3, f4(QStringLiteral("I.ALIQ_ICMS_INTERNA_UF_DESTINO"))), se(difal4, f4(QStringLiteral("I.ALIQ_ICMS_INTERNA_UF_DESTINO")))},
        {"pICMSInter_NA09", se(difal3, f2(QStringLiteral("I.ALIQ_ICMS_INTERESTADUAL"))), se(difal4, f2(QStringLiteral("I.ALIQ_ICMS_INTERESTADUAL")))},
        {"pICMSInterPart_NA11", se(difal3, f4(QStringLiteral("I.PERC_PARTILHA"))), se(difal4, f4(QStringLiteral("I.PERC_PARTILHA")))},
        {"vFCPUFDest_NA13", se(difal3, f2(QStringLiteral("I.VALOR_FCP_UF_DESTINO"))), se(difal4, f2(QStringLiteral("I.VALOR_FCP_UF_DESTINO")))},
        {"vICMSUFDest_NA15", se(difal3, f2(QStringLiteral("I.VALOR_ICMS_UF_DESTINO"))), se(difal4, f2(QStringLiteral("I.VALOR_ICMS_UF_DESTINO")))},
        {"vICMSUFRemet_NA17", se(difal3, f2(QStringLiteral("I.VALOR_ICMS_UF_REMETENTE"))), se(difal4, f2(QStringLiteral("I.VALOR_ICMS_UF_REMETENTE")))},
        {"xPED_I60", QStringLiteral("SUBSTR(TRIM(I.PEDIDO_CLIENTE), 1, 15)"), {}},
        {"nItemPed_I61", QStringLiteral("LPAD(TO_CHAR(NVL(I.PEDIDO_CLIENTE_ITEM, ") + linha + QStringLiteral(")), 6, '0')"), {}},
        {"cBarraTrib_I71", se(vigente("2020.005", "1.00", emp, mod), QStringLiteral("TRIM(I.CODIGO_BARRAS)")), {}},
        {"id_item_nota", QStringLiteral("I.ID_ITEM_NOTA"), {}},
    };
    // Sorted by the first column, which is the item number; it is kept a number and not formatted,
    // so that item 10 comes after 9 and not after 1. Without a sort the union could return the
    // items in another order than their numbers. A company with no row in PARAMETROS would give no
    // items.
    return uniao(c, {QStringLiteral("  FROM KALVO_NFE.VW_ITEM_NFE2 I"),
                     QStringLiteral("  JOIN KALVO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = I.CODIGO_EMPRESA"),
                     QStringLiteral(" WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal")},
                 QStringLiteral("1"));
}

// The import declaration of an item, oldest id first. adicionarItensNFe writes only the first row,
// so this ordering decides which one that is.
QStringList sqlItemDI()
{
    // The third party's state is dropped for intermediation type 1. For a null type the comparison
    // is unknown, the ELSE applies and the state is kept.
    return {QStringLiteral("SELECT D.NUMERO_DI \"nDI_I19\", TO_CHAR(D.DATA_DI, 'YYYY-MM-DD') \"dDI_I20\","),
            QStringLiteral("       D.LOCAL_DESEMBARACO \"xLocDesemb_I21\", D.UF_DESEMBARACO \"UFDesemb_I22\","),
            QStringLiteral("       TO_CHAR(D.DATA_DESEMBARACO, 'YYYY-MM-DD') \"dDesemb_I23\","),
            QStringLiteral("       CASE WHEN D.TIPO_INTERMEDIO = 1 THEN NULL ELSE D.UF_TERCEIRO END \"ufTerceiro_I23e\","),
            QStringLiteral("       TO_CHAR(D.VIA_TRANSPORTE) \"tpViaTransp_I23a\", ") + f2(QStringLiteral("D.VALOR_AFRMM")) + QStringLiteral(" \"vAFRMM_I23b\","),
            QStringLiteral("       TO_CHAR(D.TIPO_INTERMEDIO) \"tpIntermedio_I23c\", D.CNPJ \"cnpj_I23d\", D.CPF \"CPF_I23d1\","),
            QStringLiteral("       D.CODIGO_EXPORTADOR \"cExportador_I24\", D.ID_ITEM_NOTA_DI \"id\""),
            QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA_DI D WHERE D.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral(" ORDER BY D.ID_ITEM_NOTA_DI")};
}

// The additions are selected by item and not by declaration, which suits the caller: it writes a
// single DI group and nests all of these inside it.
QStringList sqlItemDIAdicoes()
{
    // nSeqAdic counts on through all the additions of the item and does not restart when the
    // addition number changes: additions 1, 1 and 2 get the sequence 1, 2, 3. The final ORDER BY
    // repeats the order of the window, so the sequence rises row by row.
    return {QStringLiteral("SELECT TO_CHAR(A.NUMERO_ADICAO) \"nAdicao_I26\","),
            QStringLiteral("       ROW_NUMBER() OVER (ORDER BY A.NUMERO_ADICAO, A.ID_ITEM_NOTA_DI_ADICAO) \"nSeqAdic_I27\","),
            QStringLiteral("       A.CODIGO_FABRICANTE \"cFabricante_I28\", ") + f2(QStringLiteral("A.VALOR_DESCONTO")) + QStringLiteral(" \"vDescDI_I29\","),
            QStringLiteral("       A.NUMERO_DRAWBACK \"nDraw_I29a\", A.ID_ITEM_NOTA_DI_ADICAO \"id\""),
            QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA_DI_ADICAO A WHERE A.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral(" ORDER BY A.NUMERO_ADICAO, A.ID_ITEM_NOTA_DI_ADICAO")};
}

// Presumed credit of one item, read again from the item view. The caller sets :EMPRESA,
// :MODELO_DOC and :AMBIENTE once and changes only :id_item_nota.
QStringList sqlItemCredPresumido()
{
    // No row, and so no group, unless three things hold: a credit above zero, a layout other than
    // version 3, and the technical note in force. The version test is the one uniao uses for its
    // second branch, null counted as '4', so the group appears only with items built for that
    // branch.
    return {QStringLiteral("SELECT I.CODIGO_CREDITO_PRESUMIDO \"cCredPresumido_I05h\","),
            QStringLiteral("       ") + f4(QStringLiteral("I.PERC_CREDITO_PRESUMIDO")) + QStringLiteral(" \"pCredPresumido_I05i\","),
            QStringLiteral("       ") + f2(QStringLiteral("I.VALOR_CREDITO_PRESUMIDO")) + QStringLiteral(" \"vCredPresumido_I05j\","),
            QStringLiteral("       I.ID_ITEM_NOTA \"id_item_nota\""),
            QStringLiteral("  FROM KALVO_NFE.VW_ITEM_NFE2 I"),
            QStringLiteral("  JOIN KALVO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = I.CODIGO_EMPRESA"),
            QStringLiteral(" WHERE I.ID_ITEM_NOTA = :id_item_nota AND NVL(I.VALOR_CREDITO_PRESUMIDO, 0) > 0"),
            QStringLiteral("   AND NVL(SUBSTR(LTRIM(P.VERSAO_XML), 1, 1), '4') <> '3'"),
            QStringLiteral("   AND ") + vigente("2019.001", "1.62", QStringLiteral(":EMPRESA"), QStringLiteral(":MODELO_DOC"))};
}

// Export fields that go directly into the item, found through the container contents of the item's
// order line.
QStringList sqlItemExportacao()
{
    // A product spread over several containers gives several rows. The caller uses only the first,
    // so the ORDER BY is what makes the choice repeatable.
    return {QStringLiteral("SELECT CP.NUMERO_DRAWBACK \"nDraw_I51\", CP.NUMERO_REGISTRO_EXPORTACAO \"nRE_I53\", CP.ID_CONTAINER_PRODUTO \"id\""),
            QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I, KALVO_VEN.CONTAINER_PRODUTO CP"),
            QStringLiteral(" WHERE CP.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO AND I.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral(" ORDER BY CP.ID_CONTAINER_PRODUTO")};
}

// Merges three sources of export details into rows of one shape. The invoice's origin separates
// the first two, 'A' and 'F'; the third depends on containers marked as indirect export. The outer
// EXISTS applies to all three and admits only outgoing invoices of an export category.
QStringList sqlDetExportIndireta()
{
    // The key of the document that the goods came with: the entry note for an indirect export, the
    // remittance invoice for an export by lot. The first test wins if both flags are set. It
    // relies on the aliases CP and X of the surrounding SELECT, so it can only be used in the
    // first two branches; the third reads the key from its own join.
    const QString chave = QStringLiteral(
        "CASE WHEN CP.VENDA_EXPORTACAO_INDIRETA = 1 THEN (SELECT NE.CHAVE_ACESSO_NFE FROM KALVO_MAT.NOTA_ENTRADA NE"
        " WHERE NE.SEQUENCIAL_NOTA_ENTRADA = X.SEQUENCIAL_NOTA_ENTRADA)"
        " WHEN CP.VENDA_EXPORTACAO_LOTE = 1 THEN (SELECT NR.CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL NR"
        " WHERE NR.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL_REMESSA) END");
    // Counts the rows of the branch after its WHERE, that is, the containers of the order with
    // this product, without the need for a GROUP BY.
    const QString conteineres = QStringLiteral("COUNT(*) OVER ()");
    // Cut, not rounded, to the four decimals that are written, so the parts can never exceed the
    // quantity. 10 units over 3 containers give 3.3333 each; the 0.0001 left over goes to the
    // first row, which becomes 3.3334, and the sum is 10 again.
    const QString parte = QStringLiteral("TRUNC(I.QUANTIDADE / ") + conteineres + QStringLiteral(", 4)");
    // FONTE and ORDEM exist only for the final sort: by source, then by id within the source. The
    // registration number is cut to 12 characters in the first two branches and, in the third,
    // reduced to digits and padded to 12. The outer join (+) keeps a container that has no entry
    // note, with a null key. :id_item_nota occurs in each branch and in the EXISTS, under one
    // name.
    return {QStringLiteral("SELECT R.NRE \"nRE_I53\", R.CHNFE \"chNFe_I54\", R.QEXPORT \"qExport_I55\", R.ID_ITEM_NOTA \"id_item_nota\""),
            QStringLiteral("  FROM ("),
            // An own invoice: the export rows of its item.
            QStringLiteral("SELECT SUBSTR(X.NUMERO_REGISTRO_EXPORTACAO, 1, 12) NRE, ") + chave + QStringLiteral(" CHNFE,"),
            QStringLiteral("       ") + f4(QStringLiteral("X.QUANTIDADE")) + QStringLiteral(" QEXPORT, I.ID_ITEM_NOTA, 1 FONTE, X.ID_ITEM_NOTA_EXPORTACAO ORDEM"),
            QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I, KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.CATEGORIA_PEDIDO CP, KALVO_MAT.ITEM_NOTA_EXPORTACAO X"),
            QStringLiteral(" WHERE N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA"),
            QStringLiteral("   AND N.ORIGEM = 'A' AND X.ID_ITEM_NOTA = I.ID_ITEM_NOTA AND I.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral("   AND (CP.VENDA_EXPORTACAO_INDIRETA = 1 OR CP.VENDA_EXPORTACAO_LOTE = 1)"),
            QStringLiteral("UNION ALL"),
            // An invoiced order: the export rows of the order item with the item's product.
            QStringLiteral("SELECT SUBSTR(X.NUMERO_REGISTRO_EXPORTACAO, 1, 12), ") + chave + QStringLiteral(","),
            QStringLiteral("       ") + f4(QStringLiteral("X.QUANTIDADE")) + QStringLiteral(", I.ID_ITEM_NOTA, 2, X.ID_ITEM_PEDIDO_EXPORTACAO"),
            QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I, KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.CATEGORIA_PEDIDO CP, KALVO_VEN.ITEM_PEDIDO_EXPORTACAO X"),
            QStringLiteral(" WHERE N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA"),
            QStringLiteral("   AND N.ORIGEM = 'F' AND X.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"),
            QStringLiteral("   AND X.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND I.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral("   AND (CP.VENDA_EXPORTACAO_INDIRETA = 1 OR CP.VENDA_EXPORTACAO_LOTE = 1)"),
            QStringLiteral("UNION ALL"),
            // An indirect export by container: the quantity shared evenly, the rest on the first.
            QStringLiteral("SELECT LPAD(KALVO.SO_NUMERO(CE.NUMERO_REGISTRO_EXPORTACAO), 12, '0'), NE.CHAVE_ACESSO_NFE,"),
            QStringLiteral("       ") + f4(parte + QStringLiteral(" + CASE WHEN ROW_NUMBER() OVER (ORDER BY CE.ID_CONTAINER_EXPORT_INDIRETA) = 1 THEN I.QUANTIDADE - ") +
                                          parte + QStringLiteral(" * ") + conteineres + QStringLiteral(" ELSE 0 END")) + QStringLiteral(","),
            QStringLiteral("       I.ID_ITEM_NOTA, 3, CE.ID_CONTAINER_EXPORT_INDIRETA"),
            QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I, KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.CONTAINER CT,"),
            QStringLiteral("       KALVO_VEN.CONTAINER_EXPORT_INDIRETA CE, KALVO_MAT.NOTA_ENTRADA NE"),
            QStringLiteral(" WHERE N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL AND CT.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO"),
            QStringLiteral("   AND CT.EXPORTACAO_INDIRETA = 1 AND CE.SEQUENCIAL_CONTAINER = CT.SEQUENCIAL_CONTAINER"),
            QStringLiteral("   AND CE.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND NE.SEQUENCIAL_NOTA_ENTRADA (+) = CE.SEQUENCIAL_NOTA_ENTRADA"),
            QStringLiteral("   AND I.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral(") R"),
            QStringLiteral(" WHERE EXISTS (SELECT 1 FROM KALVO_NFE.ITEM_NOTA I2, KALVO_NFE.NOTA_FISCAL N2, KALVO_VEN.CATEGORIA_PEDIDO C2"),
            QStringLiteral("               WHERE I2.ID_ITEM_NOTA = :id_item_nota AND N2.ID_NOTA_FISCAL = I2.ID_NOTA_FISCAL"),
            QStringLiteral("                 AND N2.TIPO_DOCUMENTO = 1 AND C2.SEQUENCIAL_CATEGORIA_PEDIDO = N2.CATEGORIA AND C2.SUB_OPERACAO = 'EXP')"),
            QStringLiteral(" ORDER BY R.FONTE, R.ORDEM")};
}

// Being an aggregate without GROUP BY, this gives exactly one row, with nulls when there is no
// drawback number. The caller therefore has to test the value for null and cannot go by an empty
// result.
QStringList sqlBuscaDrawBack()
{
    // Looks at the export rows of the invoice item and at those of its order line. If there are
    // several numbers MAX keeps the greatest, so an item is written with one drawback number at
    // most.
    return {QStringLiteral("SELECT MAX(D.NUMERO_DRAWBACK) \"nDraw_I51\", MAX(D.ID_ITEM_NOTA) \"id_item_nota\""),
            QStringLiteral("  FROM (SELECT X.NUMERO_DRAWBACK, X.ID_ITEM_NOTA FROM KALVO_MAT.ITEM_NOTA_EXPORTACAO X"),
            QStringLiteral("         WHERE X.ID_ITEM_NOTA = :id_item_nota AND X.NUMERO_DRAWBACK IS NOT NULL"),
            QStringLiteral("        UNION ALL"),
            QStringLiteral("        SELECT X.NUMERO_DRAWBACK, I.ID_ITEM_NOTA FROM KALVO_NFE.ITEM_NOTA I, KALVO_VEN.ITEM_PEDIDO_EXPORTACAO X"),
            QStringLiteral("         WHERE X.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO AND I.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral("           AND X.NUMERO_DRAWBACK IS NOT NULL) D")};
}

// Origins of a fuel product, one LA18 group per row. The join to the origin table is inner, so a
// product with no origins recorded gives no rows and no groups.
QStringList sqlItemOrigemCombustivel()
{
    // The product is the item's own or, if the item has none, the one that belongs to the material
    // of the linked entry item; this is why the entry and product joins are LEFT. A null import
    // indicator is written as '0'. The state code is null if the state of origin is not in the
    // table.
    return {QStringLiteral("SELECT TO_CHAR(NVL(PO.INDICADOR_EXPORTACAO, 0)) \"indImport_LA19\", TO_CHAR(ES.CODIGO_ORGAO_SEFAZ) \"cUFOrig_LA20\","),
            QStringLiteral("       ") + f4(QStringLiteral("PO.PERCENTUAL_ORIGEM_UF")) + QStringLiteral(" \"pOrig_LA21\", PO.ID_PRODUTO_ORIGEM_COMBUSTIVEL \"id\""),
            QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I"),
            QStringLiteral("  LEFT JOIN KALVO_MAT.ITEM_ENTRADA IE ON IE.ID_ITEM_NOTA = I.ID_ITEM_NOTA"),
            QStringLiteral("  LEFT JOIN KALVO_VEN.PRODUTO PM ON PM.CODIGO_MATERIAL = IE.CODIGO_MATERIAL"),
            QStringLiteral("  JOIN KALVO_VEN.PRODUTO_ORIGEM_COMBUSTIVEL PO ON PO.SEQUENCIAL_PRODUTO = NVL(I.SEQUENCIAL_PRODUTO, PM.SEQUENCIAL_PRODUTO)"),
            QStringLiteral("  LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = PO.UF_ORIGEM_PRODUTOR"),
            QStringLiteral(" WHERE I.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral(" ORDER BY PO.ID_PRODUTO_ORIGEM_COMBUSTIVEL")};
}

} // namespace U_eDoc_TX2NFe_SQL
