// The payable-title detail's rules that need no screen: the title number's normalisation and
// the layout of the origin radio group.
#include <gtest/gtest.h>

#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "tests/support/Printers.h"

namespace {

using U_Titulo_Pagar_Detalhe::ItensOrigem;
using U_Titulo_Pagar_Detalhe::NormalizaNumeroTitulo;

struct Numero {
    const char* digitado;
    const char* gravado;
};

class NumeroTituloNormalizado : public ::testing::TestWithParam<Numero> {};

TEST_P(NumeroTituloNormalizado, MarksBecomeDotsAndAccentedVowelsPlainLetters)
{
    EXPECT_EQ(NormalizaNumeroTitulo(QString::fromUtf8(GetParam().digitado)), QString::fromUtf8(GetParam().gravado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, NumeroTituloNormalizado,
    ::testing::Values(Numero{"Ã@", "A."}, Numero{"ã", "a"}, Numero{"$@^`~ª´º", "........"},
                      Numero{"ÀÁÂÃÄÈÉÊËÌÍÎÏÒÓÔÕÖÙÚÛÜ", "AAAAAEEEEIIIIOOOOOUUUU"},
                      Numero{"àáâãäèéêëìíîïòóôõöùúûü", "aaaaaeeeeiiiiooooouuuu"},
                      // The cedilla and the tilde n are no accented vowels: they stay.
                      Numero{"ÇçÑñ", "ÇçÑñ"}, Numero{"NF-1234/Ã1", "NF-1234/A1"}, Numero{"", ""}));

TEST(ItensOrigem, AcademicItemMovesTheLaterItemsUpByOne)
{
    const auto sem = ItensOrigem(false);
    ASSERT_EQ(sem.size(), 7);
    EXPECT_EQ(sem[0].letra, "M");
    EXPECT_EQ(sem[3].caption, "Outras Despesas");
    EXPECT_EQ(sem[5].caption, QString::fromUtf8("Conversão"));
    EXPECT_EQ(sem[6].letra, "L");

    const auto com = ItensOrigem(true);
    ASSERT_EQ(com.size(), 8);
    EXPECT_EQ(com[5].caption, QString::fromUtf8("Acadêmico"));
    EXPECT_EQ(com[5].letra, "C");
    EXPECT_EQ(com[6].letra, "O");
    EXPECT_EQ(com[7].caption, "Folha Pagamento");
}

} // namespace
