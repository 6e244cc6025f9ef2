// The TX2 emitter: the current row of a builder's query as field lines.
#include <gtest/gtest.h>
#include <QStringList>
#include "fiscal_documents/service/U_TX2.h"
#include "platform/db/Query.h"
#include "tests/support/Support.h"

namespace {

// A case is a select list and the field lines it must give. The aliases are in double quotes
// because Oracle would otherwise fold them to capitals, and the tag names are case-sensitive.
struct CasoTX2 {
    const char* nome;
    const char* select;  // columns of one row from DUAL, the row key last
    QStringList linhas;
};

void PrintTo(const CasoTX2& c, std::ostream* os) { *os << c.nome; }

class EmissorTX2 : public kalvotest::CompanyTest, public ::testing::WithParamInterface<CasoTX2> {
protected:
    EmissorTX2() : CompanyTest(false) {}
};

TEST_P(EmissorTX2, WritesEveryColumnButTheKeyAndTheNulls)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT ") + QString::fromUtf8(GetParam().select) + QStringLiteral(" FROM DUAL")});
    q.open();
    // The list starts with a line of its own, to show that the emitter appends and leaves earlier
    // lines alone.
    QStringList linhas{QStringLiteral("INCLUIR")};
    U_TX2::adicionarTagsTX2(linhas, q);
    EXPECT_EQ(linhas, QStringList{QStringLiteral("INCLUIR")} + GetParam().linhas);
    QStringList fd;
    U_TX2::adicionarTagsTX2FD(fd, q);
    EXPECT_EQ(fd, GetParam().linhas) << "both forms write the same lines";
}

// In TwoLinesWithBlanks the outer blanks go, and the line break with the blanks around it becomes
// one blank. A single blank is not NULL: it is trimmed to nothing but still writes its tag, as
// xCpl_C15=, while the NULL fone_C16 beside it writes no line.
INSTANTIATE_TEST_SUITE_P(
    Casos, EmissorTX2,
    ::testing::Values(
        CasoTX2{"OnlyTheKey", "42 \"id_nota\"", {}},
        CasoTX2{"NullInTheMiddle", "'NFe35' \"ID_A03\", NULL \"natOp_B04\", 42 \"id_nota\"", {"ID_A03=NFe35"}},
        CasoTX2{"TwoLinesWithBlanks", "'  Venda de' || CHR(13) || CHR(10) || '   produção  ' \"natOp_B04\", 1 \"id_nota\"",
                {QString::fromUtf8("natOp_B04=Venda de produção")}},
        CasoTX2{"OneBlankIsAnEmptyValue", "' ' \"xCpl_C15\", NULL \"fone_C16\", 1 \"id_nota\"", {"xCpl_C15="}},
        CasoTX2{"CaseOfTheAliasKept", "'1' \"serie_B07\", '1201' \"nNF_B08\", '55' \"mod_B06\", 9 \"id_nota\"",
                {"serie_B07=1", "nNF_B08=1201", "mod_B06=55"}},
        CasoTX2{"NumbersAsTheQueryGivesThem", "'10.50' \"vProd_I11\", 7 \"qCom_I10\", 1 \"id_nota\"",
                {"vProd_I11=10.50", "qCom_I10=7"}}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
