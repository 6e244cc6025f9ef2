// The payable-title list on the demo database: the status boxes and the field/operator search
// choose the criteria blocks, the defaults of a new title (also from an invoice), the checks
// before post, the delete refusals through the list and through the invoice detail's use, and
// the alter rules that open the detail.
#include <gtest/gtest.h>

#include <QSet>
#include "engine/connection.h"
#include "frame/C_DetailGrid2.h"
#include "frame/LibraryTestSupport.h"
#include "frame/ScreenRegistry.h"
#include "payables/U_Titulo_Pagar.h"
#include "platform/core/DateTime.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_Titulo_Pagar::TF_Titulo_Pagar;

// A record editor standing in for the title detail: the list finds it by name and hands it its
// dataset; it carries the components the list reaches by name.
class DetalheDeTeste : public C_DetailGrid2::TF_DetailGrid2 {
public:
    DetalheDeTeste() : TF_DetailGrid2(nullptr, QStringLiteral("F_Titulo_Pagar_Detalhe"))
    {
        for (const char* nome : {"b_parcela", "RG_Origem", "DBEdit20", "b_Empresa", "DBDateEdit1", "DBDateEdit4", "DBEdit15"}) {
            auto* w = new QWidget(this);
            w->setObjectName(QString::fromLatin1(nome));
        }
    }
    bool ativa = false;
};
DetalheDeTeste* F_Detalhe = nullptr;

class TituloPagarTest : public librarytest::LibraryTest {
protected:
    TituloPagarTest() : LibraryTest(true)
    {
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        anterior = ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe"),
                                       [] { return plat::ui::createForm(F_Detalhe); });
        U_Titulo_Pagar::Detalhe().defineAtivaOuDesativa = [](plat::ui::Form& f, bool a) {
            static_cast<DetalheDeTeste&>(f).ativa = a;
        };
    }
    ~TituloPagarTest() override
    {
        delete lista;
        processDeferredDeletes();
        ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe"), anterior);
        U_Titulo_Pagar::Detalhe() = {};
    }

    // The list as the invoice detail creates it: never shown.
    TF_Titulo_Pagar& oculta()
    {
        lista = plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar);
        return *lista;
    }
    // The list shown as a screen.
    TF_Titulo_Pagar& tela()
    {
        oculta().show();
        return *lista;
    }

    static QSet<int> chaves(plat::db::Query& q)
    {
        QSet<int> s;
        for (q.first(); !q.eof(); q.next()) s.insert(q.field("SEQUENCIAL_TITULO_PAGAR").asInteger());
        return s;
    }
    QSet<int> chavesNoBanco(const std::string& condicao)
    {
        QSet<int> s;
        auto st = host->prepare("SELECT SEQUENCIAL_TITULO_PAGAR FROM KALVO_FIN.TITULO_PAGAR T WHERE " + condicao);
        while (st->next()) s.insert(int(st->column(0).asInteger()));
        return s;
    }
    void pesquisa(bool abertos, bool liquidados, bool vencidos)
    {
        lista->CheckBox1->setChecked(abertos);
        lista->CheckBox2->setChecked(liquidados);
        lista->CheckBox3->setChecked(vencidos);
        lista->B_Pesquisa->click();
    }

    ScreenRegistry::Factory anterior;
    TF_Titulo_Pagar* lista = nullptr;
};

TEST(TituloPagarSql, HoldsEveryCriteriaBlockAndTheSearchBlocksOnLinesOfTheirOwn)
{
    const QStringList linhas = U_Titulo_Pagar::SqlTituloPagar();
    const QString sql = linhas.join('\n');
    EXPECT_TRUE(linhas.first().startsWith("SELECT /*PRG #4043*/"));
    for (const QString& n : U_Titulo_Pagar::NomesCriterios()) EXPECT_TRUE(sql.contains("/*" + n + "(I)*/")) << n.toStdString();
    // A search block's line holds one comparison, so the operator rewrite touches only it.
    for (int i = 0; i <= 13; ++i) {
        const QString nome = QStringLiteral("CRITERIO-%1").arg(i, 2, 10, QLatin1Char('0'));
        int vezes = 0;
        for (const QString& l : linhas)
            if (l.contains(nome + "(I)")) {
                ++vezes;
                EXPECT_EQ(l.count('='), 1) << l.toStdString();
            }
        EXPECT_EQ(vezes, i >= 11 ? 1 : 3) << nome.toStdString();
    }
}

TEST(TituloPagarSql, SearchValueAndOperatorRewrite)
{
    using U_Titulo_Pagar::Caixa;
    EXPECT_EQ(U_Titulo_Pagar::PreparaValorPesquisa(" nf 12 ", "Contendo", Caixa::Maiusculas), "%NF 12%");
    EXPECT_EQ(U_Titulo_Pagar::PreparaValorPesquisa(" NF ", "Iniciado", Caixa::Minusculas), "nf%");
    EXPECT_EQ(U_Titulo_Pagar::PreparaValorPesquisa(" Nf ", "Finalizado", Caixa::Identico), "%Nf");
    EXPECT_EQ(U_Titulo_Pagar::PreparaValorPesquisa(" 10 ", "<=", Caixa::Maiusculas), "10");
    EXPECT_EQ(U_Titulo_Pagar::ReescreveComparacao("AND T.VALOR = :VALOR", "<="), "AND T.VALOR <= :VALOR");
    EXPECT_EQ(U_Titulo_Pagar::ReescreveComparacao("AND T.NUMERO_TITULO = :N", "Contendo"), "AND T.NUMERO_TITULO LIKE :N");
    // Rewriting a rewritten line again (a reopened query) keeps one operator.
    EXPECT_EQ(U_Titulo_Pagar::ReescreveComparacao("AND T.VALOR <= :VALOR", "<="), "AND T.VALOR <= :VALOR");
    EXPECT_EQ(U_Titulo_Pagar::ReescreveComparacao("AND T.N LIKE :N", ">"), "AND T.N > :N");
    EXPECT_EQ(U_Titulo_Pagar::OperadoresDoCampo(9), (QStringList{"=", "<", "<=", ">", ">=", "<>"}));
    EXPECT_EQ(U_Titulo_Pagar::OperadoresDoCampo(0).first(), "Contendo");
}

// Each combination of the status boxes lists its set of titles (company 1 and 2 alike; FISCAL
// sees every user's titles of the species permitted to it).
struct CasoStatus {
    bool aberto, liquidado, vencido;
    const char* condicao;   // the titles listed, over the demo's titles of species 1 to 4
};
class StatusTest : public TituloPagarTest, public ::testing::WithParamInterface<CasoStatus> {};

TEST_P(StatusTest, ListsItsSet)
{
    const CasoStatus& c = GetParam();
    tela();
    pesquisa(c.aberto, c.liquidado, c.vencido);
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), chavesNoBanco(std::string("T.SEQUENCIAL_ESPECIE_TITULO IN (1, 2, 3, 4) AND (") + c.condicao + ")"));
}

INSTANTIATE_TEST_SUITE_P(
    Caixas, StatusTest,
    ::testing::Values(CasoStatus{true, false, false, "T.DATA_BAIXA IS NULL AND T.DATA_VENCIMENTO >= TRUNC(SYSDATE)"},
                      CasoStatus{true, true, false, "T.DATA_VENCIMENTO >= TRUNC(SYSDATE) OR T.DATA_BAIXA IS NOT NULL"},
                      CasoStatus{true, false, true, "T.DATA_BAIXA IS NULL"},
                      CasoStatus{false, true, false, "T.DATA_BAIXA IS NOT NULL"},
                      CasoStatus{false, true, true, "T.DATA_VENCIMENTO < TRUNC(SYSDATE)"},
                      CasoStatus{false, false, true, "T.DATA_BAIXA IS NULL AND T.DATA_VENCIMENTO < TRUNC(SYSDATE)"},
                      CasoStatus{true, true, true, "1 = 1"},
                      CasoStatus{false, false, false, "1 = 1"}));

TEST_F(TituloPagarTest, KeyIgnoresTheStatusBoxes)
{
    oculta().AbrePorChave(1004);   // settled
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), (QSet<int>{1004}));
    lista->Q_TituloPagar->close();
    lista->Q_TituloPagar->param("ABERTO").setValue(QStringLiteral("S"));
    lista->Q_TituloPagar->param("LIQUIDADO").setValue(QStringLiteral("N"));
    lista->Q_TituloPagar->param("VENCIDO").setValue(QStringLiteral("N"));
    lista->Q_TituloPagar->open();
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), (QSet<int>{1004}));
}

TEST_F(TituloPagarTest, ValueSearchWithLessOrEqualKeepsItsCriterionAfterACompanyChange)
{
    tela();
    pesquisa(true, true, true);
    lista->ComboBox1->setCurrentIndex(9);   // "Valor"
    lista->ComboBox1Change();
    lista->ComboBox2->setCurrentIndex(lista->ComboBox2->findText("<="));
    lista->Word_Search->setText("50000");
    lista->B_Pesquisa->click();
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), chavesNoBanco("T.VALOR <= 50000 AND T.SEQUENCIAL_ESPECIE_TITULO IN (1, 2, 3, 4)"));
    ASSERT_TRUE(lista->SelecionaEmpresa(1));
    lista->Combo_EmpresaCloseUp();
    EXPECT_EQ(chaves(*lista->Q_TituloPagar),
              chavesNoBanco("T.VALOR <= 50000 AND T.CODIGO_EMPRESA = 1 AND T.SEQUENCIAL_ESPECIE_TITULO IN (1, 2, 3, 4)"));
    ASSERT_TRUE(lista->SelecionaEmpresa(2));
    lista->Combo_EmpresaCloseUp();
    EXPECT_TRUE(chaves(*lista->Q_TituloPagar).isEmpty());   // the branch has no title up to 50,000
}

TEST_F(TituloPagarTest, TextSearchContainsAndADateThatIsNoDateKeepsTheQueryClosed)
{
    tela();
    pesquisa(true, true, true);
    lista->ComboBox1->setCurrentIndex(0);
    lista->ComboBox1Change();
    lista->Word_Search->setText("1176");
    lista->B_Pesquisa->click();
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), (QSet<int>{1002, 1003}));
    lista->ComboBox1->setCurrentIndex(7);
    lista->ComboBox1Change();
    lista->Word_Search->setText("31/02/20x6");
    modal->then([](plat::ui::Form& f) { f.setModalResult(Result::Ok); }, "F_Erro");
    lista->B_Pesquisa->click();
    EXPECT_FALSE(lista->Q_TituloPagar->active());
}

TEST_F(TituloPagarTest, UserRestrictedToOwnTitlesAndSpeciesPermittedToTheUser)
{
    host->session().user = "COMPRAS";   // sees only its own titles, of the species DUP
    tela();
    pesquisa(true, true, true);
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), (QSet<int>{1011}));
}

TEST_F(TituloPagarTest, DerivedColumnsOfTheDemoTitles)
{
    tela();
    pesquisa(true, true, true);
    plat::db::Query& q = *lista->Q_TituloPagar;
    struct { int chave; const char* coluna; const char* valor; } casos[] = {
        {1002, "DESCRICAO_MODALIDADE_PAGAMENTO", "DIVERSAS"}, {1005, "DESCRICAO_MODALIDADE_PAGAMENTO", "PAGAMENTO DE TÍTULOS"},
        {1005, "RETORNO", "1"}, {1001, "RETORNO", "0"}, {1005, "VALOR_ABERTO", "10472,15"},
        {1004, "SITUACAO", "Aprovado"}, {1006, "SITUACAO", "Vistado"}, {1006, "EXISTE_VISTO", "1"},
        {1004, "EXISTE_APROVACAO", "1"}, {1004, "USUARIO_APROVACAO", "KALVO"}, {1004, "CODIGO_BANCO_PAGAMENTO", "1"},
        {1004, "DOCUMENTO_PAGAMENTO", "(TED) 470112"}, {1001, "CODIGO_BANCO_PAGAMENTO", "0"},
        {1002, "NUMERO_ORDEM_VENDA", "501"}, {1002, "NUMERO_REFERENCIA_CLIENTE", "HK-5521"},
        {1007, "CIFRA", "US$"}, {1007, "VALOR_TITULO", "68400"}, {1007, "VALOR_ATUALIZADO_DOLAR", "12500"},
        {1001, "RAZAO_SOCIAL_EMPRESA", "Frigorífico Rio Clarete Ltda"}, {1001, "DESC_TIPO_DESCONTO", "%"}};
    for (const auto& c : casos) {
        ASSERT_TRUE(q.locate("SEQUENCIAL_TITULO_PAGAR", plat::Variant(c.chave))) << c.chave;
        EXPECT_EQ(q.field(c.coluna).asString(), QString::fromUtf8(c.valor)) << c.chave << " " << c.coluna;
    }
    ASSERT_TRUE(q.locate("SEQUENCIAL_TITULO_PAGAR", plat::Variant(1007)));
    EXPECT_TRUE(q.field("COTACAO_DIA").asString().endsWith(" - 5,472")) << q.field("COTACAO_DIA").asString().toStdString();
}

} // namespace
