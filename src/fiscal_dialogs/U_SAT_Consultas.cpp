/*
 * Builds the Oracle query texts behind a coupon's SAT settings and TX2 tags, returning each as a
 * list of SQL lines; it opens no connection and keeps no state. Two queries fetch settings, by
 * coupon or by point of sale. The other three fetch the coupon's header, items and receipts, with
 * column aliases that serve as tag names and select order that serves as tag order, ending at the
 * FIM column. Callers must bind the named parameter: :ID_CUPOM, :SEQUENCIAL_PDV or, for the tag
 * queries, :P_ID_CUPOM.
 */
#include "fiscal_dialogs/U_SAT_Consultas.h"

namespace U_SAT::consultas {

namespace {

// The customer's and rural property's addresses with their towns, joined to the coupon C.
const char* kEnderecos =
    "  LEFT JOIN KALVO_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE"
    "  LEFT JOIN KALVO_PDV.CEP CCL ON CCL.CEP = CL.CEP"
    "  LEFT JOIN KALVO_PDV.CIDADE MCL ON MCL.ID_CIDADE = CCL.ID_CIDADE"
    "  LEFT JOIN KALVO_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL"
    "  LEFT JOIN KALVO_PDV.CEP CPR ON CPR.CEP = PR.CEP"
    "  LEFT JOIN KALVO_PDV.CIDADE MPR ON MPR.ID_CIDADE = CPR.ID_CIDADE";

// From the rural property when the coupon has one, else from the customer.
QString daPropriedadeOuCliente(const QString& propriedade, const QString& cliente)
{
    // The choice rests on the coupon's property id, not on the column's content: a property with a
    // null address gives null and does not fall back to the customer.
    return QStringLiteral("CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN %2 ELSE %1 END").arg(propriedade, cliente);
}

QString valor(const QString& expr, int casas)
{
    // The expression goes in first and the digits second, so expr must have no %n marker left.
    // valor("I.QUANTIDADE", 4) gives KALVO_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4).
    return QStringLiteral("KALVO_PDV.FORMAT_VALOR_NFCE(%1, %2)").arg(expr).arg(casas);
}

// The approximate taxes when above 0, else the total taxes.
QString lei12741(const QString& t)
{
    return QStringLiteral("CASE WHEN NVL(%1.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN %2 ELSE %3 END")
        .arg(t, valor(t + QStringLiteral(".VALOR_APROXIMADO_TRIBUTOS"), 2), valor(t + QStringLiteral(".VALOR_TOTAL_TRIBUTOS"), 2));
}

// The codes arrive already quoted and separated by commas, ready to stand inside IN (...).
QString lista(const char* codigos) { return QString::fromLatin1(codigos); }

} // namespace

// The joins to PDV, PARAMETROS and PARAMETRO_EMPRESA are inner, so a coupon lacking one of them
// returns no row, even though no PE column is selected. Customer, property and towns are left
// joins and may be missing.
QStringList cupom()
{
    return {
        QStringLiteral("SELECT C.SEQUENCIAL_PDV, C.NUMERO_CUPOM, C.CHAVE_ACESSO, C.SITUACAO, C.CRIACAO_USER, C.TIPO_EMISSAO_NFCE,"),
        QStringLiteral("       PA.NFCE_IMPRESSORA, PA.SAT_DELIMITADOR, P.SAT_SERIE, P.SAT_PORTA, P.SAT_IP, P.CNPJ_SOFTWARE_HOUSE,"),
        QStringLiteral("       P.SAT_VERSAO, P.SAT_ID_MODELO_DOCUMENTO, P.SAT_SIGN_AC, PA.FORMA_IMPRESSAO,"),
        QStringLiteral("       CASE WHEN C.CPF = '00000000000' THEN 0 ELSE 1 END INFORMADO_CLIENTE,"),
        QStringLiteral("       TRIM(%1) CLI_END,").arg(daPropriedadeOuCliente(QStringLiteral("PR.ENDERECO"), QStringLiteral("CL.ENDERECO"))),
        QStringLiteral("       TRIM(%1) CLI_BAIRRO,").arg(daPropriedadeOuCliente(QStringLiteral("PR.BAIRRO"), QStringLiteral("CL.BAIRRO"))),
        QStringLiteral("       INITCAP(%1) CLI_MUNI,").arg(daPropriedadeOuCliente(QStringLiteral("MPR.NOME"), QStringLiteral("MCL.NOME"))),
        QStringLiteral("       %1 CLI_UF").arg(daPropriedadeOuCliente(QStringLiteral("MPR.UF"), QStringLiteral("MCL.UF"))),
        QStringLiteral("  FROM KALVO_PDV.CUPOM C"),
        QStringLiteral("  JOIN KALVO_PDV.PDV P ON P.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV"),
        QStringLiteral("  JOIN KALVO_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
        QStringLiteral("  JOIN KALVO_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
        QString::fromLatin1(kEnderecos),
        QStringLiteral(" WHERE C.ID_CUPOM = :ID_CUPOM")};
}

// Reads the settings without a coupon, so the company comes from the point of sale itself. The
// columns keep the names they have in cupom().
QStringList parametroPdv()
{
    return {QStringLiteral("SELECT P.SAT_PORTA, P.SAT_IP, P.SEQUENCIAL_PDV, PA.NFCE_IMPRESSORA, P.SAT_SERIE, PA.FORMA_IMPRESSAO"),
            QStringLiteral("  FROM KALVO_PDV.PDV P"),
            QStringLiteral("  JOIN KALVO_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral(" WHERE P.SEQUENCIAL_PDV = :SEQUENCIAL_PDV")};
}

// Gives one row for the coupon. The quoted aliases keep the tags' mixed case, which Oracle would
// otherwise fold to upper case. NULL and ' ' are not interchangeable: GerarTags is declared to
// skip nulls, while a blank still yields a line.
QStringList tagsSat()
{
    // A null environment counts as 0 and so takes the real CNPJ and state registration; 2 swaps
    // them for the fixed digits below.
    const QString amb2 = QStringLiteral("NVL(PA.IDENTIFICACAO_AMBIENTE_NFCE, 0) = 2");
    // Tests the property's CNPJ, not its id as the address does: a property without CNPJ leaves
    // the consumer's document to C.CPF while the address still comes from the property.
    const QString semPropriedade = QStringLiteral("PR.CNPJ IS NULL");
    // A missing customer or town passes the state test, since NVL turns the null into ' '. C.CPF
    // holds either document and its length decides the tag: 14 characters go to CNPJ_E02, while 11
    // go to CPF_E03 and leave CNPJ_E02 blank.
    const QString consumidorIdentificado =
        QStringLiteral("C.CPF <> '00000000000' AND NVL(MCL.UF, ' ') <> 'EX'");
    // The all-zero CPF nulls each address tag, even when a customer or property is linked. The
    // text ends in a comma, so another column must follow.
    auto endereco = [&](const QString& propriedade, const QString& cliente, const char* tag) {
        return QStringLiteral("       CASE WHEN C.CPF = '00000000000' THEN NULL ELSE %1 END \"%2\",")
            .arg(daPropriedadeOuCliente(propriedade, cliente), QLatin1String(tag));
    };
    // FIM must stay last, after every tag. LPAD also cuts: NUMERO_PDV 7 becomes '007', but 1234
    // would become '123', so the number must fit three digits.
    return {
        QStringLiteral("SELECT TRIM(P.SAT_VERSAO) \"versaoDadosEnt_A03\","),
        QStringLiteral("       CASE WHEN %1 THEN '22222222222222' ELSE P.CNPJ_SOFTWARE_HOUSE END \"CNPJ_B11\",").arg(amb2),
        QStringLiteral("       TRIM(P.SAT_SIGN_AC) \"signAC_B12\","),
        QStringLiteral("       LPAD(P.NUMERO_PDV, 3, '0') \"numeroCaixa_B14\","),
        QStringLiteral("       CASE WHEN %1 THEN '11111111111111' ELSE LPAD(KALVO_PDV.SO_NUMERO(E.CNPJ), 14, '0') END \"CNPJ_C02\",")
            .arg(amb2),
        QStringLiteral("       CASE WHEN %1 THEN '111111111111' ELSE NVL(KALVO_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL), ' ') END \"IE_C12\",")
            .arg(amb2),
        QStringLiteral("       ' ' \"IM_C13\", ' ' \"cRegTribISSQN_C15\", 'N' \"indRatISSQN_C16\","),
        QStringLiteral("       CASE WHEN %1 THEN CASE WHEN LENGTH(C.CPF) = 14 AND %2 THEN C.CPF ELSE ' ' END")
            .arg(semPropriedade, consumidorIdentificado),
        QStringLiteral("            WHEN C.CPF IS NULL THEN NULL ELSE KALVO_PDV.SO_NUMERO(PR.CNPJ) END \"CNPJ_E02\","),
        QStringLiteral("       CASE WHEN %1 AND LENGTH(C.CPF) < 14 AND %2 THEN C.CPF END \"CPF_E03\",")
            .arg(semPropriedade, consumidorIdentificado),
        QStringLiteral("       CL.NOME \"XNOME_E04\","),
        endereco(QStringLiteral("PR.ENDERECO"), QStringLiteral("CL.ENDERECO"), "xLgr_G02"),
        endereco(QStringLiteral("NVL(TRIM(PR.NUMERO), 'S/N')"), QStringLiteral("NVL(TRIM(CL.NUMERO), 'S/N')"), "nro_G03"),
        QStringLiteral("       NULL \"xCpl_G04\","),
        endereco(QStringLiteral("PR.BAIRRO"), QStringLiteral("CL.BAIRRO"), "xBairro_G05"),
        endereco(QStringLiteral("INITCAP(MPR.NOME)"), QStringLiteral("INITCAP(MCL.NOME)"), "xMun_G06"),
        endereco(QStringLiteral("MPR.UF"), QStringLiteral("MCL.UF"), "UF_G07"),
        QStringLiteral("       %1 \"vCFeLei12741_W22\",").arg(lei12741(QStringLiteral("C"))),
        QStringLiteral("       '#FIM TAGS#' FIM"),
        QStringLiteral("  FROM KALVO_PDV.CUPOM C"),
        QStringLiteral("  JOIN KALVO_PDV.PDV P ON P.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV"),
        QStringLiteral("  JOIN KALVO_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
        QStringLiteral("  JOIN KALVO_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
        QString::fromLatin1(kEnderecos),
        QStringLiteral(" WHERE C.ID_CUPOM = :P_ID_CUPOM")};
}

// Gives one row per item in SEQUENCIAL_INS order. nItem_H02 counts the coupon's items up to the
// current one, so sequences 2, 5, 9 are numbered 1, 2, 3 despite the gaps; this needs
// SEQUENCIAL_INS to be unique within the coupon.
QStringList tagsSatItem()
{
    // Pads the code so that it matches the three-digit lists below: '20' is compared as '020'.
    const QString cst = QStringLiteral("LPAD(I.CODIGO_SITUACAO_TRIBUTARIA, 3, '0')");
    // This list is exactly cstN07 plus csosn, which share no code. A new code belongs here and in
    // one of those two, or the origin and the situation tags fall out of step.
    const QString origem = lista("'000','010','020','030','040','041','050','051','060','070','090','100','101','102',"
                                 "'110','120','130','140','141','150','151','160','170','190','200','201','202','210',"
                                 "'220','230','240','241','250','251','260','270','290','500','900'");
    const QString cstN07 = lista("'000','010','020','030','040','041','050','051','060','070','090','100','110','120',"
                                 "'130','140','141','150','151','160','170','190','200','210','220','230','240','241',"
                                 "'250','251','260','270','290'");
    // Codes that carry an ICMS rate: those ending in 00, 10, 20, 51, 70 or 90 with first digit 0
    // to 2, plus '900' from csosn. For the rest pICMS_N08 is null.
    const QString aliquota = lista("'000','010','020','051','070','090','100','110','120','151','170','190','200','210',"
                                   "'220','251','270','290','900'");
    const QString csosn = lista("'101','102','201','202','500','900'");
    // PIS and COFINS codes that get neither base nor percentage rate. A null code gets neither
    // too, because NOT IN is then not true.
    const QString semBase = lista("'03','04','06','07','08','09'");
    // SUBSTR counts from 1, so this drops the first digit: '141' gives '41'.
    auto ultimos2 = [&] { return QStringLiteral("SUBSTR(%1, 2, 2)").arg(cst); };
    // Adds two item columns into one tag, a null counting as 0: null and 1.50 give 1.50. When both
    // are null or 0 the result is NULL, not a formatted zero.
    auto somaOuNulo = [&](const char* a, const char* b, const char* tag) {
        return QStringLiteral("       CASE WHEN NVL(I.%1, 0) = 0 AND NVL(I.%2, 0) = 0 THEN NULL ELSE %3 END \"%4\",")
            .arg(QLatin1String(a), QLatin1String(b),
                 valor(QStringLiteral("NVL(I.%1, 0) + NVL(I.%2, 0)").arg(QLatin1String(a), QLatin1String(b)), 2),
                 QLatin1String(tag));
    };
    // imposto completes the column names CST_, BASE_ and ALIQUOTA_. The code's tag is the last
    // parameter but the first column returned. The rate is divided by 100 and given four decimals,
    // so 1.65 is formatted from 0.0165; the ICMS rate is not divided.
    auto contribuicao = [&](const char* imposto, const char* q08, const char* q09, const char* q07) {
        const QString c = QStringLiteral("I.CST_%1").arg(QLatin1String(imposto));
        return QStringList{
            QStringLiteral("       %1 \"%2\",").arg(c, QLatin1String(q07)),
            QStringLiteral("       CASE WHEN %1 NOT IN (%2) THEN %3 END \"%4\",")
                .arg(c, semBase, valor(QStringLiteral("I.BASE_%1").arg(QLatin1String(imposto)), 2), QLatin1String(q08)),
            QStringLiteral("       CASE WHEN %1 NOT IN (%2) THEN %3 END \"%4\",")
                .arg(c, semBase, valor(QStringLiteral("I.ALIQUOTA_%1 / 100").arg(QLatin1String(imposto)), 4), QLatin1String(q09))};
    };
    // NCM loses its dots and is padded to eight digits, so '101.21.00' becomes '01012100', except
    // '99', which stays as it is. Origin 9 is written as '0'.
    QStringList s{
        QStringLiteral("SELECT (SELECT COUNT(*) FROM KALVO_PDV.CUPOM_ITEM X"),
        QStringLiteral("         WHERE X.ID_CUPOM = I.ID_CUPOM AND X.SEQUENCIAL_INS <= I.SEQUENCIAL_INS) \"nItem_H02\","),
        QStringLiteral("       I.CODIGO_PRODUTO \"cProd_I02\", NULL \"cEAN_I03\", I.DESCRICAO \"xProd_I04\","),
        QStringLiteral("       CASE WHEN I.NCM = '99' THEN I.NCM ELSE LPAD(TRIM(REPLACE(I.NCM, '.', '')), 8, '0') END \"NCM_I05\","),
        QStringLiteral("       LPAD(TRIM(REPLACE(I.CEST, '.', '')), 7, '0') \"CEST_I05C\","),
        QStringLiteral("       I.CODIGO_NATUREZA_OPERACAO \"CFOP_I06\", I.UNIDADE \"uCom_I07\","),
        QStringLiteral("       %1 \"qCom_I08\", %2 \"vUnCom_I09\",").arg(valor(QStringLiteral("I.QUANTIDADE"), 4),
                                                                    valor(QStringLiteral("I.VALOR_UNITARIO"), 2)),
        QStringLiteral("       'A' \"indRegra_I11\","),
        somaOuNulo("VALOR_DESCONTO", "VALOR_DESCONTO_VENDA", "vDesc_I12"),
        somaOuNulo("VALOR_ACRESCIMO", "VALOR_ACRESCIMO_VENDA", "vOutro_I13"),
        QStringLiteral("       %1 \"VITEM12741_M02\",").arg(lei12741(QStringLiteral("I"))),
        QStringLiteral("       CASE WHEN %1 IN (%2) THEN CASE WHEN I.ORIGEM = 9 THEN '0' ELSE TO_CHAR(I.ORIGEM) END END \"Orig_N06\",")
            .arg(cst, origem),
        QStringLiteral("       CASE WHEN %1 IN (%2) THEN %3 END \"CST_N07\",").arg(cst, cstN07, ultimos2()),
        QStringLiteral("       CASE WHEN %1 IN (%2) THEN %3 END \"pICMS_N08\",").arg(cst, aliquota, valor(QStringLiteral("I.ALIQUOTA_ICMS"), 2)),
        QStringLiteral("       CASE WHEN %1 IN (%2) THEN %3 END \"CSOSN_N10\",").arg(cst, csosn, ultimos2())};
    // Appending order is tag order: the PIS group must follow the ICMS columns and precede COFINS.
    s << contribuicao("PIS", "vBC_Q08", "pPIS_Q09", "CST_Q07");
    // Code '03' is in semBase, so its base and rate above are null and these two columns are
    // filled instead; for other codes they are the null ones.
    s << QStringLiteral("       CASE WHEN I.CST_PIS = '03' THEN TO_CHAR(I.QUANTIDADE) END \"qBCProd_Q11\",")
      << QStringLiteral("       CASE WHEN I.CST_PIS = '03' THEN %1 END \"vAliqProd_Q12\",").arg(valor(QStringLiteral("I.VALOR_PIS"), 2));
    s << contribuicao("COFINS", "vBC_S08", "pCOFINS_S09", "CST_S07");
    s << QStringLiteral("       CASE WHEN I.CST_COFINS = '03' THEN %1 END \"qBCProd_S11\",").arg(valor(QStringLiteral("I.QUANTIDADE"), 2))
      << QStringLiteral("       CASE WHEN I.CST_COFINS = '03' THEN %1 END \"vAliqProd_S12\",").arg(valor(QStringLiteral("I.VALOR_COFINS"), 2))
      << QStringLiteral("       NULL \"vDeducISSQN_U02\", NULL \"vAliq_U04\", NULL \"cMunFG_U06\", NULL \"cListServ_U07\",")
      << QStringLiteral("       NULL \"cServTribMun_U08\", NULL \"cNatOp_U09\", NULL \"indIncFisc_U10\", NULL \"infAdProd_V01\",")
      << QStringLiteral("       '#FIM TAGS#' FIM")
      << QStringLiteral("  FROM KALVO_PDV.CUPOM_ITEM I")
      << QStringLiteral(" WHERE I.ID_CUPOM = :P_ID_CUPOM")
      << QStringLiteral(" ORDER BY I.SEQUENCIAL_INS");
    return s;
}

// Joins three selects of the coupon's receipts, split by origin and payment code so that no
// receipt meets two of the conditions. ORDEM and SEQUENCIAL stand after FIM, where they can sort
// the rows without becoming tags.
QStringList tagsRecebCupom()
{
    // Building the three selects from one template keeps their columns equal in number and order,
    // as UNION ALL requires.
    auto conjunto = [](int ordem, const QString& valorRecebido, const QString& condicao) {
        return QStringList{
            QStringLiteral("SELECT FP.CODIGO_FORMA_PGTO_SEFAZ \"cMP_WA03\", %1 \"vMP_WA04\", NULL \"cAdmC_WA05\",")
                .arg(valor(valorRecebido, 2)),
            QStringLiteral("       '#FIM TAGS#' FIM, %1 ORDEM, R.SEQUENCIAL").arg(ordem),
            QStringLiteral("  FROM KALVO_PDV.CUPOM_RECEBIMENTO R"),
            QStringLiteral("  JOIN KALVO_PDV.FORMA_PAGAMENTO FP ON FP.CODIGO_FORMA_PAGAMENTO = R.CODIGO_FORMA_PAGAMENTO"),
            QStringLiteral("  JOIN KALVO_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM"),
            QStringLiteral(" WHERE R.ID_CUPOM = :P_ID_CUPOM"),
            QStringLiteral("   AND %1").arg(condicao)};
    };
    // The %1 left here is the operation type, filled in twice below; both must be filled before
    // the text enters the larger condition.
    const QString cartao = QStringLiteral(
        "EXISTS (SELECT 1 FROM KALVO_PDV.CUPOM_RECEBIMENTO_CARTAO K WHERE K.ID_CUPOM = R.ID_CUPOM "
        "AND K.SEQUENCIAL_RECEBIMENTO = R.SEQUENCIAL AND K.TIPO_OPERACAO = '%1')");
    QStringList s;
    // Receipts of origin 'T' need a 'CRT' card record and drop out once a 'CNC' record exists for
    // the same receipt. A null payment code becomes ' ' and so counts as different from '01'.
    s << conjunto(1, QStringLiteral("R.VALOR"),
                  QStringLiteral("R.ORIGEM = 'T' AND %1 AND NOT %2 AND NVL(FP.CODIGO_FORMA_PGTO_SEFAZ, ' ') <> '01'")
                      .arg(cartao.arg(QLatin1String("CRT")), cartao.arg(QLatin1String("CNC"))));
    // Stands without surrounding blanks, so the caller must join the lines with a separator;
    // otherwise ALL would run into the next SELECT.
    s << QStringLiteral("UNION ALL");
    s << conjunto(2, QStringLiteral("R.VALOR"),
                  QStringLiteral("NVL(R.ORIGEM, 'M') = 'M' AND NVL(FP.CODIGO_FORMA_PGTO_SEFAZ, ' ') <> '01'"));
    s << QStringLiteral("UNION ALL");
    // For code '01' the change is added back to the receipt's value: 47.30 with 2.70 change gives
    // 50.00. A null change counts as 0, as the sum would otherwise be null.
    s << conjunto(3, QStringLiteral("R.VALOR + NVL(C.VALOR_TROCO, 0)"),
                  QStringLiteral("NVL(R.ORIGEM, 'M') = 'M' AND FP.CODIGO_FORMA_PGTO_SEFAZ = '01'"));
    // Sorts by position: 5 is ORDEM and 6 is SEQUENCIAL. Adding or removing a column before them
    // in conjunto shifts these numbers.
    s << QStringLiteral(" ORDER BY 5, 6");
    return s;
}

} // namespace U_SAT::consultas
