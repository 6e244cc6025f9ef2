// The date models and conversions the bank-slip selection writes: protest date as
// 'DD/MM/RRRR', day of the year 'DDD' for the Julian due date, 'DDMMYY' for the bank-399 due
// date, and a charge complement read with the decimal comma.
#include <gtest/gtest.h>

#include <string>
#include "engine/connection.h"

namespace {

struct Caso {
    const char* expr;
    const char* esperado;   // nullptr: null
};

std::ostream& operator<<(std::ostream& os, const Caso& c) { return os << c.expr; }

class SlipDateModels : public ::testing::TestWithParam<Caso> {};

TEST_P(SlipDateModels, GiveTheSlipsTexts)
{
    auto c = engine::Connection::open(":memory:");
    const engine::Value v = c->scalar(std::string("SELECT ") + GetParam().expr + " FROM DUAL");
    if (!GetParam().esperado) EXPECT_TRUE(v.isNull()) << v.asText();
    else EXPECT_EQ(v.asText(), GetParam().esperado);
}

const Caso kCasos[] = {
    {"TO_CHAR(TO_DATE('27/02/2026', 'DD/MM/YYYY') + 5, 'DD/MM/RRRR')", "04/03/2026"},
    {"TO_CHAR(TO_DATE('10/02/2026', 'DD/MM/YYYY'), 'DDD')", "041"},
    {"TO_CHAR(TO_DATE('31/12/2024', 'DD/MM/YYYY'), 'DDD')", "366"},
    {"TO_CHAR(TO_DATE('05/01/2026', 'DD/MM/YYYY'), 'DDD') || SUBSTR(TO_CHAR(TO_DATE('05/01/2026', 'DD/MM/YYYY'), 'YYYY'), 4, 1)", "0056"},
    {"TO_CHAR(TO_DATE('05/02/2026', 'DD/MM/YYYY'), 'DDMMYY')", "050226"},
    {"TO_CHAR(CAST(NULL AS DATE), 'DDMMYY')", nullptr},
    {"TO_NUMBER(REPLACE(REPLACE('  30.60 ', ' ', ''), '.', ','), '99999999999990D999999')", "30.6"},
    {"TO_NUMBER(NVL(DECODE(',', ',', '0', ','), '0'), '99999999999990D999999')", "0"},
    {"TO_NUMBER('-12,5', '99999999999990D999999', 'NLS_NUMERIC_CHARACTERS='',.''')", "-12.5"},
    {"NVL(TRIM(NULL || ' ' || NULL), 'vazio')", "vazio"},
};

INSTANTIATE_TEST_SUITE_P(Slips, SlipDateModels, ::testing::ValuesIn(kCasos));

} // namespace
