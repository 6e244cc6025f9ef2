/*
 * Builds the text of a service invoice line by line, in one of two layouts chosen by the city of
 * the issuing company, and stores it on the invoice. gerarNFSe drives the work: it computes the
 * print data from the receivable titles first, because the header query takes it as a parameter,
 * then runs the header query of the chosen layout, whose quoted aliases become the field names.
 * The generic text ends with its closing marker, while the Birigui one closes the header and goes
 * on with instalments, services and e-mail. The SQL pieces share the alias IT and the parameter
 * :id_nota_fiscal, so renaming either touches several functions. Printer, e-mail and storage rules
 * are borrowed from the NF-e builder.
 */
#include "fiscal_documents/service/U_eDoc_TX2NFSe.h"

#include "fiscal_documents/service/U_TX2.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_eDoc_TX2NFSe {

using plat::db::Query;

namespace {

// Gives the SQL that writes a number as text with two decimals: FM drops the padding, the 0 before
// the point keeps the leading zero, and the literal point does not follow the session's decimal
// character. So 0.5 gives "0.50" and 1234.5 gives "1234.50"; a null stays null.
QString f2(const char* e) { return QStringLiteral("TO_CHAR(%1, 'FM999999999999990.00')").arg(QLatin1String(e)); }
// The same with four decimals, used here for quantities: 1.5 gives "1.5000".
QString f4(const char* e) { return QStringLiteral("TO_CHAR(%1, 'FM999999999990.0000')").arg(QLatin1String(e)); }

// The service items' sums of one invoice (alias IT): PIS and COFINS by their base and rate, CSLL,
// IRRF and INSS on the item total, each item rounded to cents; the quantities; the greatest
// description, unit value, ISS rate and nature of operation.
QStringList somaItens()
{
    // Rounding comes before the sum, so the total equals the sum of the items' cents. Two items of
    // base 10.05 at 0.65 % give 0.07 each and 0.14 together, where rounding the sum would give
    // 0.13. NVL turns a missing base or rate into a zero tax instead of a null one. An invoice
    // without service items produces no group, and so no row.
    return {QStringLiteral("       (SELECT I.ID_NOTA_FISCAL,"),
            QStringLiteral("               SUM(ROUND(NVL(I.BASE_CALCULO_PIS, 0) * NVL(I.ALIQUOTA_PIS, 0) / 100, 2)) VPIS,"),
            QStringLiteral("               SUM(ROUND(NVL(I.BASE_CALCULO_COFINS, 0) * NVL(I.ALIQUOTA_COFINS, 0) / 100, 2)) VCOFINS,"),
            QStringLiteral("               SUM(ROUND(NVL(I.TOTAL_ITEM, 0) * NVL(S.CSLL, 0) / 100, 2)) VCSLL,"),
            QStringLiteral("               SUM(ROUND(NVL(I.TOTAL_ITEM, 0) * NVL(S.IRRF, 0) / 100, 2)) VIRRF,"),
            QStringLiteral("               SUM(ROUND(NVL(I.TOTAL_ITEM, 0) * NVL(S.INSS, 0) / 100, 2)) VINSS,"),
            QStringLiteral("               SUM(I.QUANTIDADE) QUANTIDADE, MAX(I.DESCRICAO) DESCRICAO, MAX(I.VALOR_UNITARIO) VALOR_UNITARIO,"),
            QStringLiteral("               MAX(S.ALIQUOTA_ISSQN_NFE) ALIQUOTA_ISS, MAX(S.CODIGO_NATUREZA_OPERACAO) NATUREZA"),
            QStringLiteral("          FROM KALVO_NFE.ITEM_NOTA I, KALVO_MAT.ITEM_NOTA_SERVICO S"),
            QStringLiteral("         WHERE S.ID_ITEM_NOTA = I.ID_ITEM_NOTA AND I.ID_NOTA_FISCAL = :id_nota_fiscal"),
            QStringLiteral("         GROUP BY I.ID_NOTA_FISCAL) IT")};
}

// The joins both headers make: the invoice, its outgoing invoice, the company with its city
// through the CEP, the recipient entity and, outer, the company's NF-e parameters.
QStringList juncoes(bool birigui)
{
    // The list ends in a comma because the sums' subquery follows as the last table of the FROM.
    // The (+) joins keep the invoice when the postal code, city, recipient or parameters are
    // missing, with nulls in those columns; the outgoing invoice, the company and the item sums
    // must exist, or the header has no row.
    QStringList s{QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_FIS.EMPRESA E, KALVO_FIN.CEP CP,"),
                  QStringLiteral("       KALVO_FIN.CIDADE CI, KALVO_VEN.ENTIDADE EN, KALVO_NFE.PARAMETROS P,")};
    s << somaItens();
    // The invoice parameter appears here and again inside the subquery, under one name that the
    // caller fills once. The last condition ties each header to its own layout; NVL is needed in
    // the negative form because a null city compared with <> is unknown and would drop the
    // invoice.
    s << QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal")
      << QStringLiteral("   AND IT.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL")
      << QStringLiteral("   AND NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA")
      << QStringLiteral("   AND E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA")
      << QStringLiteral("   AND CP.CEP (+) = E.CEP")
      << QStringLiteral("   AND CI.CODIGO_CIDADE (+) = CP.CODIGO_CIDADE")
      << QStringLiteral("   AND EN.ID_ENTIDADE (+) = NF.ID_ENTIDADE_DEST")
      << QStringLiteral("   AND P.CODIGO_EMPRESA (+) = E.CODIGO_EMPRESA")
      << (birigui ? QStringLiteral("   AND UPPER(E.CIDADE) = 'BIRIGUI'") : QStringLiteral("   AND UPPER(NVL(E.CIDADE, ' ')) <> 'BIRIGUI'"));
    return s;
}

// A parameter row whose environment is 2 or null, or a company with no parameter row at all (the
// join is outer), gets the fixed number; any other environment gets the company's own municipal
// registration.
const QString kInscricaoPrestador =
    QStringLiteral("DECODE(NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2), 2, '555555', E.INSCRICAO_MUNICIPAL)");

QStringList sqlTagsNFSe()
{
    // The aliases are quoted to keep the layout's mixed case, since the database would return them
    // in capitals otherwise. The invoice's remarks have no field of their own here: they are
    // joined to the print data after "|Observacao=". The row key stands last.
    QStringList s{
        QStringLiteral("SELECT /*PRG# 6801*/ TO_CHAR(NF.NOTA_FISCAL) \"NumeroRps\", NF.SERIE \"SerieRps\","),
        QStringLiteral("       TO_CHAR(NF.DATA_EMISSAO, 'YYYY-MM-DD') \"DataEmissao\", '6' \"TipoTributacao\","),
        QStringLiteral("       TO_CHAR(CI.CODIGO_CIDADE) \"CodigoCidadePrestacao\", NF.NOME_DEST \"RazaoSocialTomador\","),
        QStringLiteral("       NF.LOGRADOURO_DEST \"EnderecoTomador\", NF.NUMERO_DEST \"NumeroTomador\","),
        QStringLiteral("       NF.MUNICIPIO_DEST \"DescricaoCidadeTomador\", TO_CHAR(NF.CODIGO_MUNICIPIO_DEST) \"CodigoCidadeTomador\","),
        QStringLiteral("       NF.UF_DEST \"UfTomador\", NF.PAIS_DEST \"PaisTomador\", NF.TELEFONE_DEST \"TelefoneTomador\","),
        QStringLiteral("       NF.CEP_DEST \"CepTomador\", NF.BAIRRO_DEST \"BairroTomador\", NF.CNPJ_CPF_DEST \"CpfCnpjTomador\","),
        QStringLiteral("       NF.INSCRICAO_ESTADUAL_DEST \"InscricaoEstadualTomador\","),
        QStringLiteral("       ") + kInscricaoPrestador + QStringLiteral(" \"InscricaoMunicipalPrestador\","),
        QStringLiteral("       E.RAZAO_SOCIAL \"razaoSocialPrestador\", NS.CODIGO_ATIVIDADE_SERVICO \"CodigoTributacaoMunicipio\","),
        QStringLiteral("       EN.INSCRICAO_MUNICIPAL \"InscricaoMunicipalTomador\","),
        QStringLiteral("       ") + f2("IT.VPIS") + QStringLiteral(" \"ValorPis\", ") + f2("IT.VCOFINS") + QStringLiteral(" \"ValorCofins\","),
        QStringLiteral("       ") + f2("IT.VCSLL") + QStringLiteral(" \"ValorCsll\", ") + f2("IT.VIRRF") + QStringLiteral(" \"ValorIr\","),
        QStringLiteral("       ") + f2("IT.VINSS") + QStringLiteral(" \"ValorInss\", ") + f4("IT.QUANTIDADE") + QStringLiteral(" \"QuantidadeServicos\","),
        QStringLiteral("       IT.DESCRICAO \"DiscriminacaoServico\", ") + f2("IT.VALOR_UNITARIO") + QStringLiteral(" \"ValorUnitarioServico\","),
        QStringLiteral("       ") + f2("IT.ALIQUOTA_ISS") + QStringLiteral(" \"AliquotaISS\", '2' \"IssRetido\", TO_CHAR(NF.ID_NOTA_FISCAL) \"idIntegracao\","),
        QStringLiteral("       :dados_impressao || '|Observacao=' || NS.OBSERVACOES_CORPO \"dadosimpressao\","),
        QStringLiteral("       NF.ID_NOTA_FISCAL")};
    return s + juncoes(false);
}

QStringList sqlTagsNFSeBirigui()
{
    // In this layout the remarks have their own field, so the print data goes out alone. Some
    // invoice columns fill two fields: the recipient's name is also the trade name, and the
    // telephone is also the fax. The nature of operation comes from the item sums, where the
    // greatest code of the items is taken.
    QStringList s{
        QStringLiteral("SELECT /*PRG# 6802*/ TO_CHAR(NF.NOTA_FISCAL) \"Numerort\", NF.SERIE \"codigoseriert\","),
        QStringLiteral("       TO_CHAR(NF.DATA_EMISSAO, 'YYYY-MM-DD') \"DataEmissaoRT\", '0' \"NumeroNfd\", NF.SERIE \"CodSerieDocumento\","),
        QStringLiteral("       IT.NATUREZA \"CodNaturezaOperacao\", TO_CHAR(CI.CODIGO_CIDADE) \"CodigoCidade\","),
        QStringLiteral("       ") + kInscricaoPrestador + QStringLiteral(" \"InscricaoMunicipalEmissor\","),
        QStringLiteral("       TO_CHAR(NF.DATA_EMISSAO, 'YYYY-MM-DD') \"DataEmissao\", NF.NOME_DEST \"RazaoTomador\","),
        QStringLiteral("       NF.NOME_DEST \"NomeFantasiaTomador\", NF.LOGRADOURO_DEST \"EnderecoTomador\","),
        QStringLiteral("       NF.NUMERO_DEST \"NumeroEnderecoTomador\", NF.MUNICIPIO_DEST \"CidadeTomador\", NF.UF_DEST \"EstadoTomador\","),
        QStringLiteral("       NF.PAIS_DEST \"PaisTomador\", NF.TELEFONE_DEST \"FoneTomador\", NF.TELEFONE_DEST \"FaxTomador\","),
        QStringLiteral("       NF.CEP_DEST \"CepTomador\", NF.BAIRRO_DEST \"BairroTomador\", E.EMAIL_FINANCEIRO \"EmailTomador\","),
        QStringLiteral("       NF.TIPO_DEST \"tppessoa\", NF.CNPJ_CPF_DEST \"CpfCnpjTomador\", NF.INSCRICAO_ESTADUAL_DEST \"InscricaoEstadualTomador\","),
        QStringLiteral("       EN.INSCRICAO_MUNICIPAL \"InscricaoMunicipalTomador\", NS.OBSERVACOES_CORPO \"Observacao\","),
        QStringLiteral("       ") + f2("IT.VPIS") + QStringLiteral(" \"Pis\", ") + f2("IT.VCOFINS") + QStringLiteral(" \"Cofins\", ")
            + f2("IT.VCSLL") + QStringLiteral(" \"Csll\","),
        QStringLiteral("       ") + f2("IT.VIRRF") + QStringLiteral(" \"Irrf\", ") + f2("IT.VINSS") + QStringLiteral(" \"Inss\","),
        QStringLiteral("       '0' \"TotalDeducoesConstrucao\", 'True' \"TributadoNoMunicipio\", :DADOS_IMPRESSAO \"DADOSIMPRESSAO\","),
        QStringLiteral("       TO_CHAR(NF.ID_NOTA_FISCAL) \"idIntegracao\", NF.ID_NOTA_FISCAL")};
    return s + juncoes(true);
}

// The titles of the invoice's outgoing invoice (by due date).
QStringList sqlTitulos(const QStringList& colunas)
{
    // The columns are joined into a single list element, so the SELECT is element 0 and the first
    // FROM line is element 1, a position dadosImpressaoNFSe relies on. The text stops inside the
    // WHERE so that callers can append further AND conditions, a GROUP BY or the ORDER BY; no
    // order is set here.
    return QStringList{QStringLiteral("SELECT /*PRG# 6803*/ ") + colunas.join(QStringLiteral(", "))}
           + QStringList{QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS,"),
                         QStringLiteral("       KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, KALVO_FIN.TITULO_RECEBER T"),
                         QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal"),
                         QStringLiteral("   AND NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA"),
                         QStringLiteral("   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA"),
                         QStringLiteral("   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER")};
}

} // namespace

// Spaces around the name and letter case do not count: " Birigui " matches. An empty city does
// not, and leads to the generic layout.
bool layoutBirigui(const QString& cidade) { return cidade.trimmed().toUpper() == u"BIRIGUI"; }

TTX2NFSe::TTX2NFSe(U_eDoc_TX2NFe::TContextoTX2NFe contexto) : ctx_(std::move(contexto)) {}

QString TTX2NFSe::cidadeEmpresaNota(double id_nota)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT E.CIDADE FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_FIS.EMPRESA E"),
                  QStringLiteral(" WHERE E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA AND NF.ID_NOTA_FISCAL = :id_nota_fiscal")});
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota);
    q.open();
    // No row and a null city are not told apart by the caller: both lead to the generic layout.
    return q.isEmpty() ? QString() : q.field(0).asString();
}

QString TTX2NFSe::dadosImpressaoNFSe(double id_nota)
{
    Query q;
    q.setObjectName(QStringLiteral("Q_DadosImpressaoNFSe"));
    // One text sums up all the titles. A single title of 100.50 gives that total and its due date
    // as DD/MM/YYYY; two titles of 100.50 and 200.00 give 300.50 and the word "Parcelado" in place
    // of the date. The title number is the greatest one, and the billing address falls back to the
    // customer's main address.
    QStringList sql = sqlTitulos(
        {QStringLiteral("'NumeroFatura=' || MAX(T.NUMERO_TITULO) || '|ValorTotalLiquido=' || ") + f2("SUM(T.VALOR)")
         + QStringLiteral("\n       || '|DataVencimentoFatura=' || DECODE(COUNT(*), 1, TO_CHAR(MAX(T.DATA_VENCIMENTO), 'DD/MM/YYYY'), 'Parcelado')"
                          "\n       || '|PrestacaoServ=xxxxx' || '|ValorExtenso=' || TRIM(KALVO.EXTENSO(SUM(T.VALOR)))"
                          "\n       || '|EndCobranca=' || NVL(C.ENDERECO_COBRANCA, C.ENDERECO) DADOSIMPRESSAO")});
    // Puts the customer table into the FROM by replacing element 1 of the list; the second FROM
    // line, with the titles, stays as it was. The customer is joined outer, so an invoice without
    // one still gets its print data, with the address left blank.
    sql[1] = QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_FIN.CLIENTE C,");
    // The GROUP BY also decides the empty case: without it the aggregates would return one row of
    // nulls for an invoice without titles, while with it there is no row and the result is an
    // empty text.
    sql << QStringLiteral("   AND C.CODIGO_CLIENTE (+) = NS.CODIGO_CLIENTE")
        << QStringLiteral(" GROUP BY NF.ID_NOTA_FISCAL, C.ENDERECO_COBRANCA, C.ENDERECO");
    q.sql.assign(sql);
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota);
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

void TTX2NFSe::adicionarImpressoraTX2(QStringList& nfe) const
{
    // A temporary NF-e builder over a copy of the same context answers the question, so the
    // printer rule is kept in one place for both documents.
    const QString impressora = U_eDoc_TX2NFe::TTX2NFe(ctx_).impressoraDocumento();
    if (!impressora.isEmpty()) nfe << QStringLiteral("IMPRESSORA=") + impressora;
}

void TTX2NFSe::adicionarEmailNFSe(QStringList& nfe, double id_nota)
{
    // The shared routine gives back an empty list when neither party has an address, and then
    // nothing is appended. Only the separator, subject and body differ from the NF-e.
    nfe << U_eDoc_TX2NFe::TTX2NFe::linhasEmailNota(
        id_nota, u';', QStringLiteral("NOTA FISCAL DE SERVICO ELETRONICA : "),
        QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica "));
}

void TTX2NFSe::gerarNFSe(TNFe& rNFe)
{
    const double id = rNFe.id_nota;
    QStringList nfe{QStringLiteral("INCLUIRRPS")};
    // Both look-ups run before the header: the city picks the query, and the print data is one of
    // that query's parameters.
    const QString dados = dadosImpressaoNFSe(id);
    const bool birigui = layoutBirigui(cidadeEmpresaNota(id));
    Query tags;
    tags.setObjectName(birigui ? QStringLiteral("Q_TagsNFSeBirigui") : QStringLiteral("Q_TagsNFSe"));
    tags.sql.assign(birigui ? sqlTagsNFSeBirigui() : sqlTagsNFSe());
    tags.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id);
    // The two queries spell the print-data parameter differently and treat its absence
    // differently. Here the field stands alone and becomes null without titles.
    if (birigui) {
        if (dados.isEmpty()) tags.param(QStringLiteral("DADOS_IMPRESSAO")).clear();
        else tags.param(QStringLiteral("DADOS_IMPRESSAO")).setAsString(dados);
    } else {
        // Here the value is the start of a longer text, so a single blank takes its place and the
        // field then begins " |Observacao=".
        tags.param(QStringLiteral("dados_impressao")).setAsString(dados.isEmpty() ? QStringLiteral(" ") : dados);
    }
    tags.open();
    // Without a header row no fields are written, but the markers and the following lines are
    // still added and the text is still stored.
    if (!tags.isEmpty()) U_TX2::adicionarTagsTX2(nfe, tags);
    adicionarImpressoraTX2(nfe);
    // The closing marker falls in a different place in each layout: the generic e-mail lines
    // belong before it, while the Birigui ones come last, after the blocks that follow the marker.
    if (!birigui) {
        adicionarEmailNFSe(nfe, id);
        nfe << QStringLiteral("SALVARRPS");
    } else {
        nfe << QStringLiteral("SALVARRPS");
        Query faturas;
        faturas.setObjectName(QStringLiteral("Q_FaturaNFSe"));
        QStringList sql = sqlTitulos({QStringLiteral("T.NUMERO_TITULO \"NumFatura\""),
                                      QStringLiteral("TO_CHAR(T.DATA_VENCIMENTO, 'YYYY-MM-DD') \"VencimentoFatura\""),
                                      f2("T.VALOR") + QStringLiteral(" \"ValorFatura\""),
                                      QStringLiteral("T.SEQUENCIAL_TITULO_RECEBER")});
        // The title's sequence breaks ties, so instalments due on the same day come out in the
        // same order each time.
        sql << QStringLiteral(" ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_RECEBER");
        faturas.sql.assign(sql);
        faturas.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id);
        faturas.open();
        // A single title gets no block, because its number, value and due date are already in the
        // print data. Three titles give three blocks, matching the "Parcelado" written there.
        if (faturas.recordCount() > 1)
            for (faturas.first(); !faturas.eof(); faturas.next()) {
                nfe << QStringLiteral("INCLUIRFATURA");
                U_TX2::adicionarTagsTX2(nfe, faturas);
                nfe << QStringLiteral("SALVARFATURA");
            }
        Query itens;
        itens.setObjectName(QStringLiteral("Q_ItensNFSeBirigui"));
        // The option removes the withheld-tax column from the query itself, so the field is absent
        // from the text rather than empty. The comma after "Aliquota" must stay in both forms,
        // since the row key follows.
        itens.sql.assign({QStringLiteral("SELECT /*PRG# 6804*/ ") + f4("I.QUANTIDADE") + QStringLiteral(" \"Quantidade\", I.DESCRICAO \"Descricao\","),
                          QStringLiteral("       NS.CODIGO_ATIVIDADE_SERVICO \"Codatividade\", ") + f2("I.VALOR_UNITARIO")
                              + QStringLiteral(" \"ValorUnitario\","),
                          QStringLiteral("       ") + f2("S.ALIQUOTA_ISSQN_NFE") + QStringLiteral(" \"Aliquota\",")
                              + (ctx_.opcoes.servicoNFSeSemImpostoRetido ? QString() : QStringLiteral(" 'False' \"ImpostoRetido\",")),
                          QStringLiteral("       S.SEQUENCIAL_ITEM_NOTA_SERVICO"),
                          QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.ITEM_NOTA I,"),
                          QStringLiteral("       KALVO_MAT.ITEM_NOTA_SERVICO S"),
                          QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal"),
                          QStringLiteral("   AND NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA"),
                          QStringLiteral("   AND I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
                          QStringLiteral("   AND S.ID_ITEM_NOTA = I.ID_ITEM_NOTA"),
                          QStringLiteral(" ORDER BY S.SEQUENCIAL_ITEM_NOTA_SERVICO")});
        itens.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id);
        itens.open();
        // One block for each service item, in the order of the item sequence; an empty result adds
        // none.
        for (itens.first(); !itens.eof(); itens.next()) {
            nfe << QStringLiteral("INCLUIRSERVICO");
            U_TX2::adicionarTagsTX2(nfe, itens);
            nfe << QStringLiteral("SALVARSERVICO");
        }
        adicionarEmailNFSe(nfe, id);
    }
    // The lines must be handed over before the call, because the storage routine reads both the
    // text and the invoice id from this object.
    rNFe.NFe = nfe;
    U_eDoc_TX2NFe::TTX2NFe::gravarTX2NFe(rNFe);
}

} // namespace U_eDoc_TX2NFSe
