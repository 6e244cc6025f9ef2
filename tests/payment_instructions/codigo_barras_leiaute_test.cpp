// The bar-code layouts of the demo banks cutting slips into an instruction row, the layout grid
// with its bound values and write-back, the banks' default types, and the supplier-bank, FGTS
// and INSS payment-code look-ups on the row.
#include <gtest/gtest.h>

#include "payment_instructions/U_Titulo_Pagar_Detalhe_Consultas.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Leiaute.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "tests/support/CompanyDatabase.h"
#include "tests/support/Dialogs.h"
#include "tests/support/Printers.h"
#include "platform/core/Utf8.h"

namespace {

using namespace U_Titulo_Pagar_Detalhe_Leiaute;
namespace consultas = U_Titulo_Pagar_Detalhe_Consultas;
using plat::Variant;
using plat::db::Field;
using plat::db::Query;
using plat::ui::MsgType;

using plat::u;

// Both constants stand for the same slip: the typed line has 47 digits, the bar code 44. The code
// reads 237, 9, check digit 4, factor 1688, value 0000300000, then the 25 digits of the free
// field. The line carries that free field in three blocks, each followed by a check digit, and
// puts factor and value at the end.
const char* const kLinhaBradesco = "23790412019000000730301007731001416880000300000";
const char* const kCodigoBradesco = "23794168800003000000412090000007300100773100";

// The demo database and one instruction row of it, edited in memory only (cached updates).
class LeiauteTest : public kalvotest::DialogTest {
protected:
    LeiauteTest()
    {
        // The database has to be in place before the first query is opened.
        db.adopt(kalvotest::companyDatabase(true));
        linha.sql.assign({QStringLiteral("SELECT M.*, P.CODIGO CODIGO_PARAMETRO_PAG_INSS,"),
                          QStringLiteral("       SUBSTR(P.DESCRICAO, 1, 250) DESCRICAO_PARAMETRO_PAG_INSS, B.NOME BANCO_CREDITO"),
                          QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M"),
                          QStringLiteral("  LEFT JOIN KALVO_RH.PARAMETRO_PAGAMENTO_INSS P ON P.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS"),
                          QStringLiteral("  LEFT JOIN KALVO_FIN.BANCO B ON B.CODIGO_BANCO = M.CODIGO_BANCO_FORNECEDOR"),
                          QStringLiteral(" WHERE M.ID_TITULO_PAGAR_MODALIDADE = 1753")});
        // With cached updates, changes to the row stay in the dataset. The tests can set its
        // fields freely without touching the stored instruction.
        linha.cachedUpdates = true;
        linha.open();
        // The row is left in edit state because the tests assign to its fields straight away.
        linha.edit();
        grade.cachedUpdates = true;
    }
    // Chooses the layout: the cut and the grid both take the type from this column of the row.
    void tipo(double id) { linha.field(QStringLiteral("ID_TIPO_CODBAR")).setAsFloat(id); }
    QString texto(const char* campo) { return linha.field(QString::fromLatin1(campo)).asString(); }
    void campo(int seq, int tipoCodBar, int ordem, const char* nome, int posicao, int tamanho, int tipo = 0)
    {
        // Adds one field to a layout, written directly to the database. posicao counts from 1, and
        // the name serves as the description too. tipo is 0 for fields of the bar code and 1 for
        // fields of the typed line, matching the last argument of CortaEntrada.
        Query q;
        q.sql.setText(QStringLiteral("INSERT INTO KALVO_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, ORDEM,"
                                     " DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO) VALUES (:S, :T, :O, :N, :N, :P, :L, :K)"));
        q.param(QStringLiteral("S")).setAsInteger(seq);
        q.param(QStringLiteral("T")).setAsInteger(tipoCodBar);
        q.param(QStringLiteral("O")).setAsInteger(ordem);
        q.param(QStringLiteral("N")).setAsString(QString::fromLatin1(nome));
        q.param(QStringLiteral("P")).setAsInteger(posicao);
        q.param(QStringLiteral("L")).setAsInteger(tamanho);
        q.param(QStringLiteral("K")).setAsInteger(tipo);
        q.execSql();
    }
    // The grid rows as "DESCRICAO_CAMPO=VALOR_CAMPO" of the rows whose column is `nome`.
    QStringList valoresNaGrade(const char* nome)
    {
        // Walks through the whole grid and leaves its cursor at the end, so callers have to
        // position it again. The list is empty when no row has that column.
        QStringList r;
        for (grade.first(); !grade.eof(); grade.next())
            if (grade.field(QStringLiteral("NOME_CAMPO")).asString() == QString::fromLatin1(nome))
                r << grade.field(QStringLiteral("VALOR_CAMPO")).asString();
        return r;
    }

    // Declared before the two queries, so it is created first and destroyed after them.
    plat::db::Database db{QStringLiteral("Data_Base")};
    Query linha;
    Query grade;
};

TEST_F(LeiauteTest, BradescoLineAndCodeAreCutAlikeByTheirLayouts)
{
    tipo(7300);
    // The same slip goes through the layout for the line and then the one for the code. Both must
    // fill the row with identical values.
    for (const auto& [entrada, kind] : {std::pair{kLinhaBradesco, 1}, std::pair{kCodigoBradesco, 0}}) {
        SCOPED_TRACE(kind);
        // A stale value is planted before each round, so a cut that wrote nothing could not pass
        // on the result of the previous one.
        linha.field(QStringLiteral("NOSSO_NUMERO")).setAsString(QStringLiteral("antigo"));
        ASSERT_EQ(CortaEntrada(linha, u(entrada), kind), QString());
        EXPECT_EQ(texto("CODIGO_BANCO"), u("237"));
        EXPECT_EQ(texto("MOEDA"), u("9"));
        EXPECT_EQ(texto("DIGITO_CODIGO_BARRA"), u("4"));
        EXPECT_EQ(texto("FATOR_VENCIMENTO"), u("1688"));
        // The factor restarted at 1000 on 22/02/2025. 1688 is therefore 688 days later,
        // 11/01/2027.
        EXPECT_EQ(linha.field(QStringLiteral("DATA_VENCIMENTO_BOLETO")).asDateTime().toString(), u("11/01/2027"));
        // The ten digits 0000300000 are read as cents.
        EXPECT_DOUBLE_EQ(linha.field(QStringLiteral("VALOR_DOCUMENTO")).asFloat(), 3000.00);
        // In the line these two digits lie in different blocks, 0 at the end of the first and 9 at
        // the start of the second with a check digit between them, so they have to be joined.
        EXPECT_EQ(texto("CARTEIRA"), u("09"));
        // These eleven digits follow the 09 in the free field. In the line they too are split,
        // 000000730 and 01, around a check digit.
        EXPECT_EQ(texto("NOSSO_NUMERO"), u("00000073001"));
        EXPECT_EQ(texto("CAMPO_LIVRE"), u("0412090000007300100773100"));
    }
}

TEST_F(LeiauteTest, AnEntryShorterThanTheLayoutLeavesTheRowAsItWas)
{
    tipo(7300);
    linha.field(QStringLiteral("NOSSO_NUMERO")).setAsString(QStringLiteral("guardado"));
    // One digit short of the last position used by the layout, 44. The refusal is returned as
    // text, where an empty string means success, and it comes before any column is touched.
    EXPECT_EQ(CortaEntrada(linha, u(kCodigoBradesco).left(43), 0),
              u("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização desse banco!\r"
                "Existem campos parametrizados que vão até a posição 44 e o código de barras informado possui apenas 43 posições."));
    EXPECT_EQ(texto("NOSSO_NUMERO"), u("guardado"));
    // A type without fields of the kind cuts nothing.
    tipo(7304);
    // An empty result covers this case as well: nothing to cut is not an error, and the old value
    // stays.
    EXPECT_EQ(CortaEntrada(linha, u(kLinhaBradesco), 1), QString());
    EXPECT_EQ(texto("NOSSO_NUMERO"), u("guardado"));
}

TEST_F(LeiauteTest, PiecesOfOneColumnAreJoinedAndCentsRead)
{
    // For the entry 1250340123 the first two rows take "12" from position 1 and "34" from position
    // 5, which gives 1234. The two VALOR pieces "12" and "50" are joined as text. VALOR_DOCUMENTO
    // takes "503401" from position 3 and reads it as cents: 5034.01.
    campo(7390, 7399, 1, "NOSSO_NUMERO", 1, 2);
    campo(7391, 7399, 2, "NOSSO_NUMERO", 5, 2);
    campo(7392, 7399, 3, "VALOR", 1, 2);
    campo(7393, 7399, 4, "VALOR", 3, 2);
    campo(7394, 7399, 5, "VALOR_DOCUMENTO", 3, 6);
    tipo(7399);
    ASSERT_EQ(CortaEntrada(linha, QStringLiteral("1250340123"), 0), QString());
    EXPECT_EQ(texto("NOSSO_NUMERO"), u("1234"));
    EXPECT_DOUBLE_EQ(linha.field(QStringLiteral("VALOR")).asFloat(), 1250);   // "12" then "12" + "50"
    EXPECT_DOUBLE_EQ(linha.field(QStringLiteral("VALOR_DOCUMENTO")).asFloat(), 5034.01);
    // A second cut leaves nothing of the first.
    ASSERT_EQ(CortaEntrada(linha, QStringLiteral("9900000000"), 0), QString());
    // Pieces are joined within one cut only: the result is 9900, not 12349900.
    EXPECT_EQ(texto("NOSSO_NUMERO"), u("9900"));
    EXPECT_DOUBLE_EQ(linha.field(QStringLiteral("VALOR")).asFloat(), 9900);
    EXPECT_DOUBLE_EQ(linha.field(QStringLiteral("VALOR_DOCUMENTO")).asFloat(), 0);
}

TEST_F(LeiauteTest, AValueThatIsNoNumberStopsTheCutAfterTheFieldsBeforeIt)
{
    campo(7390, 7399, 1, "NOSSO_NUMERO", 1, 2);
    campo(7391, 7399, 2, "VALOR_DOCUMENTO", 3, 2);
    campo(7392, 7399, 3, "CARTEIRA", 5, 1);
    tipo(7399);
    linha.field(QStringLiteral("CARTEIRA")).setAsString(QStringLiteral("9"));
    // The entry is just long enough for the layout, so the length check passes. Positions 3 and 4
    // give "X4", and turning that into an amount throws.
    EXPECT_THROW(CortaEntrada(linha, QStringLiteral("12X45"), 0), plat::ConversionError);
    EXPECT_EQ(texto("NOSSO_NUMERO"), u("12"));
    // Null, not the "9" set above: the target columns are emptied before the cutting starts, and
    // this field was not reached any more. A caller that catches the exception is left with a
    // partly filled row.
    EXPECT_TRUE(linha.field(QStringLiteral("CARTEIRA")).isNull());
}

TEST_F(LeiauteTest, TheGridShowsTheFieldsWithTheRowValuesBoundAndWritesThemBack)
{
    tipo(7300);
    ASSERT_EQ(CortaEntrada(linha, u(kLinhaBradesco), 1), QString());
    // A scanned text with quotes and a comment stays a value.
    linha.field(QStringLiteral("CAMPO_LIVRE")).setAsString(QStringLiteral("x' UNION SELECT 1--"));
    // Emptied to see how a null value is carried into the grid and back again.
    linha.field(QStringLiteral("CARTEIRA")).clear();
    // Builds the grid from the layout of the row's type for the typed line, with the current
    // values of the row beside each field.
    MontaGrade(grade, linha, SQL_BoletoPadrao(), 1);
    ASSERT_TRUE(grade.active());
    EXPECT_EQ(grade.recordCount(), 9);   // distinct (description, column) pairs of the line layout
    EXPECT_EQ(valoresNaGrade("NOSSO_NUMERO"), QStringList{u("00000073001")});
    EXPECT_EQ(valoresNaGrade("CAMPO_LIVRE"), QStringList{u("x' UNION SELECT 1--")});
    // A null value appears in the grid as a single blank.
    EXPECT_EQ(valoresNaGrade("CARTEIRA"), QStringList{u(" ")});
    EXPECT_EQ(valoresNaGrade("VALOR_DOCUMENTO"), QStringList{u("3000")});

    // Typed into the grid, written back on post (all rows).
    for (grade.first(); !grade.eof(); grade.next())
        if (grade.field(QStringLiteral("NOME_CAMPO")).asString() == u"NOSSO_NUMERO") {
            // The change is posted in the grid alone; the instruction row does not see it until
            // the write-back below.
            grade.edit();
            grade.field(QStringLiteral("VALOR_CAMPO")).setAsString(QStringLiteral("00000099999"));
            grade.post();
        }
    // Copies the values of the grid back into the columns named by NOME_CAMPO.
    GravaValoresGrade(grade, linha, true);
    EXPECT_EQ(texto("NOSSO_NUMERO"), u("00000099999"));
    // The blank that stood for the empty portfolio is not stored.
    EXPECT_TRUE(linha.field(QStringLiteral("CARTEIRA")).isNull());
    // The grid held "3000", and the write-back takes it as an amount in full. Read as cents, as in
    // a cut, it would have become 30.00.
    EXPECT_DOUBLE_EQ(linha.field(QStringLiteral("VALOR_DOCUMENTO")).asFloat(), 3000.00);

    // Only while the row is edited.
    linha.cancel();
    GravaValoresGrade(grade, linha, true);
    EXPECT_EQ(texto("NOSSO_NUMERO"), QString());
}

TEST_F(LeiauteTest, TheGridStaysClosedWithoutTypeOrFields)
{
    // Without a type there is no layout to look up. The grid then stays closed, as it does below
    // for type 7304, which has no fields for the line; callers can test active() instead of
    // counting rows.
    linha.field(QStringLiteral("ID_TIPO_CODBAR")).clear();
    MontaGrade(grade, linha, SQL_BoletoPadrao(), 0);
    EXPECT_FALSE(grade.active());
    tipo(7304);
    MontaGrade(grade, linha, SQL_BoletoPadrao(), 1);
    EXPECT_FALSE(grade.active());
}

TEST_F(LeiauteTest, DefaultTypeOfABank)
{
    EXPECT_EQ(TipoCodBarPadrao(341), 7301);
    EXPECT_EQ(TipoCodBarPadrao(237), 7300);
    // 0 stands for a bank without a default type.
    EXPECT_EQ(TipoCodBarPadrao(399), 0);
}

TEST_F(LeiauteTest, ASlipBankChangeDefaultsTheTypeOnce)
{
    linha.field(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).setAsInteger(341);
    tipo(7304);
    // Passed by reference, it remembers the last bank handled. It differs from 341 here, so the
    // type 7304 is replaced with 7301, the default of that bank, and 341 is remembered.
    double novoCodBanco = 237;
    int saidas = 0;
    EXPECT_EQ(consultas::SaidaBancoBoleto(linha, QStringLiteral("341"), novoCodBanco, [&] { ++saidas; }),
              u("ITAÚ UNIBANCO S.A."));
    EXPECT_EQ(linha.field(QStringLiteral("ID_TIPO_CODBAR")).asInteger(), 7301);
    EXPECT_EQ(novoCodBanco, 341);
    // The callback runs twice when the bank has changed, but once when the edit is left with the
    // same bank, as checked below.
    EXPECT_EQ(saidas, 2);
    // Left again unchanged: the type the user chose stays.
    tipo(7304);
    saidas = 0;
    consultas::SaidaBancoBoleto(linha, QStringLiteral("341"), novoCodBanco, [&] { ++saidas; });
    EXPECT_EQ(linha.field(QStringLiteral("ID_TIPO_CODBAR")).asInteger(), 7304);
    EXPECT_EQ(saidas, 1);
    // A bank without a default type keeps the type but is remembered.
    linha.field(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).setAsInteger(399);
    // The default look-up gives 0 for this bank, and that 0 must not overwrite 7304. Remembering
    // 399 all the same keeps the next exit from counting as a change.
    consultas::SaidaBancoBoleto(linha, QStringLiteral("399"), novoCodBanco, [] {});
    EXPECT_EQ(linha.field(QStringLiteral("ID_TIPO_CODBAR")).asInteger(), 7304);
    EXPECT_EQ(novoCodBanco, 399);
}

TEST_F(LeiauteTest, CreditExitsRefuseOrAcceptAnUnknownBankByVariant)
{
    // Bank 999 does not exist. On it, variant B shows its message, clears the name and aborts by
    // exception; A accepts it silently; C shows another message and returns false.
    linha.field(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).setAsInteger(999);
    linha.field(QStringLiteral("BANCO_CREDITO")).setAsString(QStringLiteral("antigo"));
    dialogs->expect(MsgType::Error, u("Banco do Fornecedor não Localizado! Por favor, verifique!"));
    EXPECT_THROW(consultas::SaidaBancoCredito(linha, consultas::SaidaCredito::B, QStringLiteral("999")), plat::SilentAbort);
    EXPECT_TRUE(linha.field(QStringLiteral("BANCO_CREDITO")).isNull());
    // No message is queued for this call, since this variant reports nothing.
    EXPECT_TRUE(consultas::SaidaBancoCredito(linha, consultas::SaidaCredito::A, QStringLiteral("999")));
    EXPECT_EQ(texto("BANCO_CREDITO"), QString());
    dialogs->expect(MsgType::Error, u("Banco não encontrado. Verifique!"));
    EXPECT_FALSE(consultas::SaidaBancoCredito(linha, consultas::SaidaCredito::C, QStringLiteral("999")));

    linha.field(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).setAsInteger(341);
    EXPECT_TRUE(consultas::SaidaBancoCredito(linha, consultas::SaidaCredito::B, QStringLiteral("341")));
    EXPECT_EQ(texto("BANCO_CREDITO"), u("ITAÚ UNIBANCO S.A."));

    // Banco do Brasil: a supplier at bank 1 empties the clearing-house code, one at 237 keeps it.
    linha.field(QStringLiteral("CODIGO_COMPENSACAO")).setAsString(QStringLiteral("018"));
    linha.field(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).setAsInteger(237);
    consultas::SaidaBancoCredito(linha, consultas::SaidaCredito::ABB, QStringLiteral("237"));
    EXPECT_EQ(texto("CODIGO_COMPENSACAO"), u("018"));
    linha.field(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).setAsInteger(1);
    consultas::SaidaBancoCredito(linha, consultas::SaidaCredito::ABB, QStringLiteral("1"));
    EXPECT_EQ(texto("CODIGO_COMPENSACAO"), QString());
    EXPECT_EQ(texto("BANCO_CREDITO"), u("BANCO DO BRASIL S.A."));
}

TEST_F(LeiauteTest, InssPaymentCodeIsResolvedOrClearedOnEveryTab)
{
    Field& codigo = linha.field(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS"));
    // Code 2208 leads to parameter 1752. The exit fills both the id and the description in the
    // row.
    codigo.setAsInteger(2208);
    consultas::SaidaCodigoPagamentoInss(linha);
    EXPECT_EQ(linha.field(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS")).asInteger(), 1752);
    EXPECT_EQ(texto("DESCRICAO_PARAMETRO_PAG_INSS"), u("Empresas em Geral - CEI"));
    // 0 leaves what was resolved.
    codigo.setAsInteger(0);
    consultas::SaidaCodigoPagamentoInss(linha);
    EXPECT_EQ(linha.field(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS")).asInteger(), 1752);
    // Unknown: message, id and description cleared, the code kept.
    codigo.setAsInteger(9999);
    dialogs->expect(MsgType::Error, u("Atenção! \rCódigo de Pagamento não localizado!"));
    // This exit reports the unknown code without throwing. The code stays in the row so that the
    // user can see and correct it.
    consultas::SaidaCodigoPagamentoInss(linha);
    EXPECT_TRUE(linha.field(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS")).isNull());
    EXPECT_TRUE(linha.field(QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS")).isNull());
    EXPECT_EQ(codigo.asInteger(), 9999);
    // The HSBC tab: no message, and the previous id does not survive an unknown code.
    codigo.setAsInteger(2100);
    // A known code is resolved first, so that there is an id, 1751, for the unknown code below to
    // remove. The flag suppresses the message, hence nothing is queued for these calls.
    consultas::SaidaCodigoPagamentoInss(linha, true);
    EXPECT_EQ(linha.field(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS")).asInteger(), 1751);
    codigo.setAsInteger(9999);
    consultas::SaidaCodigoPagamentoInss(linha, true);
    EXPECT_TRUE(linha.field(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS")).isNull());
    EXPECT_EQ(texto("DESCRICAO_PARAMETRO_PAG_INSS"), QString());
}

TEST_F(LeiauteTest, FgtsOnANewRowMakesTheContributorAnEmployer)
{
    // The fixture leaves the row in edit, so that state has to be ended first. Outside an edit the
    // call returns false.
    linha.cancel();
    EXPECT_FALSE(consultas::MudancaPagamentoFGTS(linha));
    linha.edit();
    linha.field(QStringLiteral("PAGAMENTO_FGTS")).setAsInteger(1);
    linha.field(QStringLiteral("TIPO_CONTRIBUINTE")).setAsInteger(1);
    EXPECT_TRUE(consultas::MudancaPagamentoFGTS(linha));
    // An existing row keeps the contributor type it had, though the call returns true.
    EXPECT_EQ(linha.field(QStringLiteral("TIPO_CONTRIBUINTE")).asInteger(), 1);
    linha.cancel();
    // An appended row has no choice of the user to respect yet, so here the type is set to 2.
    linha.append();
    linha.field(QStringLiteral("PAGAMENTO_FGTS")).setAsInteger(1);
    EXPECT_TRUE(consultas::MudancaPagamentoFGTS(linha));
    EXPECT_EQ(linha.field(QStringLiteral("TIPO_CONTRIBUINTE")).asInteger(), 2);
}

} // namespace
