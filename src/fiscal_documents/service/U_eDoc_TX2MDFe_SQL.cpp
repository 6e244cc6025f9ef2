// The SQL of the MDF-e TX2 builder, in the ERP's dialect. Amounts reach the text with two decimals
// and a point, the gross weight with four, dates as YYYY-MM-DD, codes padded to the layout's width.
#include "fiscal_documents/service/U_eDoc_TX2MDFe_SQL.h"

namespace U_eDoc_TX2MDFe_SQL {

namespace {

// Each literal becomes one list entry, decoded as UTF-8, so an entry is one line of SQL. The
// callers below rely on that when they fill a marker, replace a fragment or append further lines
// to the list.
QStringList linhas(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l) out << QString::fromUtf8(s);
    return out;
}

// The vehicle columns of a trailer n (2, 3 or 4) as one branch of the trailer query.
QStringList reboque(int n)
{
    // The owner columns stay null unless VEICULOn_OUTRO_PROPRIETARIO is non-zero. The owner's
    // document then goes to CPF_rodo_37 for type 'F' or to CNPJ_rodo_38 for type 'J', and any
    // other type leaves both null. A slot without a vehicle code gives no row. ORDEM, the 15th
    // column, carries the slot number and is what sqlTagsMDFeReboque sorts by, so the column count
    // and order matter outside this function.
    QStringList q = linhas({
        "SELECT V.VEICULO%1_CODIGO \"cInt_rodo_16\", V.VEICULO%1_PLACA \"placa_rodo_17\", V.VEICULO%1_TARA \"tara_rodo_18\",",
        "       V.VEICULO%1_CAPACIDADEKG \"capKG_rodo_19\", V.VEICULO%1_CAPACIDADEM3 \"capM3_rodo_20\",",
        "       CASE WHEN NVL(V.VEICULO%1_OUTRO_PROPRIETARIO, 0) <> 0 AND V.VEICULO%1_PROPRIETARIO_TIPO = 'F' THEN V.VEICULO%1_PROPRIETARIO_DOCUMENTO END \"CPF_rodo_37\",",
        "       CASE WHEN NVL(V.VEICULO%1_OUTRO_PROPRIETARIO, 0) <> 0 AND V.VEICULO%1_PROPRIETARIO_TIPO = 'J' THEN V.VEICULO%1_PROPRIETARIO_DOCUMENTO END \"CNPJ_rodo_38\",",
        "       CASE WHEN NVL(V.VEICULO%1_OUTRO_PROPRIETARIO, 0) <> 0 THEN LPAD(V.VEICULO%1_PROPRIETARIO_RNTC, 8, '0') END \"RNTRC_rodo_22\",",
        "       CASE WHEN NVL(V.VEICULO%1_OUTRO_PROPRIETARIO, 0) <> 0 THEN V.VEICULO%1_PROPRIETARIO_NOME END \"xNome_rodo_39\",",
        "       CASE WHEN NVL(V.VEICULO%1_OUTRO_PROPRIETARIO, 0) <> 0 THEN V.VEICULO%1_PROPRIETARIO_IE END \"IE_rodo_40\",",
        "       CASE WHEN NVL(V.VEICULO%1_OUTRO_PROPRIETARIO, 0) <> 0 THEN V.VEICULO%1_PROPRIETARIO_UF END \"UF_rodo_41\",",
        "       CASE WHEN NVL(V.VEICULO%1_OUTRO_PROPRIETARIO, 0) <> 0 THEN '2' END \"tpProp_42\",",
        "       V.VEICULO%1_TIPO_CARROCERIA \"tpCar_rodo_43\", V.VEICULO%1_UF \"UF_rodo_44\", %1 ORDEM",
        "  FROM KALVO_FIS.V_MDFE V",
        " WHERE V.ID_MDFE = :ID_MDFE AND V.VEICULO%1_CODIGO IS NOT NULL"});
    // One arg call fills every %1 of a line: with n = 3, V.VEICULO%1_UF becomes V.VEICULO3_UF and
    // "%1 ORDEM" becomes "3 ORDEM". Lines without the marker are skipped because QString::arg
    // prints a runtime warning when there is nothing to replace.
    for (QString& l : q)
        if (l.contains(QLatin1String("%1"))) l = l.arg(n);
    return q;
}

} // namespace

// Reads the manifest's header from the view together with the company's parameters. The join to
// PARAMETROS is an inner one, so a manifest whose company has no parameter row gives no header at
// all, while a missing fiscal classification only leaves NCM_203 null. The hash is not computed
// here: the caller binds it in :hashCSRT, and it comes out only when ENVIA_HASH_RESP_TECNICO is 1,
// under the same condition as idCSRT_183.
QStringList sqlTagsMDFe(bool fusoSessao)
{
    // A carrier type other than ETC, TAC or CTC gives a null tpTransp_20, as the DECODE has no
    // default. Document totals of zero become null instead of 0. The gross weight is raised by
    // 0.0001 before formatting, so 1250.5 is written as 1250.5001 and a weight of 0 as 0.0001.
    // Null amounts stay null, since nothing here replaces them.
    QStringList q = linhas({
        "SELECT '3.00' \"versao_2\", 'MDFe' || V.CHAVE_ACESSO \"id_3\",",
        "       LPAD(V.EMITENTE_UF_CODIGO_IBGE, 2, '0') \"cUF_5\", V.TIPO_AMBIENTE \"tpAmb_6\", V.TIPO_EMITENTE \"tpEmit_7\",",
        "       DECODE(V.TIPO_TRANSPORTADOR, 'ETC', 1, 'TAC', 2, 'CTC', 3) \"tpTransp_20\",",
        "       LPAD(V.MODELO_CODIGO_DOCUMENTO, 2, '0') \"mod_8\", V.SERIE \"serie_9\", V.NUMERO_MDFE \"nMDF_10\",",
        "       LPAD(V.ID_MDFE, 8, '0') \"cMDF_11\", V.CHAVE_ACESSO_DIGITO \"cDV_12\", V.MODALIDADE_TRANSPORTE \"modal_13\",",
        "       TO_CHAR(V.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(V.DATA_EMISSAO, 'HH24:MI:SS') || V.FUSO_HORARIO \"dhEmi_14\",",
        "       V.FORMA_EMISSAO \"tpEmis_15\", V.PROCESSO_EMISSAO \"procEmi_16\", V.PROCESSO_EMISSAO_VERSAO \"verProc_17\",",
        "       V.UF_CARREGAMENTO_INICIAL \"UFIni_18\", V.UF_DESCARREGAMENTO_FINAL \"UFFim_19\",",
        "       V.EMITENTE_CNPJ \"CNPJ_26\", V.EMITENTE_INSCRICAO_ESTADUAL \"IE_27\", V.EMITENTE_RAZAO_SOCIAL \"xNome_28\",",
        "       V.EMITENTE_NOME_FANTASIA \"xFant_29\",",
        "       V.EMITENTE_ENDERECO \"xLgr_31\", V.EMITENTE_ENDERECO_NUMERO \"nro_32\", V.EMITENTE_COMPLEMENTO \"xCpl_33\",",
        "       V.EMITENTE_BAIRRO \"xBairro_34\", LPAD(V.EMITENTE_MUNICIPIO_CODIGO, 7, '0') \"cMun_35\",",
        "       V.EMITENTE_MUNICIPIO_NOME \"xMun_36\", KALVO.SO_NUMERO(V.EMITENTE_CEP) \"CEP_37\", V.EMITENTE_UF \"UF_38\",",
        "       V.EMITENTE_FONE \"fone_39\", V.EMITENTE_EMAIL \"email_40\",",
        "       V.PROCESSO_EMISSAO_VERSAO \"versaoModal_42\",",
        "       CASE WHEN V.TOTAL_QUANTIDADE_CTE <> 0 THEN V.TOTAL_QUANTIDADE_CTE END \"qCTe_69\",",
        "       CASE WHEN V.TOTAL_QUANTIDADE_CT <> 0 THEN V.TOTAL_QUANTIDADE_CT END \"qCT_70\",",
        "       CASE WHEN V.TOTAL_QUANTIDADE_NFE <> 0 THEN V.TOTAL_QUANTIDADE_NFE END \"qNFe_71\",",
        "       CASE WHEN V.TOTAL_QUANTIDADE_NF <> 0 THEN V.TOTAL_QUANTIDADE_NF END \"qNF_72\",",
        "       REPLACE(TO_CHAR(V.TOTAL_VALOR_MERCADORIA_TRANSP, 'FM999999999999990.00'), ',', '.') \"vCarga_73\",",
        "       V.TOTAL_UNIDADE_MEDIDA_CARGA \"cUnid_74\",",
        "       REPLACE(TO_CHAR(V.TOTAL_PESO_BRUTO_CARGA + 0.0001, 'FM99999999990.0000'), ',', '.') \"qCarga_75\",",
        "       V.INFORMACAO_FISCO \"infAdFisco_79\", V.INFORMACAO_COMPLEMENTAR \"infCpl_80\",",
        "       LPAD(V.TIPO_CARGA, 2, '0') \"tpCarga_200\", V.PRODUTO_PREDOMINANTE \"xProd_201\", V.CEAN \"cEAN_202\",",
        "       KALVO.SO_NUMERO(CF.CODIGO_NCM) \"NCM_203\",",
        "       KALVO.SO_NUMERO(V.CEP_INICIAL) \"CEP_204\", KALVO.SO_NUMERO(V.CEP_FINAL) \"CEP_207\",",
        "       P.CNPJ_RESP_TECNICO \"CNPJ_179\", P.NOME_RESP_TECNICO \"XCONTATO_180\", P.EMAIL_RESP_TECNICO \"EMAIL_181\",",
        "       P.FONE_RESP_TECNICO \"FONE_182\",",
        "       CASE WHEN NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 THEN P.ID_CSRT_RESP_TECNICO END \"idCSRT_183\",",
        "       CASE WHEN NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 THEN :hashCSRT END \"hashCSRT_184\",",
        "       V.ID_MDFE",
        "  FROM KALVO_FIS.V_MDFE V",
        "  JOIN KALVO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA",
        "  LEFT JOIN KALVO_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = V.ID_CLASSIFICACAO_FISCAL",
        " WHERE V.ID_MDFE = :ID_MDFE"});
    // The replacement finds its place by exact text, spacing included. If the dhEmi_14 line above
    // is reworded, this switch stops having any effect and raises no error. With a zone of -03:00
    // the field reads 2024-03-05T08:07:09-03:00 in either mode; only the source of the last part
    // differs.
    if (fusoSessao) q.replaceInStrings(QStringLiteral("|| V.FUSO_HORARIO"), QStringLiteral("|| SESSIONTIMEZONE"));
    return q;
}

// DISTINCT folds repeated loading places into one row. It works on the values after padding and
// cutting, so two names under one code that differ only past the 60th character also count as one.
// The row key is the manifest id, which is the same on each row and so does not defeat the
// DISTINCT. A sort column added here has to be in the select list too.
QStringList sqlTagsMDFeMunicipioCarregamento()
{
    return linhas({
        "SELECT DISTINCT LPAD(L.MUNICIPIO_CODIGO, 7, '0') \"cMunCarrega_21\", SUBSTR(L.MUNICIPIO_NOME, 1, 60) \"xMunCarrega_22\",",
        "       L.ID_MDFE",
        "  FROM KALVO_FIS.MDFE_LOCAL_CARREGAMENTO L",
        " WHERE L.ID_MDFE = :ID_MDFE",
        " ORDER BY 1"});
}

// The states come in ascending row key, not by name, so the sequence of the route depends on the
// order of those keys. A state stored twice gives two rows.
QStringList sqlTagsMDFePercurso()
{
    return linhas({
        "SELECT P.UF \"UFPer_24\", P.ID_MDFE_UF_PERCURSO",
        "  FROM KALVO_FIS.MDFE_UF_PERCURSO P",
        " WHERE P.ID_MDFE = :ID_MDFE",
        " ORDER BY P.ID_MDFE_UF_PERCURSO"});
}

// The unloading places are derived from the manifest's documents, so a manifest without documents
// has none, and a document whose city is not found is left out. Grouping is by IBGE code alone;
// MAX picks one name when several city rows share a code. MUNICIPIO repeats the code unaltered
// because the document queries compare the same column with :MUNICIPIO.
QStringList sqlTagsMunicipioDescarga()
{
    return linhas({
        "SELECT C.CODIGO_MUNICIPIO_IBGE \"cMunDescarga_46\", MAX(C.DESCRICAO) \"xMunDescarga_47\", C.CODIGO_MUNICIPIO_IBGE MUNICIPIO",
        "  FROM KALVO_FIS.MDFE_DOCUMENTO D",
        "  JOIN KALVO_FIN.CIDADE C ON C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID",
        " WHERE D.ID_MDFE = :ID_MDFE",
        " GROUP BY C.CODIGO_MUNICIPIO_IBGE",
        " ORDER BY C.CODIGO_MUNICIPIO_IBGE"});
}

namespace {
// The documents of one unloading municipality of the manifest.
const char* const kDocumentosDoMunicipio =
    "  JOIN KALVO_FIN.CIDADE C ON C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID";
// The %1 takes the document kind that the four queries below pass in: 1 for CT-e, 2 for CT, 3 for
// NF-e and 4 for NF.
const char* const kFiltroDocumentos =
    " WHERE D.ID_MDFE = :ID_MDFE AND C.CODIGO_MUNICIPIO_IBGE = :MUNICIPIO AND D.MODELO_TIPO = %1";

// Joins the pieces of a document query in a fixed order: select list, manifest documents as D,
// city as C, the optional extra text, filter, sort. Since extra lands between the city join and
// the WHERE, it has to be a further join, and it may refer to D and C. The select list must end
// with D.ID_MDFE_DOCUMENTO to keep the row key in last place.
QStringList documentos(std::initializer_list<const char*> select, int modelo, const char* extra = nullptr)
{
    QStringList q = linhas(select);
    q << QStringLiteral("  FROM KALVO_FIS.MDFE_DOCUMENTO D") << QString::fromUtf8(kDocumentosDoMunicipio);
    if (extra) q << QString::fromUtf8(extra);
    // The kind is filled into the filter alone, before it joins the list, so a percent sign in a
    // select list would not be touched.
    q << QString::fromUtf8(kFiltroDocumentos).arg(modelo) << QStringLiteral(" ORDER BY D.ID_MDFE_DOCUMENTO");
    return q;
}
} // namespace

// The access key of the linked CT-e wins; the key stored on the manifest's document is used when
// there is no link or the linked row has no key yet. The LEFT JOIN is what keeps unlinked
// documents in the result.
QStringList sqlTagsMDFeCTe()
{
    return documentos({"SELECT NVL(T.CHAVE_ACESSO, D.CHAVE_ACESSO) \"chCTe_49\", D.ID_MDFE_DOCUMENTO"}, 1,
                      "  LEFT JOIN KALVO_FIS.CTE T ON T.ID_CTE = D.ID_CTE");
}

// These documents are identified by number, series, date and cargo value instead of an access key,
// and all the columns come from the manifest's own document row, so no extra join is needed.
QStringList sqlTagsMDFeCT()
{
    return documentos({"SELECT D.NUMERO_DOCUMENTO \"nCT_52\", D.SERIE \"serie_53\", TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_55\",",
                       "       REPLACE(TO_CHAR(D.VALOR_TOTAL_CARGA, 'FM999999999999990.00'), ',', '.') \"vCarga_56\", D.ID_MDFE_DOCUMENTO"},
                      2);
}

// The key follows the same fallback as in sqlTagsMDFeCTe. SegCodBarra_59 is filled only when the
// linked invoice has FORMA_EMISSAO 5; for an unlinked document the columns of N are null, the CASE
// does not match and the field stays null.
QStringList sqlTagsMDFeNFe()
{
    return documentos({"SELECT NVL(N.CHAVE_ACESSO, D.CHAVE_ACESSO) \"chNFe_58\",",
                       "       CASE WHEN N.FORMA_EMISSAO = 5 THEN KALVO_NFE.CHAVE_ACESSO_CONTINGENCIA(N.ID_NOTA_FISCAL) END \"SegCodBarra_59\",",
                       "       D.ID_MDFE_DOCUMENTO"},
                      3, "  LEFT JOIN KALVO_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL");
}

// C.UF can be selected here because the documentos helper joins the unloading city under the alias
// C in every query it builds.
QStringList sqlTagsMDFeNF()
{
    return documentos({"SELECT D.EMITENTE_CNPJ \"CNPJ_61\", C.UF \"UF_62\", D.NUMERO_DOCUMENTO \"nNF_63\", D.SERIE \"serie_64\",",
                       "       TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_65\",",
                       "       REPLACE(TO_CHAR(D.VALOR_TOTAL_CARGA, 'FM999999999999990.00'), ',', '.') \"vNF_66\",",
                       "       D.EMITENTE_PIN_SUFRAMA \"PIN_67\", D.ID_MDFE_DOCUMENTO"},
                      4);
}

// One row per seal in key order; a manifest without seals gives an empty result.
QStringList sqlTagsMDFeLacre()
{
    return linhas({"SELECT L.NUMERO_LACRE \"nLacre_77\", L.ID_MDFE_LACRE",
                   "  FROM KALVO_FIS.MDFE_LACRE L",
                   " WHERE L.ID_MDFE = :ID_MDFE",
                   " ORDER BY L.ID_MDFE_LACRE"});
}

// Vehicle 1 is the towing vehicle's part of the road group and follows the same owner rules as the
// trailers in reboque. The vehicle combination is kept on the toll vouchers, of which there may be
// several, so MAX reduces them to one value: combinations 2 and 6 give 06. Without vouchers, or
// with :NT_2021_001 at 0, the field is null and the row still comes out.
QStringList sqlTagsMDFeModalRodoviario()
{
    return linhas({
        "SELECT LPAD(V.RNTRC, 8, '0') \"RNTRC_rodo_2\", V.VEICULO1_CODIGO \"cInt_rodo_5\", V.VEICULO1_PLACA \"placa_rodo_6\",",
        "       V.VEICULO1_TARA \"tara_rodo_7\", V.VEICULO1_CAPACIDADEKG \"capKG_rodo_8\", V.VEICULO1_CAPACIDADEM3 \"capM3_rodo_9\",",
        "       CASE WHEN NVL(V.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 AND V.VEICULO1_PROPRIETARIO_TIPO = 'F' THEN V.VEICULO1_PROPRIETARIO_DOCUMENTO END \"CPF_rodo_28\",",
        "       CASE WHEN NVL(V.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 AND V.VEICULO1_PROPRIETARIO_TIPO = 'J' THEN V.VEICULO1_PROPRIETARIO_DOCUMENTO END \"CNPJ_rodo_29\",",
        "       CASE WHEN NVL(V.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN LPAD(V.VEICULO1_PROPRIETARIO_RNTC, 8, '0') END \"RNTRC_rodo_11\",",
        "       CASE WHEN NVL(V.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN V.VEICULO1_PROPRIETARIO_NOME END \"xNome_rodo_30\",",
        "       CASE WHEN NVL(V.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN V.VEICULO1_PROPRIETARIO_IE END \"IE_rodo_31\",",
        "       CASE WHEN NVL(V.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN V.VEICULO1_PROPRIETARIO_UF END \"UF_rodo_32\",",
        "       CASE WHEN NVL(V.VEICULO1_OUTRO_PROPRIETARIO, 0) <> 0 THEN '2' END \"tpProp_33\",",
        "       V.VEICULO1_TIPO_RODADO \"tpRod_rodo_34\", V.VEICULO1_TIPO_CARROCERIA \"tpCar_rodo_35\", V.VEICULO1_UF \"UF_rodo_36\",",
        "       CASE WHEN :NT_2021_001 = 1 THEN (SELECT LPAD(MAX(P.COMBINACAO_VEICULAR), 2, '0') FROM KALVO_FIS.MDFE_VALE_PEDAGIO P",
        "                                          WHERE P.ID_MDFE = V.ID_MDFE) END \"CATEGCOMBVEIC_RODO_213\",",
        "       V.ID_MDFE",
        "  FROM KALVO_FIS.V_MDFE V",
        " WHERE V.ID_MDFE = :ID_MDFE"});
}

// A CIOT counts as complete when both its number and the responsible CNPJ are filled; others are
// left out. sqlTagsMDFeContratante repeats this condition to decide whether the contracting party
// appears, so the two have to change together. A number such as 12345 is padded to 000000012345.
QStringList sqlTagsMDFeCiotRodoviario()
{
    return linhas({"SELECT LPAD(C.REGISTRO_CIOT, 12, '0') \"CIOT_rodo_3\", C.CNPJ_RESPONSAVEL_CIOT \"CNPJ_rodo_161\", C.ID_MDFE_CIOT",
                   "  FROM KALVO_FIS.MDFE_CIOT C",
                   " WHERE C.ID_MDFE = :ID_MDFE AND C.REGISTRO_CIOT IS NOT NULL AND C.CNPJ_RESPONSAVEL_CIOT IS NOT NULL",
                   " ORDER BY C.ID_MDFE_CIOT"});
}

// Drivers come in key order with name and CPF as stored; neither is padded, cut or checked here.
QStringList sqlTagsMDFeCondutor()
{
    return linhas({"SELECT M.NOME \"xNome_rodo_13\", M.CPF \"CPF_rodo_14\", M.ID_MDFE_MOTORISTA",
                   "  FROM KALVO_FIS.MDFE_MOTORISTA M",
                   " WHERE M.ID_MDFE = :ID_MDFE",
                   " ORDER BY M.ID_MDFE_MOTORISTA"});
}

// The three trailer slots are stacked with UNION ALL, so the branches need the same columns in the
// same order. The sort applies to the whole union and names ORDEM by its position, 15; a column
// added to or removed from reboque before it means changing this number. :ID_MDFE appears once in
// each branch, and all three must receive the same manifest.
QStringList sqlTagsMDFeReboque()
{
    QStringList q = reboque(2);
    q << QStringLiteral("UNION ALL") << reboque(3) << QStringLiteral("UNION ALL") << reboque(4) << QStringLiteral(" ORDER BY 15");
    return q;
}

// With :NT_2021_001 at 0 the voucher type is null but the voucher itself is still listed. Any row
// found here also keeps the contracting party out of the text, through the second NOT EXISTS of
// sqlTagsMDFeContratante.
QStringList sqlTagsMDFeValePedagio()
{
    return linhas({"SELECT P.VALE_PEDAGIO_FORNECEDOR_CNPJ \"CNPJForn_rodo_25\", P.VALE_PEDAGIO_RESPONSAVEL_CNPJ \"CNPJPg_rodo_26\",",
                   "       P.VALE_PEDAGIO_NUM_COMPROVANTE \"nCompra_rodo_27\",",
                   "       REPLACE(TO_CHAR(P.VALOR, 'FM999999999999990.00'), ',', '.') \"vValePed_rodo_71\",",
                   "       CASE WHEN :NT_2021_001 = 1 THEN P.TIPO END \"tpValePed_rodo_212\", P.ID_MDFE_VALE_PEDAGIO",
                   "  FROM KALVO_FIS.MDFE_VALE_PEDAGIO P",
                   " WHERE P.ID_MDFE = :ID_MDFE",
                   " ORDER BY P.ID_MDFE_VALE_PEDAGIO"});
}

// The contracting party is suppressed by two separate tests, one for CIOT rows and one for toll
// vouchers; either is enough to empty the result. The contract number and global value stay in the
// select list when :NT_2022_001 is 0 and are merely null, so the shape of the row does not depend
// on the technical note.
QStringList sqlTagsMDFeContratante(bool qualquerCIOT)
{
    QStringList q = linhas({"SELECT C.CPF_CONTRATANTE \"CPF_rodo_172\", C.CNPJ_CONTRATANTE \"CNPJ_rodo_173\", C.NOME_CONTRATANTE \"xNome_210\",",
                   "       C.ID_ESTRANGEIRO \"idEstrangeiro_211\",",
                   "       CASE WHEN :NT_2022_001 = 1 THEN C.NUMERO_CONTRATO END \"NroContrato_219\",",
                   "       CASE WHEN :NT_2022_001 = 1 THEN REPLACE(TO_CHAR(C.VALOR_GLOBAL_CONTRATO, 'FM999999999999990.00'), ',', '.') END \"vContratoGlobal_220\",",
                   "       C.ID_MDFE_CONTRATANTE",
                   "  FROM KALVO_FIS.MDFE_CONTRATANTE C",
                   " WHERE C.ID_MDFE = :ID_MDFE",
                   "   AND NOT EXISTS (SELECT 1 FROM KALVO_FIS.MDFE_CIOT T WHERE T.ID_MDFE = C.ID_MDFE",
                   "                      AND T.REGISTRO_CIOT IS NOT NULL AND T.CNPJ_RESPONSAVEL_CIOT IS NOT NULL)",
                   "   AND NOT EXISTS (SELECT 1 FROM KALVO_FIS.MDFE_VALE_PEDAGIO P WHERE P.ID_MDFE = C.ID_MDFE)",
                   " ORDER BY C.ID_MDFE_CONTRATANTE"});
    // Swapping the completeness test for a bare parenthesis leaves the subquery filtered by
    // manifest only, so a CIOT row lacking its number now suppresses the party too. The searched
    // text must match the line above character for character, closing parenthesis included, or the
    // option silently does nothing.
    if (qualquerCIOT)
        q.replaceInStrings(QStringLiteral("AND T.REGISTRO_CIOT IS NOT NULL AND T.CNPJ_RESPONSAVEL_CIOT IS NOT NULL)"), QStringLiteral(")"));
    return q;
}

// Responsible codes 4 and 5 are written as 1 and 2; other codes pass through unchanged. The row
// key ID_MDFE_SEGURO is also the value that sqlTagsMDFeAverbacao takes as its parameter, so it has
// to stay selected.
QStringList sqlTagsMDFeSeguro()
{
    return linhas({"SELECT DECODE(S.RESPONSAVEL_SEGURO, 4, 1, 5, 2, S.RESPONSAVEL_SEGURO) \"respSeg_153\", S.CNPJ_RESPONSAVEL \"CNPJ_154\",",
                   "       S.NOME_SEGURADORA \"xSeg_156\", S.CNPJ_SEGURADORA \"CNPJ_157\", S.NUMERO_APOLICE \"nApol_158\", S.ID_MDFE_SEGURO",
                   "  FROM KALVO_FIS.MDFE_SEGURO S",
                   " WHERE S.ID_MDFE = :ID_MDFE",
                   " ORDER BY S.ID_MDFE_SEGURO"});
}

// Works per insurance row, not per manifest. TRIM turns a number made only of spaces into null, so
// blank endorsements are dropped; the number itself is returned untrimmed.
QStringList sqlTagsMDFeAverbacao()
{
    return linhas({"SELECT A.NUMERO_AVERBACAO \"nAver_159\", A.ID_MDFE_SEGURO_AVERBACAO",
                   "  FROM KALVO_FIS.MDFE_SEGURO_AVERBACAO A",
                   " WHERE A.ID_MDFE_SEGURO = :ID_MDFE_SEGURO AND TRIM(A.NUMERO_AVERBACAO) IS NOT NULL",
                   " ORDER BY A.ID_MDFE_SEGURO_AVERBACAO"});
}

// One row per freight payment. The responsible entity is a LEFT JOIN, so a payment without one is
// kept with a null name and documents. The entity type decides which of the three document fields
// is filled, and a foreign document ('E') is passed on as stored, without SO_NUMERO.
QStringList sqlTagsMDFeInfPag()
{
    // PIX and bank details exclude each other. With :NT_2021_001 at 1 and a PIX key, PIX_215 is
    // filled and the bank, agency and CNPJIPEF fields are null; otherwise bank 1 is written as 001
    // and PIX_215 is null. The parameter must be bound as 0, not null, when the note is off: a
    // null would leave both sides empty for a payment that has a key. The advance appears only for
    // payment type 1, as 0.00 when none is stored.
    return linhas({
        "SELECT E.NOME \"xnome_185\",",
        "       CASE WHEN E.TIPO_ENTIDADE = 'F' THEN KALVO.SO_NUMERO(E.CNPJ_CPF) END \"CPF_186\",",
        "       CASE WHEN E.TIPO_ENTIDADE = 'J' THEN KALVO.SO_NUMERO(E.CNPJ_CPF) END \"CNPJ_187\",",
        "       CASE WHEN E.TIPO_ENTIDADE = 'E' THEN E.CNPJ_CPF END \"idEstrangeiro_188\",",
        "       REPLACE(TO_CHAR(NVL(F.VALOR_CONTRATO, 0), 'FM999999999999990.00'), ',', '.') \"vContrato_189\",",
        "       F.TIPO_PAGAMENTO \"indPag_190\",",
        "       CASE WHEN :NT_2021_001 = 1 AND F.TRANSPORTE_ALTO_DESEMPENHO = 1 THEN F.TRANSPORTE_ALTO_DESEMPENHO END \"indAltoDesemp_214\",",
        "       CASE WHEN :NT_2021_001 = 1 THEN F.CHAVE_PIX END \"PIX_215\",",
        "       CASE WHEN NOT (:NT_2021_001 = 1 AND F.CHAVE_PIX IS NOT NULL) THEN LPAD(F.CODIGO_BANCO, 3, '0') END \"codBanco_191\",",
        "       CASE WHEN NOT (:NT_2021_001 = 1 AND F.CHAVE_PIX IS NOT NULL) THEN F.AGENCIA || F.DIGITO_AGENCIA END \"codAgencia_192\",",
        "       CASE WHEN NOT (:NT_2021_001 = 1 AND F.CHAVE_PIX IS NOT NULL) THEN F.CNPJ_EPEF END \"CNPJIPEF_193\",",
        "       CASE WHEN :NT_2021_002 = 1 AND F.TIPO_PAGAMENTO = 1",
        "            THEN REPLACE(TO_CHAR(NVL(F.VALOR_ADIANTAMENTO, 0), 'FM999999999999990.00'), ',', '.') END \"vAdiant_216\",",
        "       CASE WHEN :NT_2022_001 = 1 AND F.PERMITE_ANTECIPAR_ADIANTAMENTO > 0 THEN F.PERMITE_ANTECIPAR_ADIANTAMENTO END \"indAntecipaAdiant_217\",",
        "       CASE WHEN :NT_2022_001 = 1 THEN NVL(F.ANTECIPACAO_PARCELA, 0) END \"tpAntecip_218\",",
        "       F.ID_MDFE_PAGAMENTO_FRETE",
        "  FROM KALVO_FIS.MDFE_PAGAMENTO_FRETE F",
        "  LEFT JOIN KALVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_RESPONSAVEL_PAGAMENTO",
        " WHERE F.ID_MDFE = :ID_MDFE",
        " ORDER BY F.ID_MDFE_PAGAMENTO_FRETE"});
}

// The filter is the manifest, so the components of all its freight payments come as one list.
// Types missing from V_TIPO_COMPONENTE_FRETE are dropped; EXISTS does this without repeating a
// component if the view lists its type more than once. Type 1 is written as 01.
QStringList sqlTagsMDFeComp()
{
    return linhas({"SELECT LPAD(C.TIPO_COMPONENTE, 2, '0') \"tpComp_194\",",
                   "       REPLACE(TO_CHAR(C.VALOR_COMPONENTE, 'FM999999999999990.00'), ',', '.') \"vComp_195\",",
                   "       SUBSTR(C.DESCRICAO, 1, 60) \"xComp_196\", C.ID_MDFE_COMPONENTES_PAG_FRETE",
                   "  FROM KALVO_FIS.MDFE_COMPONENTES_PAG_FRETE C",
                   "  JOIN KALVO_FIS.MDFE_PAGAMENTO_FRETE F ON F.ID_MDFE_PAGAMENTO_FRETE = C.ID_MDFE_PAGAMENTO_FRETE",
                   " WHERE F.ID_MDFE = :ID_MDFE",
                   "   AND EXISTS (SELECT 1 FROM KALVO_FIS.V_TIPO_COMPONENTE_FRETE T WHERE T.TIPO_COMPONENTE = C.TIPO_COMPONENTE)",
                   " ORDER BY C.ID_MDFE_COMPONENTES_PAG_FRETE"});
}

// Instalments are numbered by the query, not read from the table, and only for payments of type 1.
// The window uses the same order as the final sort, with the key deciding equal due dates: dates
// 2024-03-10 and 2024-02-10 become 002 and 001. Numbering happens after the WHERE, so filtered
// rows leave no gaps.
QStringList sqlTagsMDFeInfPrazo()
{
    return linhas({"SELECT LPAD(ROW_NUMBER() OVER (ORDER BY P.DATA_VENCIMENTO, P.ID_MDFE_PAGAMENTO_PRAZO), 3, '0') \"nParcela_197\",",
                   "       TO_CHAR(P.DATA_VENCIMENTO, 'YYYY-MM-DD') \"dVenc_198\",",
                   "       REPLACE(TO_CHAR(P.VALOR_CONTRATO, 'FM999999999999990.00'), ',', '.') \"vParcela_199\",",
                   "       P.ID_MDFE_PAGAMENTO_PRAZO",
                   "  FROM KALVO_FIS.MDFE_PAGAMENTO_PRAZO P",
                   "  JOIN KALVO_FIS.MDFE_PAGAMENTO_FRETE F ON F.ID_MDFE_PAGAMENTO_FRETE = P.ID_MDFE_PAGAMENTO_FRETE",
                   " WHERE F.ID_MDFE = :ID_MDFE AND F.TIPO_PAGAMENTO = 1",
                   " ORDER BY P.DATA_VENCIMENTO, P.ID_MDFE_PAGAMENTO_PRAZO"});
}

} // namespace U_eDoc_TX2MDFe_SQL
