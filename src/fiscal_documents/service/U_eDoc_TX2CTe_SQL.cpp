// The SQL of the CT-e TX2 builder, in the ERP's dialect. Amounts reach the text with two decimals
// and a point, quantities with four, dates as YYYY-MM-DD, model codes with two digits.
#include "fiscal_documents/service/U_eDoc_TX2CTe_SQL.h"

#include <vector>

namespace U_eDoc_TX2CTe_SQL {

namespace {

// Composes the SELECT statements of the TX2 text as lists of lines and runs none of them. The main
// statement is generated from a table with one entry per field, holding its expression for each
// layout; the group statements are written out or put together from the same small helpers. A
// field is left out by making its column Null, because the emitter skips Nulls, and the last
// column serves as row key and stays out of the text. Aliases are quoted, since they become the
// field names exactly as spelled. This constant is the SQL word NULL, used where a layout must not
// carry a field.
const QString N = QStringLiteral("NULL");

// FM removes the padding blanks, and the 0 before the point keeps a leading zero: 1234.5 gives
// 1234.50, 0.5 gives 0.50 and 0 gives 0.00. Null stays Null, so a missing amount is left out while
// a zero amount is written. The mask has room for 15 digits before the point.
QString f2(const QString& e) { return QStringLiteral("TO_CHAR(") + e + QStringLiteral(", 'FM999999999999990.00')"); }
// Drops the time of day; a Null date stays Null and its field is not written.
QString dia(const QString& e) { return QStringLiteral("TO_CHAR(") + e + QStringLiteral(", 'YYYY-MM-DD')"); }
// There is no ELSE on purpose: when the condition is false, or unknown because of a Null, the
// column is Null and the field disappears from the text. Most conditional fields below rely on
// this. The condition stands between WHEN and THEN, so an OR inside it needs no parentheses of its
// own.
QString se(const QString& cond, const QString& valor) { return QStringLiteral("CASE WHEN ") + cond + QStringLiteral(" THEN ") + valor + QStringLiteral(" END"); }

// The layout tests on the CT-e's own version.
const QString v3 = QStringLiteral("TRIM(C.VERSAO_MODAL) = '3.00'");
// Compares the trimmed text, so only the exact spelling '4.00' counts; a version stored as '4.0'
// would fall into the first layout.
const QString v4 = QStringLiteral("TRIM(C.VERSAO_MODAL) = '4.00'");
// Used by the vehicle and driver queries, where layouts 3.00 and 4.00 share the same remark form.
const QString v34 = QStringLiteral("TRIM(C.VERSAO_MODAL) IN ('3.00', '4.00')");
// The exact complement of the two newer layouts. NVL turns a missing version into a blank, because
// NULL NOT IN (...) is unknown and not true: without it a CT-e with no version would match no
// layout and give no main row at all.
const QString v12 = QStringLiteral("NVL(TRIM(C.VERSAO_MODAL), ' ') NOT IN ('3.00', '4.00')");

// One column of the main block: its value in the first layout, in 3.00 (empty: as the first) and
// in 4.00 (empty: as 3.00).
struct Coluna {
    // The alias, and so the field name in the text. The entries made by deson and benef start with
    // a null pointer here and must pass through nomeado before sqlTagsCTe reads them.
    const char* campo;
    QString v2;
    // Empty and N mean different things: an empty string inherits the value of the layout before
    // it, while N puts NULL into the SELECT and so removes the field from this layout.
    QString v3 = {};
    // Inherits from 3.00 after that one has been resolved, so {value, N} removes the field from
    // both newer layouts, and {value, {}, N} removes it from 4.00 alone.
    QString v4 = {};
};

// The single quotes are part of the string, since it is placed into the SQL as a literal.
const QString homologacao = QStringLiteral("'CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'");

// A party's name in the first and the 3.00 layout: the homologation text outside production.
QString nomeHomologacao(const QString& nome) { return QStringLiteral("CASE WHEN NVL(V.TIPO_AMBIENTE, 0) <> 1 THEN ") + homologacao + QStringLiteral(" ELSE ") + nome + QStringLiteral(" END"); }
// In 4.00 outside production the names carry the sender's name.
QString nomeRemetente(const QString& nome) { return QStringLiteral("CASE WHEN NVL(V.TIPO_AMBIENTE, 0) <> 1 THEN V.REMETENTE_RAZAO_SOCIAL ELSE ") + nome + QStringLiteral(" END"); }
// Gives the value only when the party has a CNPJ or a CPF. The name helpers return a text outside
// production even for a party that does not exist; without this test a CT-e with no dispatcher or
// receiver would still carry a name for one. With parte "EXPEDIDOR" the test reads
// V.EXPEDIDOR_CNPJ and V.EXPEDIDOR_CPF.
QString comDocumento(const char* parte, const QString& valor)
{
    const QString p = QLatin1String(parte);
    return se(QStringLiteral("V.") + p + QStringLiteral("_CNPJ IS NOT NULL OR V.") + p + QStringLiteral("_CPF IS NOT NULL"), valor);
}

// The taker's registration indicator: 9 not an ICMS payer, 2 exempt, 1 payer.
QString indicadorTomador()
{
    // The taker is one of five parties, and the role number picks whose flag is read: 0 sender, 1
    // dispatcher, 2 receiver, 3 recipient, 4 a separate taker. ie below must use the same order,
    // or the flag of one party would be paired with the registration of another.
    const QString flag = QStringLiteral("DECODE(V.TOMADOR_PAPEL, 0, V.REM_NAOCONTRIBUINTE_ICMS, 1, V.EXP_NAOCONTRIBUINTE_ICMS, 2, "
                                        "V.REC_NAOCONTRIBUINTE_ICMS, 3, V.DEST_NAOCONTRIBUINTE_ICMS, 4, V.TOM_NAOCONTRIBUINTE_ICMS)");
    const QString ie = QStringLiteral("DECODE(V.TOMADOR_PAPEL, 0, V.REMETENTE_IE, 1, V.EXPEDIDOR_IE, 2, V.RECEBEDOR_IE, 3, "
                                      "V.DESTINATARIO_IE, 4, V.TOMADOR_IE)");
    // The order of the WHENs matters: the exempt test must come before the plain flag = 0, which
    // would also match it. Role 3 with flag 0 and registration 'ISENTO' gives 2; the same with a
    // number gives 1; flag 1 gives 9 whatever the registration. A Null flag matches no branch and
    // the field is left out.
    return QStringLiteral("CASE WHEN ") + flag + QStringLiteral(" = 1 THEN 9 WHEN ") + flag + QStringLiteral(" = 0 AND TRIM(") + ie +
           QStringLiteral(") = 'ISENTO' THEN 2 WHEN ") + flag + QStringLiteral(" = 0 THEN 1 END");
}

// The substituted CT-e names another taker role or another taker entity.
QString alteraTomador()
{
    // A template: arg replaces all the %1 of the expression at once, first with O and then with A,
    // so both CT-e are reduced to their taker's entity by the same rule.
    const QString tomador = QStringLiteral("DECODE(%1.TOMADOR_PAPEL, 0, %1.REMETENTE_ID_ENTIDADE, 1, %1.EXPEDIDOR_ID_ENTIDADE, 2, "
                                           "%1.RECEBEDOR_ID_ENTIDADE, 3, %1.DESTINATARIO_ID_ENTIDADE, 4, %1.TOMADOR_ID_ENTIDADE)");
    // O is the original CT-e, found by its key, and A the substitute itself. NVL with -1 makes two
    // missing values equal, where a plain <> with Null would be unknown. Role 0 against role 3
    // gives 1 even if both name the same entity, and so does the same role with different
    // entities. With no difference, or no original in the table, the column is Null and no flag is
    // written.
    return QStringLiteral("CASE WHEN V.TIPO_CTE = 3 AND EXISTS (SELECT 1 FROM KALVO_FIS.CTE O, KALVO_FIS.CTE A"
                          " WHERE O.CHAVE_ACESSO = V.CTESUB_CH_ACESSO_CTE_ORIGINAL AND A.ID_CTE = V.ID_CTE"
                          " AND (NVL(O.TOMADOR_PAPEL, -1) <> NVL(A.TOMADOR_PAPEL, -1) OR NVL(") + tomador.arg(QStringLiteral("O")) +
           QStringLiteral(", -1) <> NVL(") + tomador.arg(QStringLiteral("A")) + QStringLiteral(", -1))) THEN 1 END");
}

// The order of the entries is the order of the columns and so of the lines in the main block.
// id_cte must stay last, because the emitter treats the last column as the row key: a field added
// after it would not be written, and id_cte would appear in the text.
std::vector<Coluna> colunasCTe()
{
    // Types 0 and 3 are the ones that carry cargo, billing and road data; the cargo, vehicle and
    // driver queries filter on the same two types.
    const QString k03 = QStringLiteral("V.TIPO_CTE IN (0, 3)");
    const QString sub = QStringLiteral("V.TIPO_CTE = 3");
    // The flag splits the substitute's references: with 1 the taker's own document is named, by
    // key or by its data, while with 0 refCTeAnu_465 takes the key of the annulment instead.
    const QString subIcms = QStringLiteral("V.TIPO_CTE = 3 AND V.CTESUB_TOMADOR_ICMS = 1");
    // Narrower than subIcms: the taker's document is described by number, series, value and date
    // only when this second flag is set as well.
    const QString subDoc = subIcms + QStringLiteral(" AND V.CTESUB_INF_NFE_CTE_TOMADOR = 1");
    // The taker's ICMS group of a substitute (tomaICMS) has no place in the 4.00 layout, whose
    // infCteSub holds only the original key and the taker-change flag: none of its fields there.
    const QString anu = QStringLiteral("V.TIPO_CTE = 2");
    // A prefix with a trailing AND, put before the CST tests. A CT-e under Simples Nacional fills
    // none of the CST groups and writes indSN_635 alone; a Null flag counts as not Simples.
    const QString icms = QStringLiteral("NVL(V.ICMS_SIMPLES_NACIONAL, 0) <> 1 AND ");
    // Takes a ready SQL list with its quotes: cst("'20'") gives the prefix followed by V.ICMS_CST
    // IN ('20').
    auto cst = [&](const char* lista) { return icms + QStringLiteral("V.ICMS_CST IN (") + QLatin1String(lista) + u')'; };
    // Each condition drives all fields of one ICMS group, so a CT-e fills the group of its own CST
    // and leaves the others Null. validarTagsCTe depends on this when it reads cst_609, cst_613
    // and cst_619 to learn which group applies.
    const QString c00 = cst("'00'"), c20 = cst("'20'"), c4x = cst("'40', '41', '51'"), c4d = cst("'40', '41', '51', '45'");
    const QString c60 = cst("'60'");
    // CST 90 has two groups: this one for a transport that begins in the issuer's own state, the
    // next for one that begins elsewhere.
    const QString c90i = cst("'90'") + QStringLiteral(" AND V.CIDADE_INI_UF = V.EMITENTE_UF");
    // NVL brings in the case where one of the states is missing: start Null and issuer SP compares
    // ' ' with 'SP' and lands here, while the equality above is unknown and does not match. The
    // two conditions can therefore not both hold.
    const QString c90o = cst("'90'") + QStringLiteral(" AND NVL(V.CIDADE_INI_UF, ' ') <> NVL(V.EMITENTE_UF, ' ')");
    // The destination rate switches the whole group on or off. With a rate of 0 or Null, none of
    // the eight fields is written, even if other DIFA amounts are stored.
    const QString difa = QStringLiteral("NVL(V.DIFA_ALIQUOTA_UF_DESTINO, 0) > 0");
    const QString retirada = QStringLiteral("V.RETIRADA_DIFERENTE = 1");
    // The flag that hashCSRTCTe reads when no callback supplies it. It is tested again here, so id
    // and hash stay out of the text unless the parameter row says 1.
    const QString csrt = QStringLiteral("NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1");
    const QString toma4 = QStringLiteral("V.TOMADOR_PAPEL = 4");
    // Full data only for role 4. With roles 0 to 3 the taker is already described as one of the
    // other parties, and toma_36 merely names the role.
    auto tomador = [&](const char* coluna) { return se(toma4, QStringLiteral("V.TOMADOR_") + QLatin1String(coluna)); };
    // These fields do not exist in the first layout, hence N there; 4.00 inherits the 3.00
    // expression. The alias is left open because the same amount is used under a different field
    // number in each ICMS group.
    auto deson = [&](const QString& c) { return Coluna{nullptr, N, se(c, f2(QStringLiteral("V.VALOR_DESONERACAO_ICMS")))}; };
    auto benef = [&](const QString& c) { return Coluna{nullptr, N, se(c, QStringLiteral("V.CODIGO_BENEFICIO_ICMS"))}; };
    // Takes the entry by value, sets the alias on the copy and returns it.
    auto nomeado = [](Coluna c, const char* campo) { c.campo = campo; return c; };

    // How to read the entries: one expression holds in all three layouts, and {} and N follow the
    // rules of Coluna. forpag_9 with {value, N} is written in the first layout only, chCTE_1414
    // with {N, value, N} in 3.00 only, CRT_1573 with {N, N, value} in 4.00 only, and
    // indIEToma_1406 with {N, value} in 3.00 and 4.00. A wrong choice between {} and N raises no
    // error here; it just adds or drops a line in one layout.
    return {
        {"versao_2", QStringLiteral("'2.00'"), QStringLiteral("V.VERSAO_MODAL")},
        {"id_3", QStringLiteral("'CTe' || V.CHAVE_ACESSO")},
        {"cUF_5", QStringLiteral("V.EMITENTE_UF_CODIGO_IBGE")},
        {"cCT_6", QStringLiteral("V.CCT")},
        {"CFOP_7", QStringLiteral("V.CFOP")},
        {"natOp_8", QStringLiteral("V.CFOP_DESCRICAO")},
        {"forpag_9", QStringLiteral("V.FORMA_PAGAMENTO"), N},
        {"mod_10", QStringLiteral("V.MODELO_DOCUMENTO_FISCAL")},
        {"serie_11", QStringLiteral("V.SERIE")},
        {"nCT_12", QStringLiteral("V.NUMERO_DOCUMENTO")},
        {"dhEmi_13", QStringLiteral("V.DATA_EMISSAO_FORMATADA"), QStringLiteral("V.DATA_EMISSAO_FORMATADA || V.FUSO_HORARIO")},
        {"tpImp_14", QStringLiteral("V.TIPO_IMPRESSAO")},
        {"tpEmis_15", QStringLiteral("V.FORMA_EMISSAO")},
        {"cDV_16", QStringLiteral("V.CHAVE_ACESSO_DV")},
        {"tpAmb_17", QStringLiteral("V.TIPO_AMBIENTE")},
        {"tpCTE_18", QStringLiteral("V.TIPO_CTE")},
        {"chCTE_1414", N, se(QStringLiteral("V.TIPO_CTE = 1"), QStringLiteral("V.CHAVE_ACESSO_COMPLEMENTO")), N},
        {"procEmi_19", QStringLiteral("V.PROCESSO_EMISSAO_CTE")},
        {"verProc_20", QStringLiteral("V.PROCESSO_EMISSAO_CTE_VERSAO")},
        {"RefCTE_21", QStringLiteral("V.CHAVE_ACESSO_REFERENCIADO"), N},
        {"cMunEnv_672", QStringLiteral("V.EMITENTE_CIDADE_CODIGO")},
        {"xMunEnv_673", QStringLiteral("V.EMITENTE_CIDADE")},
        {"UFEnv_674", QStringLiteral("V.EMITENTE_UF")},
        {"modal_25", QStringLiteral("V.MODAL")},
        {"tpServ_26", QStringLiteral("V.TIPO_SERVICO")},
        {"cMunIni_27", QStringLiteral("V.CIDADE_INI_CMUN")},
        {"xMunIni_28", QStringLiteral("V.CIDADE_INI_XMUN")},
        {"UFini_29", QStringLiteral("V.CIDADE_INI_UF")},
        {"cMunFim_30", QStringLiteral("V.CIDADE_FIM_CMUN")},
        {"xMunFim_31", QStringLiteral("V.CIDADE_FIM_XMUN")},
        {"UFFim_32", QStringLiteral("V.CIDADE_FIM_UF")},
        {"retira_33", QStringLiteral("V.RETIRA")},
        {"indIEToma_1406", N, indicadorTomador()},
        {"toma_36", se(QStringLiteral("V.TOMADOR_PAPEL BETWEEN 0 AND 3"), QStringLiteral("V.TOMADOR_PAPEL"))},
        {"toma_38", se(toma4, QStringLiteral("4"))},
        {"cnpj_39", tomador("CNPJ")}, {"cpf_40", tomador("CPF")}, {"IE_41", tomador("IE")},
        {"xNome_42", tomador("RAZAO_SOCIAL")}, {"xFant_43", tomador("NOME_FANTASIA")}, {"fone_44", tomador("FONE")},
        {"xlgr_46", tomador("LOGRADOURO")}, {"nro_47", tomador("NUMERO")}, {"xcpl_48", tomador("COMPLEMENTO")},
        {"xBairro_49", tomador("BAIRRO")}, {"cMun_50", tomador("CIDADE_CODIGO")}, {"xMun_51", tomador("CIDADE")},
        {"cep_52", tomador("CEP")}, {"uf_53", tomador("UF")}, {"cPais_54", tomador("PAIS_CODIGO")},
        {"xPais_55", tomador("PAIS")}, {"Email_601", tomador("EMAIL")},
        {"dhCont_602", se(QStringLiteral("V.CONTINGENCIA_DATA IS NOT NULL"),
                          QStringLiteral("TO_CHAR(V.CONTINGENCIA_DATA, 'YYYY-MM-DD') || 'T' || TO_CHAR(V.CONTINGENCIA_DATA, 'HH24:MI:SS')")),
         se(QStringLiteral("V.CONTINGENCIA_DATA IS NOT NULL"),
            QStringLiteral("TO_CHAR(V.CONTINGENCIA_DATA, 'YYYY-MM-DD') || 'T' || TO_CHAR(V.CONTINGENCIA_DATA, 'HH24:MI:SS') || V.FUSO_HORARIO"))},
        {"xJust_603", QStringLiteral("V.CONTINGENCIA_JUSTIFICATIVA")},
        {"xObs_87", QStringLiteral("V.OBSERVACOES_GERAIS")},
        {"cnpj_95", QStringLiteral("V.EMITENTE_CNPJ")},
        {"ie_96", QStringLiteral("V.EMITENTE_IE")},
        {"xNome_97", nomeHomologacao(QStringLiteral("V.EMITENTE_RAZAO_SOCIAL")), {}, nomeRemetente(QStringLiteral("V.EMITENTE_RAZAO_SOCIAL"))},
        {"xFant_98", QStringLiteral("V.EMITENTE_NOME_FANTASIA")},
        {"xLgr_100", QStringLiteral("V.EMITENTE_LOGRADOURO")},
        {"nro_101", QStringLiteral("V.EMITENTE_NUMERO")},
        {"xCpl_102", QStringLiteral("V.EMITENTE_COMPLEMENTO")},
        {"xBairro_103", QStringLiteral("V.EMITENTE_BAIRRO")},
        {"cMun_104", QStringLiteral("V.EMITENTE_CIDADE_CODIGO")},
        {"xMun_105", QStringLiteral("V.EMITENTE_CIDADE")},
        {"cep_106", QStringLiteral("V.EMITENTE_CEP")},
        {"uf_107", QStringLiteral("V.EMITENTE_UF")},
        {"fone_110", QStringLiteral("V.EMITENTE_FONE")},
        {"CRT_1573", N, N, QStringLiteral("V.REGIME_TRIBUTARIO")},
        {"cnpj_112", QStringLiteral("V.REMETENTE_CNPJ")}, {"cpf_113", QStringLiteral("V.REMETENTE_CPF")},
        {"ie_114", QStringLiteral("V.REMETENTE_IE")},
        {"xNome_115", nomeHomologacao(QStringLiteral("V.REMETENTE_RAZAO_SOCIAL")), {}, QStringLiteral("V.REMETENTE_RAZAO_SOCIAL")},
        {"xFant_116", QStringLiteral("V.REMETENTE_NOME_FANTASIA")}, {"fone_117", QStringLiteral("V.REMETENTE_FONE")},
        {"xLgr_119", QStringLiteral("V.REMETENTE_LOGRADOURO")}, {"nro_120", QStringLiteral("V.REMETENTE_NUMERO")},
        {"xCpl_121", QStringLiteral("V.REMETENTE_COMPLEMENTO")}, {"xBairro_122", QStringLiteral("V.REMETENTE_BAIRRO")},
        {"cMun_123", QStringLiteral("V.REMETENTE_CIDADE_CODIGO")}, {"xMun_124", QStringLiteral("V.REMETENTE_CIDADE")},
        {"cep_125", QStringLiteral("V.REMETENTE_CEP")}, {"uf_126", QStringLiteral("V.REMETENTE_UF")},
        {"cPais_127", QStringLiteral("V.REMETENTE_PAIS_CODIGO")}, {"xPais_128", QStringLiteral("V.REMETENTE_PAIS")},
        {"email_604", QStringLiteral("V.REMETENTE_EMAIL")},
        {"cnpj_165", QStringLiteral("V.EXPEDIDOR_CNPJ")}, {"cpf_166", QStringLiteral("V.EXPEDIDOR_CPF")},
        {"ie_167", QStringLiteral("V.EXPEDIDOR_IE")},
        {"xNome_168", comDocumento("EXPEDIDOR", nomeHomologacao(QStringLiteral("V.EXPEDIDOR_RAZAO_SOCIAL"))), {},
         comDocumento("EXPEDIDOR", nomeRemetente(QStringLiteral("V.EXPEDIDOR_RAZAO_SOCIAL")))},
        {"fone_169", QStringLiteral("V.EXPEDIDOR_FONE")}, {"xLgr_171", QStringLiteral("V.EXPEDIDOR_LOGRADOURO")},
        {"nro_172", QStringLiteral("V.EXPEDIDOR_NUMERO")}, {"xCpl_173", QStringLiteral("V.EXPEDIDOR_COMPLEMENTO")},
        {"xBairro_174", QStringLiteral("V.EXPEDIDOR_BAIRRO")}, {"cMun_175", QStringLiteral("V.EXPEDIDOR_CIDADE_CODIGO")},
        {"xMun_176", QStringLiteral("V.EXPEDIDOR_CIDADE")}, {"CEP_177", QStringLiteral("V.EXPEDIDOR_CEP")},
        {"UF_178", QStringLiteral("V.EXPEDIDOR_UF")}, {"cpais_179", QStringLiteral("V.EXPEDIDOR_PAIS_CODIGO")},
        {"xPais_180", QStringLiteral("V.EXPEDIDOR_PAIS")},
        {"cnpj_182", QStringLiteral("V.RECEBEDOR_CNPJ")}, {"cpf_183", QStringLiteral("V.RECEBEDOR_CPF")},
        {"ie_184", QStringLiteral("V.RECEBEDOR_IE")},
        {"xNome_185", comDocumento("RECEBEDOR", nomeHomologacao(QStringLiteral("V.RECEBEDOR_RAZAO_SOCIAL"))), {},
         comDocumento("RECEBEDOR", nomeRemetente(QStringLiteral("V.RECEBEDOR_RAZAO_SOCIAL")))},
        {"fone_186", QStringLiteral("V.RECEBEDOR_FONE")}, {"xLgr_188", QStringLiteral("V.RECEBEDOR_LOGRADOURO")},
        {"nro_189", QStringLiteral("V.RECEBEDOR_NUMERO")}, {"xCpl_190", QStringLiteral("V.RECEBEDOR_COMPLEMENTO")},
        {"xBairro_191", QStringLiteral("V.RECEBEDOR_BAIRRO")}, {"cMun_192", QStringLiteral("V.RECEBEDOR_CIDADE_CODIGO")},
        {"xMun_193", QStringLiteral("V.RECEBEDOR_CIDADE")}, {"CEP_194", QStringLiteral("V.RECEBEDOR_CEP")},
        {"UF_195", QStringLiteral("V.RECEBEDOR_UF")}, {"cpais_196", QStringLiteral("V.RECEBEDOR_PAIS_CODIGO")},
        {"xPais_197", QStringLiteral("V.RECEBEDOR_PAIS")},
        {"cnpj_199", QStringLiteral("V.DESTINATARIO_CNPJ")}, {"cpf_200", QStringLiteral("V.DESTINATARIO_CPF")},
        {"ie_201", QStringLiteral("V.DESTINATARIO_IE")},
        {"xNome_202", nomeHomologacao(QStringLiteral("V.DESTINATARIO_RAZAO_SOCIAL")), {},
         nomeRemetente(QStringLiteral("V.DESTINATARIO_RAZAO_SOCIAL"))},
        {"fone_203", QStringLiteral("V.DESTINATARIO_FONE")}, {"isuf_204", QStringLiteral("V.DESTINATARIO_SUFRAMA")},
        {"xLgr_206", QStringLiteral("V.DESTINATARIO_LOGRADOURO")}, {"nro_207", QStringLiteral("V.DESTINATARIO_NUMERO")},
        {"xCpl_208", QStringLiteral("V.DESTINATARIO_COMPLEMENTO")}, {"xBairro_209", QStringLiteral("V.DESTINATARIO_BAIRRO")},
        {"cMun_210", QStringLiteral("V.DESTINATARIO_CIDADE_CODIGO")}, {"xMun_211", QStringLiteral("V.DESTINATARIO_CIDADE")},
        {"cep_212", QStringLiteral("V.DESTINATARIO_CEP")}, {"uf_213", QStringLiteral("V.DESTINATARIO_UF")},
        {"cPais_214", QStringLiteral("V.DESTINATARIO_PAIS_CODIGO")}, {"xPais_215", QStringLiteral("V.DESTINATARIO_PAIS")},
        {"email_608", QStringLiteral("V.DESTINATARIO_EMAIL")},
        {"cnpj_217", se(retirada, QStringLiteral("V.RETIRADA_CNPJ")), N},
        {"xNome_219", se(retirada, QStringLiteral("V.RETIRADA_RAZAO_SOCIAL")), N},
        {"xLgr_220", se(retirada, QStringLiteral("V.RETIRADA_LOGRADOURO")), N},
        {"nro_221", se(retirada, QStringLiteral("V.RETIRADA_NUMERO")), N},
        {"xBairro_223", se(retirada, QStringLiteral("V.RETIRADA_BAIRRO")), N},
        {"cMun_224", se(retirada, QStringLiteral("V.RETIRADA_CIDADE_CODIGO")), N},
        {"xMun_225", se(retirada, QStringLiteral("V.RETIRADA_CIDADE")), N},
        {"uf_226", se(retirada, QStringLiteral("V.RETIRADA_UF")), N},
        {"vTPrest_228", f2(QStringLiteral("V.VALOR_PRESTACAO_SERVICO_TOTAL"))},
        {"vRec_229", f2(QStringLiteral("V.VALOR_PRESTACAO_SERV_RECEBER"))},
        {"cst_609", se(c00, QStringLiteral("V.ICMS_CST"))},
        {"vBC_610", se(c00, f2(QStringLiteral("V.ICMS_BASE_CALCULO")))},
        {"pICMS_611", se(c00, f2(QStringLiteral("V.ICMS_ALIQUOTA")))},
        {"vICMS_612", se(c00, f2(QStringLiteral("V.ICMS_VALOR")))},
        {"cst_613", se(c20, QStringLiteral("V.ICMS_CST"))},
        {"pRedBC_614", se(c20, f2(QStringLiteral("V.ICMS_ALIQUOTA_REDUCAO")))},
        {"vBC_615", se(c20, f2(QStringLiteral("V.ICMS_BASE_CALCULO")))},
        {"pICMS_616", se(c20, f2(QStringLiteral("V.ICMS_ALIQUOTA")))},
        {"vICMS_617", se(c20, f2(QStringLiteral("V.ICMS_VALOR")))},
        nomeado(deson(c20), "vICMSDeson_522"), nomeado(benef(c20), "cBenef_523"),
        {"cst_618", se(c4x, QStringLiteral("V.ICMS_CST"))},
        nomeado(deson(c4d), "vICMSDeson_524"), nomeado(benef(c4d), "cBenef_525"),
        {"cst_619", se(c60, QStringLiteral("V.ICMS_CST"))},
        {"vBCSTRet_620", se(c60, f2(QStringLiteral("V.ICMS_BASE_CALCULO")))},
        {"vICMSSTRet_621", se(c60, f2(QStringLiteral("V.ICMS_VALOR")))},
        {"pICMSSTRet_622", se(c60, f2(QStringLiteral("V.ICMS_ALIQUOTA")))},
        nomeado(deson(c60), "vICMSDeson_526"), nomeado(benef(c60), "cBenef_527"),
        {"cst_624", se(c90i, QStringLiteral("V.ICMS_CST"))},
        {"pRedBC_625", se(c90i, f2(QStringLiteral("V.ICMS_ALIQUOTA_REDUCAO")))},
        {"vBC_626", se(c90i, f2(QStringLiteral("V.ICMS_BASE_CALCULO")))},
        {"pICMS_627", se(c90i, f2(QStringLiteral("V.ICMS_ALIQUOTA")))},
        {"vICMS_628", se(c90i, f2(QStringLiteral("V.ICMS_VALOR")))},
        nomeado(deson(c90i), "vICMSDeson_528"), nomeado(benef(c90i), "cBenef_529"),
        {"cst_630", se(c90o, QStringLiteral("V.ICMS_CST"))},
        {"pRedBCOutraUF_631", se(c90o, f2(QStringLiteral("V.ICMS_ALIQUOTA_REDUCAO")))},
        {"vBCOutraUF_632", se(c90o, f2(QStringLiteral("V.ICMS_BASE_CALCULO")))},
        {"pICMSOutraUF_633", se(c90o, f2(QStringLiteral("V.ICMS_ALIQUOTA")))},
        {"vICMSOutraUF_634", se(c90o, f2(QStringLiteral("V.ICMS_VALOR")))},
        nomeado(deson(c90o), "vICMSDeson_530"), nomeado(benef(c90o), "cBenef_531"),
        {"indSN_635", se(QStringLiteral("V.ICMS_SIMPLES_NACIONAL = 1"), QStringLiteral("1"))},
        {"infAdFisco_267", QStringLiteral("V.OBSERVACOES_FISCO")},
        {"vCarga_671", se(k03, f2(QStringLiteral("V.VALOR_TOTAL_CARGA")))},
        {"proPred_271", se(k03, QStringLiteral("V.PRODUTO_PREDOMINANTE"))},
        {"versaoModal_636", se(k03, QStringLiteral("V.VERSAO_MODAL"))},
        {"nfat_637", se(k03, QStringLiteral("V.NUMERO_DOCUMENTO"))},
        {"vOrig_638", se(k03, f2(QStringLiteral("V.VALOR_PRESTACAO_SERVICO_TOTAL")))},
        {"vDesc_639", N},
        {"vLiq_640", se(k03, f2(QStringLiteral("V.VALOR_PRESTACAO_SERVICO_TOTAL")))},
        {"chcte_452", se(sub, QStringLiteral("V.CTESUB_CH_ACESSO_CTE_ORIGINAL"))},
        {"indAlteraToma_1412", N, N, alteraTomador()},
        {"refNFe_454", se(subIcms + QStringLiteral(" AND V.CTESUB_CHV_NFE_EMITIDO_TOMADOR = 1"), QStringLiteral("V.CTESUB_CH_ACESSO_NFE")), {}, N},
        {"refCTe_463", se(subIcms + QStringLiteral(" AND V.CTESUB_CHV_CTE_EMITIDO_TOMADOR = 1"), QStringLiteral("V.CTESUB_CH_ACESSO_CTE")), {}, N},
        {"cnpj_456", se(subDoc, QStringLiteral("V.CTESUB_CNPJ")), {}, N},
        {"mod_457", se(subDoc, QStringLiteral("LPAD(V.CTESUB_MODELO, 2, '0')")), {}, N},
        {"serie_458", se(subDoc, QStringLiteral("V.CTESUB_SERIE")), {}, N},
        {"nro_460", se(subDoc, QStringLiteral("V.CTESUB_NUMERO")), {}, N},
        {"valor_461", se(subDoc, f2(QStringLiteral("V.CTESUB_VALOR"))), {}, N},
        {"dEmi_462", se(subDoc, dia(QStringLiteral("V.CTESUB_DATA_EMISSAO"))), {}, N},
        {"refCTeAnu_465", se(sub + QStringLiteral(" AND V.CTESUB_TOMADOR_ICMS = 0"), QStringLiteral("V.CTESUB_CH_ACESSO_ANULACAO")), N},
        {"chCTe_509", se(anu, QStringLiteral("V.CTEANU_CH_ACESSO_ANULADA"))},
        {"dEmi_510", se(anu, dia(QStringLiteral("V.CTEANU_DATA_DECLARA_NAO_ICMS"))), {}, N},
        {"rntrc_305", se(k03, QStringLiteral("V.MRODO_RNTRC"))},
        {"dPrev_306", se(k03, dia(QStringLiteral("V.MRODO_DATA_PREVISAO_ENTREGA"))), N},
        {"lota_307", se(k03, QStringLiteral("V.MRODO_LOTACAO")), N},
        {"CIOT_1001", QStringLiteral("V.REGISTRO_CIOT"), N},
        {"xNome_354", QStringLiteral("V.MRODO_MOTORISTA_NOME")},
        {"cpf_355", QStringLiteral("V.MRODO_CPF")},
        {"chave_467", QStringLiteral("V.CHAVE_ACESSO_COMPLEMENTO"), N},
        {"vBCUFFim_676", se(difa, f2(QStringLiteral("V.DIFA_BASE_CALCULO")))},
        {"pICMSUFFim_677", se(difa, f2(QStringLiteral("V.DIFA_ALIQUOTA_UF_DESTINO")))},
        {"pICMSInter_678", se(difa, f2(QStringLiteral("V.DIFA_ALIQUOTA_INTERESTADUAL")))},
        {"pICMSInterPart_679", se(difa, f2(QStringLiteral("V.DIFA_PERCENTUAL_PARTILHA")))},
        {"vICMSUFFim_680", se(difa, f2(QStringLiteral("V.DIFA_VALOR_UF_DESTINO")))},
        {"vICMSUFIni_681", se(difa, f2(QStringLiteral("V.DIFA_VALOR_UF_INICIO")))},
        {"pFCPUFFim_682", se(difa, f2(QStringLiteral("V.DIFA_ALIQUOTA_FCP")))},
        {"vFCPUFFim_683", se(difa, f2(QStringLiteral("V.DIFA_VALOR_FCP")))},
        {"CNPJ_471", QStringLiteral("P.CNPJ_RESP_TECNICO")},
        {"xContato_472", QStringLiteral("P.NOME_RESP_TECNICO")},
        {"email_473", QStringLiteral("P.EMAIL_RESP_TECNICO")},
        {"fone_474", QStringLiteral("P.FONE_RESP_TECNICO")},
        {"idCSRT_475", se(csrt, QStringLiteral("LPAD(TO_CHAR(P.ID_CSRT_RESP_TECNICO), 2, '0')"))},
        {"hashCSRT_476", se(csrt, QStringLiteral(":hashCSRT"))},
        {"id_cte", QStringLiteral("V.ID_CTE")},
    };
}

// Wraps fixed SQL lines that need no composed parts; reading them as UTF-8 keeps accented literals
// intact.
QStringList de(std::initializer_list<const char*> linhas)
{
    QStringList l;
    for (const char* s : linhas) l << QString::fromUtf8(s);
    return l;
}

// The previous-document keys of the CT-e with the role of their issuer: those of its trip order,
// else its own (service kinds other than 3 and 4).
const char* const kChavesAnteriores =
    "(SELECT VP.ID_CTE, DA.CHAVE_ACESSO CHAVE, VP.EMISSOR_DOC_ANTERIOR_PAPEL PAPEL, DA.ID_VIAGEM_PEDIDO_DOCANTERIOR ORDEM"
    "   FROM KALVO_FIS.CTE_VIAGEM_PEDIDO VP, KALVO_FIS.VIAGEM_PEDIDO_DOCANTERIOR DA"
    "  WHERE DA.ID_CTE_VIAGEM_PEDIDO = VP.ID_CTE_VIAGEM_PEDIDO AND VP.ID_CTE = :id_cte AND DA.CHAVE_ACESSO IS NOT NULL"
    " UNION ALL"
    " SELECT C.ID_CTE, DA.CHAVE_ACESSO CHAVE, C.EMISSOR_DOC_ANTERIOR_PAPEL PAPEL, DA.ID_CTE_DOCANTERIOR ORDEM"
    "   FROM KALVO_FIS.CTE C, KALVO_FIS.CTE_DOCANTERIOR DA"
    "  WHERE DA.ID_CTE = C.ID_CTE AND C.ID_CTE = :id_cte AND DA.CHAVE_ACESSO IS NOT NULL"
    "    AND NVL(C.TIPO_SERVICO, 0) NOT IN (3, 4)"
    "    AND NOT EXISTS (SELECT 1 FROM KALVO_FIS.CTE_VIAGEM_PEDIDO VP WHERE VP.ID_CTE = C.ID_CTE)) K";

} // namespace

// Builds one SELECT per layout, with the same aliases in the same order, joined by UNION ALL. The
// version tests exclude one another, so for one CT-e only the branch of its own layout can return
// a row. Each branch repeats :id_cte and :hashCSRT, and both must be bound before the query is
// opened, even where the hash is not wanted.
QStringList sqlTagsCTe()
{
    const std::vector<Coluna> colunas = colunasCTe();
    QStringList sql;
    // The position is the layout: 0 the first, 1 for 3.00, 2 for 4.00. The fallback below counts
    // on this order.
    const QString ramos[3] = {v12, v3, v4};
    for (int ramo = 0; ramo < 3; ++ramo) {
        if (ramo > 0) sql << QStringLiteral("UNION ALL");
        for (size_t i = 0; i < colunas.size(); ++i) {
            const Coluna& c = colunas[i];
            // Starts from the first layout and lets each later one override it if it has a text of
            // its own. For xNome_97, branch 1 keeps v2 because v3 is empty and branch 2 takes v4.
            // For forpag_9, branch 1 takes NULL and branch 2 keeps that NULL, as its v4 is empty.
            QString valor = c.v2;
            if (ramo >= 1 && !c.v3.isEmpty()) valor = c.v3;
            if (ramo == 2 && !c.v4.isEmpty()) valor = c.v4;
            // The alias is written in double quotes to preserve its case, as in "cMunEnv_672". The
            // last column gets no comma, since FROM follows it directly.
            sql << (i == 0 ? QStringLiteral("SELECT ") : QStringLiteral("       ")) + valor + QStringLiteral(" \"") + QLatin1String(c.campo) +
                       u'"' + (i + 1 < colunas.size() ? QStringLiteral(",") : QString());
        }
        // PARAMETROS is joined without an outer join: a company with no row there gives no main
        // row, and montarTX2CTe then stops with the message about the access key although the key
        // itself may exist.
        sql << QStringLiteral("  FROM KALVO_FIS.V_CTE V, KALVO_FIS.CTE C, KALVO_NFE.PARAMETROS P")
            << QStringLiteral(" WHERE V.ID_CTE = :id_cte AND C.ID_CTE = V.ID_CTE AND P.CODIGO_EMPRESA = V.CODIGO_EMPRESA")
            << QStringLiteral("   AND ") + ramos[ramo];
    }
    return sql;
}

// One row per transported invoice, with two disjoint sets of columns. Model 55 fills the key and
// the PIN; models 1 and 4 fill the paper invoice's data. adicionarGrupos tells them apart by
// mod_605, so that column must remain Null for model 55.
QStringList sqlTagsCTeInfNFe()
{
    const QString nf = QStringLiteral("D.MODELO IN (1, 4)");
    // The pickup address goes with a paper invoice only in the first layout and only when it
    // differs. All three tests are joined by AND, and v12 needs no parentheses since it is a
    // single NOT IN.
    const QString ret = nf + QStringLiteral(" AND ") + v12 + QStringLiteral(" AND C.RETIRADA_DIFERENTE = 1");
    auto r = [&](const char* coluna) { return se(ret, QStringLiteral("C.RETIRADA_") + QLatin1String(coluna)); };
    // The model is padded to two digits, so 1 becomes 01. The filter leaves out CT-e types 1 and 2
    // and services 3 and 4; NVL lets a CT-e with no type or service pass as 0. Ordering by the row
    // key keeps the invoices in the same order from one build to the next.
    return QStringList{QStringLiteral("SELECT ") + se(QStringLiteral("D.MODELO = 55"), QStringLiteral("D.NFE_CHAVE_ACESSO")) + QStringLiteral(" \"chave_156\","),
                       QStringLiteral("       ") + se(QStringLiteral("D.MODELO = 55"), QStringLiteral("D.NFE_PIN")) + QStringLiteral(" \"pin_157\","),
                       QStringLiteral("       ") + se(nf, QStringLiteral("LPAD(TO_CHAR(D.MODELO), 2, '0')")) + QStringLiteral(" \"mod_605\","),
                       QStringLiteral("       ") + se(nf, QStringLiteral("D.SERIE")) + QStringLiteral(" \"serie_132\","),
                       QStringLiteral("       ") + se(nf, QStringLiteral("D.NUMERO")) + QStringLiteral(" \"nDoc_133\","),
                       QStringLiteral("       ") + se(nf, dia(QStringLiteral("D.DATA_EMISSAO"))) + QStringLiteral(" \"dEmi_134\","),
                       QStringLiteral("       ") + se(nf, f2(QStringLiteral("D.VALOR_BASE_ICMS"))) + QStringLiteral(" \"vBC_135\","),
                       QStringLiteral("       ") + se(nf, f2(QStringLiteral("D.VALOR_ICMS"))) + QStringLiteral(" \"vICMS_136\","),
                       QStringLiteral("       ") + se(nf, f2(QStringLiteral("D.VALOR_BASE_ICMS_ST"))) + QStringLiteral(" \"vBCST_137\","),
                       QStringLiteral("       ") + se(nf, f2(QStringLiteral("D.VALOR_ICMS_ST"))) + QStringLiteral(" \"vST_138\","),
                       QStringLiteral("       ") + se(nf, f2(QStringLiteral("D.VALOR_PRODUTOS"))) + QStringLiteral(" \"vProd_139\","),
                       QStringLiteral("       ") + se(nf, f2(QStringLiteral("D.VALOR_NOTA"))) + QStringLiteral(" \"vNF_140\","),
                       QStringLiteral("       ") + se(nf, QStringLiteral("D.CFOP")) + QStringLiteral(" \"nCFOP_141\","),
                       QStringLiteral("       ") + r("CNPJ") + QStringLiteral(" \"cnpj_145\","),
                       QStringLiteral("       ") + r("RAZAO_SOCIAL") + QStringLiteral(" \"xNome_147\","),
                       QStringLiteral("       ") + r("LOGRADOURO") + QStringLiteral(" \"xLgr_148\","),
                       QStringLiteral("       ") + r("NUMERO") + QStringLiteral(" \"nro_149\","),
                       QStringLiteral("       ") + r("BAIRRO") + QStringLiteral(" \"xBairro_151\","),
                       QStringLiteral("       ") + r("CIDADE_CODIGO") + QStringLiteral(" \"cMun_152\","),
                       QStringLiteral("       ") + r("CIDADE") + QStringLiteral(" \"xMun_153\","),
                       QStringLiteral("       ") + r("UF") + QStringLiteral(" \"uf_154\","),
                       QStringLiteral("       D.ID_CTE_DOCUMENTO"),
                       QStringLiteral("  FROM KALVO_FIS.CTE_DOCUMENTO D, KALVO_FIS.CTE C"),
                       QStringLiteral(" WHERE C.ID_CTE = D.ID_CTE AND D.ID_CTE = :id_cte AND D.MODELO IN (1, 4, 55)"),
                       QStringLiteral("   AND NVL(C.TIPO_CTE, 0) NOT IN (1, 2) AND NVL(C.TIPO_SERVICO, 0) NOT IN (3, 4)"),
                       QStringLiteral(" ORDER BY D.ID_CTE_DOCUMENTO")};
}

// Takes the documents that are not invoices, so its models 0, 10 and 99 and the models 1, 4 and 55
// of the invoice query do not overlap: a document appears in one of the two groups at most.
QStringList sqlTagsCTeInfOutros()
{
    // The padding turns model 0 into 00. Model 99 gets the fixed text 'Outros', and its stored
    // description is not used; for 0 and 10 the stored description is written. Only CT-e type 1 is
    // excluded here, while the invoice query excludes type 2 as well.
    return de({"SELECT LPAD(TO_CHAR(D.MODELO), 2, '0') \"tpDoc_159\",",
               "       CASE WHEN D.MODELO = 99 THEN 'Outros' ELSE D.DESCRICAO_OUTROS END \"descOutros_160\",",
               "       D.NUMERO \"nDoc_161\", TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_162\",",
               "       TO_CHAR(D.VALOR_DOCUMENTO, 'FM999999999999990.00') \"vDocFisc_163\",",
               "       TO_CHAR(D.DATA_PREVISAO_ENTREGA, 'YYYY-MM-DD') \"dPrev_801\", D.ID_CTE_DOCUMENTO",
               "  FROM KALVO_FIS.CTE_DOCUMENTO D, KALVO_FIS.CTE C",
               " WHERE C.ID_CTE = D.ID_CTE AND D.ID_CTE = :id_cte AND D.MODELO IN (0, 10, 99)",
               "   AND NVL(C.TIPO_CTE, 0) <> 1 AND NVL(C.TIPO_SERVICO, 0) NOT IN (3, 4)",
               " ORDER BY D.ID_CTE_DOCUMENTO"});
}

// The component's name comes from the material table and is cut to 15 characters.
QStringList sqlTagsCTeCompPrest()
{
    // Both joins are inner, so a component whose material code has no match is not written. A
    // complement, type 1, gets no rows here: its components come from
    // sqlTagsCTeComplementoCompPrest, below each complemented CT-e.
    return de({"SELECT SUBSTR(M.DESCRICAO, 1, 15) \"xNome_231\", TO_CHAR(S.VALOR, 'FM999999999999990.00') \"vComp_232\",",
               "       S.ID_CTE_SERVICO_COMPONENTE",
               "  FROM KALVO_FIS.CTE_SERVICO_COMPONENTE S, KALVO_FIS.CTE C, KALVO_MAT.MATERIAL M",
               " WHERE C.ID_CTE = S.ID_CTE AND S.ID_CTE = :id_cte AND M.CODIGO_MATERIAL = S.CODIGO_MATERIAL",
               "   AND NVL(C.TIPO_CTE, 0) <> 1",
               " ORDER BY S.ID_CTE_SERVICO_COMPONENTE"});
}

// The quantity has four decimals where amounts have two: 12.5 becomes 12.5000.
QStringList sqlTagsCTeCarga()
{
    // The measure's name is looked up by unit first, and the text stored with the cargo is used
    // when the lookup finds nothing or a Null. As a subquery inside the column list, the lookup
    // may return at most one row per unit; a second one would make the whole query fail.
    return de({"SELECT K.CODIGO_UNIDADE_MEDIDA \"cUnid_274\",",
               "       NVL((SELECT T.TIPO_MEDIDA FROM KALVO_FIS.V_CTE_TIPO_MEDIDA T WHERE T.CODIGO_UNIDADE_MEDIDA = K.CODIGO_UNIDADE_MEDIDA),",
               "           K.TIPO_MEDIDA) \"tpMed_275\",",
               "       TO_CHAR(K.QUANTIDADE, 'FM999999999999990.0000') \"qCarga_276\", K.ID_CTE_CARGA",
               "  FROM KALVO_FIS.CTE_CARGA K, KALVO_FIS.CTE C",
               " WHERE C.ID_CTE = K.ID_CTE AND K.ID_CTE = :id_cte AND C.TIPO_CTE IN (0, 3)",
               " ORDER BY K.ID_CTE_CARGA"});
}

// Only the first layout carries insurance: for 3.00 and 4.00 the version test in the WHERE clause
// returns no rows, so the group vanishes without any test in adicionarGrupos.
QStringList sqlTagsCTeSeguro()
{
    // NULLIF compares the formatted text, so any value that rounds to 0.00, such as 0.004, is left
    // out together with an exact zero. The endorsement number is given for type 0 only, although
    // type 3 also gets the block.
    return de({"SELECT S.RESPONSAVEL_SEGURO \"respSeg_299\", S.NOME_SEGURADORA \"xSeg_300\", S.NUMERO_APOLICE \"nApol_301\",",
               "       CASE WHEN C.TIPO_CTE = 0 THEN S.NUMERO_AVERBACAO END \"nAver_302\",",
               "       NULLIF(TO_CHAR(S.VALOR_CARGA, 'FM999999999999990.00'), '0.00') \"vCarga_675\", S.ID_CTE_SEGURO",
               "  FROM KALVO_FIS.CTE_SEGURO S, KALVO_FIS.CTE C",
               " WHERE C.ID_CTE = S.ID_CTE AND S.ID_CTE = :id_cte AND C.TIPO_CTE IN (0, 3)",
               "   AND NVL(TRIM(C.VERSAO_MODAL), ' ') NOT IN ('3.00', '4.00')",
               " ORDER BY S.ID_CTE_SEGURO"});
}

// Gives the issuer under which the previous keys are listed. adicionarGrupos writes the first row
// alone, so the sort order decides which issuer that is when the keys lead to more than one.
QStringList sqlCTeDocAnteriorEmissor()
{
    // The party of the role; a role that names no party gives the CNPJ inside the key, and no
    // role the entity whose CPF/CNPJ is the key's.
    auto papel = [](const char* coluna) {
        // Builds the same role choice for any column: papel("UF") reads V.REMETENTE_UF for role 0
        // and V.TOMADOR_UF for role 4. A single arg call fills all five %1.
        const QString c = QLatin1String(coluna);
        return QStringLiteral("DECODE(K.PAPEL, 0, V.REMETENTE_%1, 1, V.EXPEDIDOR_%1, 2, V.RECEBEDOR_%1, 3, V.DESTINATARIO_%1, 4, V.TOMADOR_%1)").arg(c);
    };
    // For each role the CNPJ comes first and the CPF is the substitute, so a company and a person
    // share one output column.
    const QString documento = QStringLiteral("DECODE(K.PAPEL, 0, NVL(V.REMETENTE_CNPJ, V.REMETENTE_CPF), 1, NVL(V.EXPEDIDOR_CNPJ, V.EXPEDIDOR_CPF), "
                                             "2, NVL(V.RECEBEDOR_CNPJ, V.RECEBEDOR_CPF), 3, NVL(V.DESTINATARIO_CNPJ, V.DESTINATARIO_CPF), "
                                             "4, NVL(V.TOMADOR_CNPJ, V.TOMADOR_CPF))");
    // Positions 7 to 20 of an access key hold the issuer's CNPJ, after two digits of state and
    // four of year and month. MIN picks a single entity when several share that number, so they do
    // not multiply the rows. DISTINCT then merges keys of the same issuer, and ORDER BY 1 sorts by
    // the document number, which keeps the first row stable between builds.
    return QStringList{
        QStringLiteral("SELECT DISTINCT"),
        QStringLiteral("       CASE WHEN K.PAPEL IS NULL THEN KALVO.SO_NUMERO(E.CNPJ_CPF) ELSE NVL(") + documento +
            QStringLiteral(", SUBSTR(K.CHAVE, 7, 14)) END \"CNPJ_284\","),
        QStringLiteral("       CASE WHEN K.PAPEL IS NULL THEN NULL ELSE ") + papel("IE") + QStringLiteral(" END \"IE_286\","),
        QStringLiteral("       CASE WHEN K.PAPEL IS NULL THEN NULL ELSE ") + papel("UF") + QStringLiteral(" END \"UF_287\","),
        QStringLiteral("       CASE WHEN K.PAPEL IS NULL THEN E.NOME ELSE ") + papel("RAZAO_SOCIAL") + QStringLiteral(" END \"xNome_288\","),
        QStringLiteral("       K.ID_CTE"),
        QStringLiteral("  FROM ") + QLatin1String(kChavesAnteriores) + QStringLiteral(", KALVO_FIS.V_CTE V, KALVO_VEN.ENTIDADE E"),
        QStringLiteral(" WHERE V.ID_CTE = K.ID_CTE"),
        QStringLiteral("   AND E.ID_ENTIDADE (+) = (SELECT MIN(E2.ID_ENTIDADE) FROM KALVO_VEN.ENTIDADE E2"),
        QStringLiteral("                             WHERE KALVO.SO_NUMERO(E2.CNPJ_CPF) = SUBSTR(K.CHAVE, 7, 14))"),
        QStringLiteral(" ORDER BY 1")};
}

// Lists the keys from the same source as the issuer query, so the two agree on whether there is
// anything to write. If only one of them were changed, an issuer could appear with no keys below
// it.
QStringList sqlCTeDocAnterior()
{
    // ORDEM takes the place of the row key and is not written. Its values come from two different
    // tables, but the NOT EXISTS in the source lets a CT-e's own keys in only when it has no trip
    // order, so the two numberings do not mix in one result.
    return QStringList{QStringLiteral("SELECT K.CHAVE \"chCTe_1410\", K.ORDEM"),
                       QStringLiteral("  FROM ") + QLatin1String(kChavesAnteriores),
                       QStringLiteral(" ORDER BY K.ORDEM")};
}

// Reads the previous keys of the trip order again, this time for service kind 4 only, and writes
// them as multimodal references.
QStringList sqlTagsCTeDocMultimodal()
{
    // The source of the previous-document blocks does not test the service kind for trip orders,
    // so for kind 4 the same keys can stand in both groups. The alias here must stay different
    // from the one used there, as it is the field name.
    return de({"SELECT DA.CHAVE_ACESSO \"ChCTeMultimodal_1415\", DA.ID_VIAGEM_PEDIDO_DOCANTERIOR",
               "  FROM KALVO_FIS.CTE C, KALVO_FIS.CTE_VIAGEM_PEDIDO VP, KALVO_FIS.VIAGEM_PEDIDO_DOCANTERIOR DA",
               " WHERE VP.ID_CTE = C.ID_CTE AND DA.ID_CTE_VIAGEM_PEDIDO = VP.ID_CTE_VIAGEM_PEDIDO",
               "   AND C.ID_CTE = :id_cte AND C.TIPO_SERVICO = 4 AND DA.CHAVE_ACESSO IS NOT NULL",
               " ORDER BY DA.ID_VIAGEM_PEDIDO_DOCANTERIOR"});
}

// Two sources in one result: the complemented CT-e from their own table and, from layout 4 on, the
// key held in the CT-e itself. The halves fill different aliases, so the row's Null column shows
// which one it came from.
QStringList sqlTagsCTeComplemento()
{
    // The casts give the Null columns the type and length of a 44-character key, so both halves of
    // the union match. The second half returns id 0, which tells adicionarGrupos to look for no
    // components. ORDER BY 3 DESC refers to that id by position: ids 12 and 15 with the CT-e's own
    // key come out as 15, 12, 0. The version test looks at the first character, so '4.00' passes
    // through its 4 and '3.00' does not.
    return de({"SELECT X.CHAVE_ACESSO \"chave_467\", CAST(NULL AS VARCHAR2(44)) \"chCTE_1414\", X.ID_CTE_COMPLEMENTO",
               "  FROM KALVO_FIS.CTE_COMPLEMENTO X, KALVO_FIS.CTE C",
               " WHERE C.ID_CTE = X.ID_CTE AND X.ID_CTE = :id_cte AND C.TIPO_CTE = 1",
               "UNION ALL",
               "SELECT CAST(NULL AS VARCHAR2(44)) \"chave_467\", C.CHAVE_ACESSO_COMPLEMENTO \"chCTE_1414\", 0 ID_CTE_COMPLEMENTO",
               "  FROM KALVO_FIS.CTE C",
               " WHERE C.ID_CTE = :id_cte AND C.TIPO_CTE = 1 AND C.CHAVE_ACESSO_COMPLEMENTO IS NOT NULL",
               "   AND SUBSTR(LTRIM(C.VERSAO_MODAL), 1, 1) BETWEEN '4' AND '9'",
               " ORDER BY 3 DESC"});
}

// The only query here whose parameter is not id_cte; the caller must pass the id of the complement
// row and name the parameter when it opens the query.
QStringList sqlTagsCTeComplementoCompPrest()
{
    // The same kind of component as in sqlTagsCTeCompPrest but under other field numbers, and with
    // the material's description at full length. A component without a matching material is left
    // out here too.
    return de({"SELECT M.DESCRICAO \"xNome_471\", TO_CHAR(X.VALOR, 'FM999999999999990.00') \"vComp_472\", X.ID_CTE_COMPLEMENTO_COMPONENTE",
               "  FROM KALVO_FIS.CTE_COMPLEMENTO_COMPONENTE X, KALVO_MAT.MATERIAL M",
               " WHERE X.ID_CTE_COMPLEMENTO = :id_cte_complemento AND M.CODIGO_MATERIAL = X.CODIGO_MATERIAL",
               " ORDER BY X.ID_CTE_COMPLEMENTO_COMPONENTE"});
}

// Bound by the same rules as the insurance: CT-e types 0 and 3, first layout only.
QStringList sqlTagsCTeValePedagio()
{
    // Supplier and payer both go through KALVO.SO_NUMERO, while the purchase number is written as
    // stored. The version test wraps the column in NVL so that a CT-e without a version still gets
    // its vouchers.
    return de({"SELECT KALVO.SO_NUMERO(P.CNPJ_FORNECEDOR) \"CNPJForn_1002\", P.NUMERO_COMPRA \"nCompra_1003\",",
               "       KALVO.SO_NUMERO(P.CNPJ_PAGADOR) \"CNPJPg_1004\", P.ID_CTE_VALE_PEDAGIO",
               "  FROM KALVO_FIS.CTE_VALE_PEDAGIO P, KALVO_FIS.CTE C",
               " WHERE C.ID_CTE = P.ID_CTE AND P.ID_CTE = :id_cte AND C.TIPO_CTE IN (0, 3)",
               "   AND NVL(TRIM(C.VERSAO_MODAL), ' ') NOT IN ('3.00', '4.00')",
               " ORDER BY P.ID_CTE_VALE_PEDAGIO"});
}

// A single query serves two forms of output. In the first layout the vehicle's own columns are
// filled and the remark columns are Null; in 3.00 and 4.00 it is the other way round, with the
// field name 'PLACA' and the plate as its text. adicionarGrupos reads xCampo_89 to see which form
// a row has.
QStringList sqlTagsCTeVeiculos()
{
    const QString veic = v12;
    // The owner's data is given only for a vehicle with ownership type 'T', and only in the first
    // layout.
    const QString terceiro = v12 + QStringLiteral(" AND X.TIPO_PROPRIEDADE_VEICULO = 'T'");
    // Formats one column line with its quoted alias and the comma that follows it.
    auto l = [](const QString& valor, const char* campo, bool ultimo = false) {
        return QStringLiteral("       ") + valor + QStringLiteral(" \"") + QLatin1String(campo) + (ultimo ? QStringLiteral("\"") : QStringLiteral("\","));
    };
    // The body type of a vehicle: 1 when it has no wheel type.
    const QString tpVeic = QStringLiteral("CASE WHEN NVL(X.TIPO_RODADO, '00') = '00' THEN 1 ELSE 0 END");
    // LPAD restores leading zeros lost in numeric storage: an RNTRC of 12345 becomes 00012345. The
    // owner's document is filled to 11 digits under the CPF alias or to 14 under the CNPJ alias,
    // depending on the person type, so at most one of the two appears. A missing volume is written
    // as 0, while a missing tare or weight capacity is left out. The order by row key also decides
    // which four vehicles veiculosEscritos keeps.
    return QStringList{
        QStringLiteral("SELECT ") + se(veic, QStringLiteral("X.CODIGO_EQUIPAMENTO")) + QStringLiteral(" \"cInt_332\","),
        l(se(veic, QStringLiteral("LPAD(X.RENAVAM, 9, '0')")), "renavam_333"),
        l(se(veic, QStringLiteral("X.PLACA")), "placa_334"),
        l(se(veic, QStringLiteral("TO_CHAR(X.TARA)")), "tara_335"),
        l(se(veic, QStringLiteral("TO_CHAR(X.CAPACIDADE_KG)")), "capKG_336"),
        l(se(veic, QStringLiteral("TO_CHAR(NVL(X.CAPACIDADE_M3, 0))")), "capM3_337"),
        l(se(veic, QStringLiteral("X.TIPO_PROPRIEDADE_VEICULO")), "tpProp_338"),
        l(se(veic, tpVeic), "tpVeic_339"),
        l(se(veic, QStringLiteral("NVL(X.TIPO_RODADO, '00')")), "tpRod_340"),
        l(se(veic, QStringLiteral("NVL(X.TIPO_CARROCERIA, '00')")), "tpCar_341"),
        l(se(veic, QStringLiteral("X.UF")), "uf_342"),
        l(se(terceiro + QStringLiteral(" AND X.PROPRIETARIO_TIPO_PESSOA = 'F'"),
             QStringLiteral("LPAD(KALVO.SO_NUMERO(X.PROPRIETARIO_CPF_CNPJ), 11, '0')")), "CPF_344"),
        l(se(terceiro + QStringLiteral(" AND X.PROPRIETARIO_TIPO_PESSOA = 'J'"),
             QStringLiteral("LPAD(KALVO.SO_NUMERO(X.PROPRIETARIO_CPF_CNPJ), 14, '0')")), "CNPJ_345"),
        l(se(terceiro, QStringLiteral("LPAD(X.PROPRIETARIO_RNTRC, 8, '0')")), "RNTRC_346"),
        l(se(terceiro, QStringLiteral("X.PROPRIETARIO_NOME")), "xNome_347"),
        l(se(terceiro, QStringLiteral("CASE WHEN UPPER(TRIM(X.PROPRIETARIO_IE)) = 'ISENTO' THEN 'ISENTO' ELSE KALVO.SO_NUMERO(X.PROPRIETARIO_IE) END")),
          "IE_348"),
        l(se(terceiro, QStringLiteral("X.PROPRIETARIO_UF")), "UF_349"),
        l(se(terceiro, QStringLiteral("2")), "tpProp_350"),
        l(se(v34, QStringLiteral("'PLACA'")), "xCampo_89"),
        l(se(v34, QStringLiteral("X.PLACA")), "xTexto_90"),
        QStringLiteral("       X.ID_CTE_VEICULO"),
        QStringLiteral("  FROM KALVO_FIS.CTE_VEICULO X, KALVO_FIS.CTE C"),
        QStringLiteral(" WHERE C.ID_CTE = X.ID_CTE AND X.ID_CTE = :id_cte AND C.TIPO_CTE IN (0, 3)"),
        QStringLiteral(" ORDER BY X.ID_CTE_VEICULO")};
}

// Works like the vehicle query: name and CPF in the first layout, a remark called 'MOTORISTA' with
// the name in 3.00 and 4.00, so the CPF does not go into this group there.
QStringList sqlTagsCTeMotoristas()
{
    // v12 and v34 cover all versions between them, so each row fills exactly one of the two forms.
    // Unlike the vehicles, the drivers are not limited in number and keep the order of the query.
    return QStringList{
        QStringLiteral("SELECT ") + se(v12, QStringLiteral("M.NOME")) + QStringLiteral(" \"xNome_354\","),
        QStringLiteral("       ") + se(v12, QStringLiteral("LPAD(KALVO.SO_NUMERO(M.CPF), 11, '0')")) + QStringLiteral(" \"CPF_355\","),
        QStringLiteral("       ") + se(v34, QStringLiteral("'MOTORISTA'")) + QStringLiteral(" \"xCampo_89\","),
        QStringLiteral("       ") + se(v34, QStringLiteral("M.NOME")) + QStringLiteral(" \"xTexto_90\","),
        QStringLiteral("       M.ID_CTE_MOTORISTA"),
        QStringLiteral("  FROM KALVO_FIS.CTE_MOTORISTA M, KALVO_FIS.CTE C"),
        QStringLiteral(" WHERE C.ID_CTE = M.ID_CTE AND M.ID_CTE = :id_cte AND C.TIPO_CTE IN (0, 3)"),
        QStringLiteral(" ORDER BY M.ID_CTE_MOTORISTA")};
}

// Finds the addresses of whichever party is the taker; the role number selects the entity here
// just as it selects the taker's flag in indicadorTomador.
QStringList sqlEnvEmail()
{
    // One row per address of type 'FA', so a taker can have several, joined by the caller in the
    // order of their ids. The columns are read by name and do not pass through the emitter, so the
    // unquoted upper-case aliases must match the names used in adicionarEmails. ENTIDADE is only
    // the role's name for the log, and its pairs must be kept in step with the DECODE in the WHERE
    // clause.
    return de({"SELECT DECODE(C.TOMADOR_PAPEL, 4, 'Tomador', 0, 'Remetente', 3, 'Destinatario', 2, 'Recebedor', 1, 'Expedidor') ENTIDADE,",
               "       E.ID_ENTIDADE, E.NOME, EE.EMAIL, EE.ID_ENTIDADE_EMAIL",
               "  FROM KALVO_FIS.CTE C, KALVO_VEN.ENTIDADE E, KALVO_VEN.ENTIDADE_EMAIL EE",
               " WHERE C.ID_CTE = :id_cte AND EE.ID_ENTIDADE = E.ID_ENTIDADE AND EE.TIPO_MAIL = 'FA'",
               "   AND E.ID_ENTIDADE = DECODE(C.TOMADOR_PAPEL, 0, C.REMETENTE_ID_ENTIDADE, 1, C.EXPEDIDOR_ID_ENTIDADE,",
               "                              2, C.RECEBEDOR_ID_ENTIDADE, 3, C.DESTINATARIO_ID_ENTIDADE, 4, C.TOMADOR_ID_ENTIDADE)",
               " ORDER BY EE.ID_ENTIDADE_EMAIL"});
}

} // namespace U_eDoc_TX2CTe_SQL
