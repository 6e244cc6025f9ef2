// The payable-title list on the demo database: the status boxes and the field/operator search
// choose the criteria blocks, the defaults of a new title (also from an invoice), the checks
// before post, the delete refusals through the list and through the invoice detail's use, and
// the alter rules that open the detail.
#include <gtest/gtest.h>

#include <QSet>
#include "engine/connection.h"
#include "frame/C_DetailGrid2.h"
#include "tests/support/LibraryTestSupport.h"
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
    // Registers under the same name the fixture uses as its registry key, so the list's lookup by
    // name ends up at this form.
    DetalheDeTeste() : TF_DetailGrid2(nullptr, QStringLiteral("F_Titulo_Pagar_Detalhe"))
    {
        // The widgets are bare QWidgets parented to the form, which deletes them. They exist just
        // to be found by object name. RG_Origem is later checked for being disabled, so a name
        // dropped here breaks a test or a lookup in the list.
        for (const char* nome : {"b_parcela", "RG_Origem", "DBEdit20", "b_Empresa", "DBDateEdit1", "DBDateEdit4", "DBEdit15"}) {
            auto* w = new QWidget(this);
            w->setObjectName(QString::fromLatin1(nome));
        }
    }
    // Written by the defineAtivaOuDesativa hook that the fixture installs. It records whether the
    // list opened the detail for editing (true) or for viewing (false).
    bool ativa = false;
};
// Filled by createForm when the list asks the registry for the detail, so it is null until then.
// The tests read it inside the modal callbacks, where the form is sure to exist.
DetalheDeTeste* F_Detalhe = nullptr;

class TituloPagarTest : public librarytest::LibraryTest {
protected:
    TituloPagarTest() : LibraryTest(true)
    {
        sync();
        // FISCAL is the default user. Tests about restricted rights replace it before they create
        // the list.
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        // The add call hands back the factory registered before. It is kept because the registry
        // outlives the test and the destructor has to reinstate that entry.
        anterior = ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe"),
                                       [] { return plat::ui::createForm(F_Detalhe); });
        // The hook gets a plain Form. The static_cast holds because the factory registered just
        // above creates nothing but DetalheDeTeste; a test that registers another form type under
        // this name must replace the hook too.
        U_Titulo_Pagar::Detalhe().defineAtivaOuDesativa = [](plat::ui::Form& f, bool a) {
            static_cast<DetalheDeTeste&>(f).ativa = a;
        };
    }
    ~TituloPagarTest() override
    {
        // Some tests never create the list, in which case this deletes a null pointer, which C++
        // allows. The list goes first, then the pending deferred deletes run, and the registry and
        // hooks are reset after that, while no form of this test is left to use them.
        delete lista;
        processDeferredDeletes();
        ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe"), anterior);
        // Assigning an empty value clears all hooks at once, including any a test adds beyond the
        // one set in the constructor.
        U_Titulo_Pagar::Detalhe() = {};
    }

    // The list as the invoice detail creates it: never shown.
    TF_Titulo_Pagar& oculta()
    {
        // The result is kept in the member so that the destructor can delete it. Call this, or
        // tela(), once per test: a second call would overwrite the pointer and the first list
        // would not be deleted here.
        lista = plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar);
        return *lista;
    }
    // The list shown as a screen.
    TF_Titulo_Pagar& tela()
    {
        oculta().show();
        return *lista;
    }

    // Walks the whole query and leaves it at its end, so a test that needs a current row has to
    // locate it afterwards. Being a set, the result hides order and repeated rows: a title listed
    // twice by a join would not be noticed.
    static QSet<int> chaves(plat::db::Query& q)
    {
        QSet<int> s;
        for (q.first(); !q.eof(); q.next()) s.insert(q.field("SEQUENCIAL_TITULO_PAGAR").asInteger());
        return s;
    }
    // Reads the table directly, past the list's own SQL, to give an independent expected set. The
    // condition is pasted after WHERE and may use the alias T. A caller that joins an OR to other
    // terms must add the brackets itself.
    QSet<int> chavesNoBanco(const std::string& condicao)
    {
        QSet<int> s;
        auto st = host->prepare("SELECT SEQUENCIAL_TITULO_PAGAR FROM KALVO_FIN.TITULO_PAGAR T WHERE " + condicao);
        while (st->next()) s.insert(int(st->column(0).asInteger()));
        return s;
    }
    // Sets the three status boxes to exact states, whatever they were, and runs the search through
    // the button as a user would. Text, field and operator must be set before this call if they
    // are to count in that search.
    void pesquisa(bool abertos, bool liquidados, bool vencidos)
    {
        lista->CheckBox1->setChecked(abertos);
        lista->CheckBox2->setChecked(liquidados);
        lista->CheckBox3->setChecked(vencidos);
        lista->B_Pesquisa->click();
    }

    // The factory that was registered before the test, restored by the destructor.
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
        // Two digits padded with zero, so 3 gives CRITERIO-03 and 11 gives CRITERIO-11. The
        // padding also keeps block 1 from matching inside 11.
        const QString nome = QStringLiteral("CRITERIO-%1").arg(i, 2, 10, QLatin1Char('0'));
        int vezes = 0;
        for (const QString& l : linhas)
            if (l.contains(nome + "(I)")) {
                ++vezes;
                // ReescreveComparacao works on a whole line. With a second comparison on the line,
                // the operator chosen by the user could alter a condition that has nothing to do
                // with the search.
                EXPECT_EQ(l.count('='), 1) << l.toStdString();
            }
        // Blocks 00 to 10 occur three times in the statement and 11 to 13 once. A block added to
        // or dropped from one of the repeated places changes the count and fails here.
        EXPECT_EQ(vezes, i >= 11 ? 1 : 3) << nome.toStdString();
    }
}

TEST(TituloPagarSql, SearchValueAndOperatorRewrite)
{
    using U_Titulo_Pagar::Caixa;
    // The value is trimmed at both ends, put into the requested case and then given its wildcards:
    // " nf 12 " becomes "%NF 12%", with the inner blank kept. "Iniciado" adds the percent sign at
    // the end and "Finalizado" at the start.
    EXPECT_EQ(U_Titulo_Pagar::PreparaValorPesquisa(" nf 12 ", "Contendo", Caixa::Maiusculas), "%NF 12%");
    EXPECT_EQ(U_Titulo_Pagar::PreparaValorPesquisa(" NF ", "Iniciado", Caixa::Minusculas), "nf%");
    EXPECT_EQ(U_Titulo_Pagar::PreparaValorPesquisa(" Nf ", "Finalizado", Caixa::Identico), "%Nf");
    // Comparison operators get the trimmed value without wildcards, since a percent sign would
    // spoil a number such as 10.
    EXPECT_EQ(U_Titulo_Pagar::PreparaValorPesquisa(" 10 ", "<=", Caixa::Maiusculas), "10");
    EXPECT_EQ(U_Titulo_Pagar::ReescreveComparacao("AND T.VALOR = :VALOR", "<="), "AND T.VALOR <= :VALOR");
    EXPECT_EQ(U_Titulo_Pagar::ReescreveComparacao("AND T.NUMERO_TITULO = :N", "Contendo"), "AND T.NUMERO_TITULO LIKE :N");
    // Rewriting a rewritten line again (a reopened query) keeps one operator.
    EXPECT_EQ(U_Titulo_Pagar::ReescreveComparacao("AND T.VALOR <= :VALOR", "<="), "AND T.VALOR <= :VALOR");
    EXPECT_EQ(U_Titulo_Pagar::ReescreveComparacao("AND T.N LIKE :N", ">"), "AND T.N > :N");
    // Field 9 is the value, a number, so the text operators are not offered. Field 0 is searched
    // as text and has "Contendo" as its first choice.
    EXPECT_EQ(U_Titulo_Pagar::OperadoresDoCampo(9), (QStringList{"=", "<", "<=", ">", ">=", "<>"}));
    EXPECT_EQ(U_Titulo_Pagar::OperadoresDoCampo(0).first(), "Contendo");
}

// Each combination of the status boxes lists its set of titles (company 1 and 2 alike; FISCAL
// sees every user's titles of the species permitted to it).
struct CasoStatus {
    // One state of the status boxes, in the order that pesquisa() takes them.
    bool aberto, liquidado, vencido;
    const char* condicao;   // the titles listed, over the demo's titles of species 1 to 4 and 6
};
class StatusTest : public TituloPagarTest, public ::testing::WithParamInterface<CasoStatus> {};

TEST_P(StatusTest, ListsItsSet)
{
    const CasoStatus& c = GetParam();
    tela();
    pesquisa(c.aberto, c.liquidado, c.vencido);
    // The brackets around the case's condition matter because AND binds tighter than OR. For the
    // case with open and settled ticked, the part after OR would otherwise escape the species
    // filter and bring in settled titles of other species.
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), chavesNoBanco(std::string("T.SEQUENCIAL_ESPECIE_TITULO IN (1, 2, 3, 4, 6) AND (") + c.condicao + ")"));
}

// All eight combinations are covered. No box ticked lists the same as all three. Settled with
// overdue goes by the due date alone, so a title paid ahead of a due date still to come is left
// out, although the settled box by itself lists it.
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
    // The parameters now ask for open titles only, which would exclude the settled title 1004.
    // Reopening must still give it, because an opening by key takes no notice of the boxes.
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
    // The index is set in code and the change handler is then called directly, so that the
    // operators of field 9 are in ComboBox2 before findText looks for "<=".
    lista->ComboBox1->setCurrentIndex(9);   // "Valor"
    lista->ComboBox1Change();
    lista->ComboBox2->setCurrentIndex(lista->ComboBox2->findText("<="));
    lista->Word_Search->setText("50000");
    lista->B_Pesquisa->click();
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), chavesNoBanco("T.VALOR <= 50000 AND T.SEQUENCIAL_ESPECIE_TITULO IN (1, 2, 3, 4, 6)"));
    // Selecting the company and calling the close-up handler stands for a pick in the combo. The
    // search button is not clicked again, so the expected set shows that the handler refreshes the
    // list itself and keeps the value criterion and its operator.
    ASSERT_TRUE(lista->SelecionaEmpresa(1));
    lista->Combo_EmpresaCloseUp();
    EXPECT_EQ(chaves(*lista->Q_TituloPagar),
              chavesNoBanco("T.VALOR <= 50000 AND T.CODIGO_EMPRESA = 1 AND T.SEQUENCIAL_ESPECIE_TITULO IN (1, 2, 3, 4, 6)"));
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
    // The default text operator looks for the digits anywhere in the number, so "1176" finds a
    // number such as 1176-NF/1.
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), (QSet<int>{1002, 1003}));
    lista->ComboBox1->setCurrentIndex(7);
    lista->ComboBox1Change();
    // The letter in the year makes this text impossible to read as a date. The answer to the error
    // form is queued before the click because that form opens, and waits, inside the click.
    lista->Word_Search->setText("31/02/20x6");
    modal->then([](plat::ui::Form& f) { f.setModalResult(Result::Ok); }, "F_Erro");
    lista->B_Pesquisa->click();
    EXPECT_FALSE(lista->Q_TituloPagar->active());
}

TEST_F(TituloPagarTest, UserRestrictedToOwnTitlesAndSpeciesPermittedToTheUser)
{
    // The user is changed before the list is created and searched, so both restrictions apply from
    // its first query. With all three boxes ticked, the status cannot be what narrows the result
    // to one title.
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
    // Values are compared as text, so numbers carry the decimal comma: 10472,15 for the open value
    // of title 1005. Each entry names the title, the column and the text expected there.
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
        // An ASSERT and not an EXPECT: if the title is missing, the cursor is not on it, and the
        // column checks that follow would compare another row's values.
        ASSERT_TRUE(q.locate("SEQUENCIAL_TITULO_PAGAR", plat::Variant(c.chave))) << c.chave;
        EXPECT_EQ(q.field(c.coluna).asString(), QString::fromUtf8(c.valor)) << c.chave << " " << c.coluna;
    }
    ASSERT_TRUE(q.locate("SEQUENCIAL_TITULO_PAGAR", plat::Variant(1007)));
    // The check covers just the end of the text, the rate itself, and leaves whatever stands
    // before the dash open.
    EXPECT_TRUE(q.field("COTACAO_DIA").asString().endsWith(" - 5,472")) << q.field("COTACAO_DIA").asString().toStdString();
}


// ---- New titles ----

TEST_F(TituloPagarTest, NewTitleDefaults)
{
    tela();
    // The combo is set to company 2 while the current company is still 1, so the two sources of
    // the defaults can be told apart: the title's company comes from the combo and the collecting
    // company from the parameters.
    ASSERT_TRUE(lista->SelecionaEmpresa(2));
    plat::db::Query& q = *lista->Q_TituloPagar;
    q.insert();
    // The key is already there after insert, before any post. It starts at 2000, clear of the demo
    // titles used here, which are numbered from 1001.
    EXPECT_GE(q.field("SEQUENCIAL_TITULO_PAGAR").asInteger(), 2000);
    EXPECT_EQ(q.field("CODIGO_EMPRESA").asInteger(), 2);   // the combo's company
    EXPECT_EQ(q.field("CODIGO_EMPRESA_LOCAL").asInteger(), 1);   // from the current company's parameters
    EXPECT_EQ(q.field("RAZAO_SOCIAL_LOCAL").asString(), QString::fromUtf8("Frigorífico Rio Clarete Ltda"));
    EXPECT_EQ(q.field("ORIGEM").asString(), "D");
    EXPECT_EQ(q.field("USUARIO_CRIACAO").asString(), "FISCAL");
    EXPECT_EQ(q.field("MODALIDADE_PAGAMENTO").asString(), "00");
    for (const char* c : {"VALOR", "VALOR_PAGO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA", "TAXA_BOLETO", "VALOR_FECHAMENTO_CAMBIO"})
        EXPECT_EQ(q.field(c).asFloat(), 0.0) << c;
    EXPECT_EQ(q.field("TIPO_DESCONTO").asString(), "P");
    EXPECT_EQ(q.field("DESC_TIPO_DESCONTO").asString(), "%");
    EXPECT_EQ(q.field("SEQUENCIAL_ESPECIE_TITULO").asInteger(), 1);
    EXPECT_EQ(q.field("CODIGO_ESPECIE").asString(), "DUP");
    EXPECT_EQ(q.field("DESCRICAO_ESPECIE_TITULO").asString(), "DUPLICATA");
    EXPECT_EQ(q.field("CODIGO_INDICE").asInteger(), 1);
    EXPECT_EQ(q.field("DESCRICAO_INDICE").asString(), "REAL");
    EXPECT_EQ(q.field("DATA_EMISSAO").asFloat(), plat::DateTime::today().days());
    // Drops the unsaved title so that the second insert starts from fresh defaults under another
    // company.
    q.cancel();
    // "<Todas>" takes the current company; its collecting company comes from that company.
    host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(2); END;");
    // Key 0 selects "<Todas>". As that is no company a title can belong to, the default falls back
    // to the current one, now 2, whose collecting company is 1.
    ASSERT_TRUE(lista->SelecionaEmpresa(0));
    q.insert();
    EXPECT_EQ(q.field("CODIGO_EMPRESA").asInteger(), 2);
    EXPECT_EQ(q.field("CODIGO_EMPRESA_LOCAL").asInteger(), 1);
    q.cancel();
}

TEST_F(TituloPagarTest, UserWithoutPermittedSpeciesGetsKeyZeroAndThePostIsRefused)
{
    host->execute("INSERT INTO KALVO.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('EXPEDICAO', 1)");
    host->session().user = "EXPEDICAO";
    tela();
    plat::db::Query& q = *lista->Q_TituloPagar;
    q.insert();
    // Without a permitted species the key becomes 0 while the code stays null. Insert itself
    // succeeds, and the refusal waits until post.
    EXPECT_EQ(q.field("SEQUENCIAL_ESPECIE_TITULO").asInteger(), 0);
    EXPECT_TRUE(q.field("CODIGO_ESPECIE").isNull());
    // Supplier key and name are filled in because a title without a supplier name is refused with
    // a message of its own, which would hide the species check meant here.
    q.field("CODIGO_FORNECEDOR").setValue(2003);
    q.field("RAZAO_SOCIAL_FORNECEDOR").setValue(QStringLiteral("Embalagens Cerrado Ind. e Com. Ltda"));
    dialogs->expect(MsgType::Error, QString::fromUtf8("Espécie de título não permitida para o usuário! Por favor, verifique!"));
    // The user has already been shown the message, so the post is stopped with a SilentAbort. The
    // dataset stays in insert state and the typed title is not lost.
    EXPECT_THROW(q.post(), plat::SilentAbort);
    EXPECT_EQ(q.state(), plat::db::DataSetState::Insert);
}

TEST_F(TituloPagarTest, TitleAddedFromAnInvoiceIsPrefilledShownAndStored)
{
    oculta();
    // Set inside the callback and checked after the call. If the detail were never shown, the
    // expectations in the callback would not run and the test would otherwise pass without having
    // checked them.
    bool mostrado = false;
    // Runs while AdicionaTituloDaNota is waiting in the modal detail, the moment when the new
    // title is filled in but not yet stored. The captures by reference are sound because the call
    // returns before this test function ends.
    modal->then([&](plat::ui::Form& f) {
        mostrado = true;
        plat::db::Query& q = *lista->Q_TituloPagar;
        EXPECT_EQ(q.state(), plat::db::DataSetState::Insert);
        EXPECT_EQ(q.field("SEQUENCIAL_NOTA_ENTRADA").asInteger(), 9);
        EXPECT_EQ(q.field("CODIGO_EMPRESA").asInteger(), 1);
        EXPECT_EQ(q.field("CODIGO_EMPRESA_LOCAL").asInteger(), 1);
        EXPECT_EQ(q.field("CODIGO_FORNECEDOR").asInteger(), 2001);
        // Invoice 9 is dated nine days before today in the demo data. The issue date, the original
        // due date and the due date all start from that day, not from today as in a title typed by
        // hand.
        const double entrada = plat::DateTime::today().days() - 9;
        for (const char* c : {"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO"}) EXPECT_EQ(q.field(c).asFloat(), entrada) << c;
        EXPECT_EQ(q.field("ORIGEM").asString(), "M");
        EXPECT_EQ(q.field("VALOR").asFloat(), 198300.0);
        EXPECT_EQ(q.field("NUMERO_TITULO").asString(), "1176-NF");
        // The invoice gives no bank number, and the title gets a single dot in its place, which is
        // also what reaches the table.
        EXPECT_EQ(q.field("NUMERO_TITULO_BANCO").asString(), ".");
        EXPECT_EQ(q.field("CODIGO_EMPENHO").asString(), "3.1.01");
        EXPECT_EQ(q.field("CODIGO_ESPECIE").asString(), "DUP");
        EXPECT_EQ(q.field("RAZAO_SOCIAL_FORNECEDOR").asString(), QString::fromUtf8("Fazenda Santa Luzia - José Aparecido Moraes"));
        EXPECT_TRUE(lista->titulo);
        EXPECT_TRUE(F_Detalhe->ativa);
        // The origin is fixed at "M" for a title made from an invoice, so the user must not be
        // able to change it in the detail.
        EXPECT_FALSE(f.findChild<QWidget*>("RG_Origem")->isEnabled());
        // The title is stored first and the form closed with Ok afterwards, the order in which a
        // user would save and leave. The count after the call then reads the stored row.
        static_cast<DetalheDeTeste&>(f).Grava();
        f.setModalResult(Result::Ok);
    }, "F_Titulo_Pagar_Detalhe");
    EXPECT_TRUE(lista->AdicionaTituloDaNota({9, QStringLiteral("3.1.01")}));
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 9 AND NUMERO_TITULO = '1176-NF' "
                           "AND ORIGEM = 'M' AND VALOR = 198300 AND NUMERO_TITULO_BANCO = '.' AND SEQUENCIAL_ESPECIE_TITULO = 1 "
                           "AND CODIGO_USUARIO IS NOT NULL AND DATA_CRIACAO IS NOT NULL").asInteger(), 1);
}

TEST_F(TituloPagarTest, InvoiceOfACustomerThatIsNoSupplierGetsNoTitle)
{
    oculta();
    dialogs->expect(MsgType::Warning, QString::fromUtf8("Atenção! Este cliente não é um fornecedor!"));
    EXPECT_FALSE(lista->AdicionaTituloDaNota({4, QString()}));
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 4").asInteger(), 0);
}

// ---- Checks before post ----

struct CasoRecusaTitulo {
    // Becomes part of the test's name through the generator at the end of the table, so it has to
    // be unique in the table and made of letters and digits, as GoogleTest requires.
    const char* nome;
    int chave;
    const char* preparo;       // SQL run before the title is opened (may be empty)
    // Field values typed into the title before the post, in this order. The list is empty where
    // the SQL preparation alone brings about the refusal.
    std::vector<std::pair<const char*, plat::Variant>> campos;
    MsgType tipo;
    const char* mensagem;
};
class RecusaTest : public TituloPagarTest, public ::testing::WithParamInterface<CasoRecusaTitulo> {};

TEST_P(RecusaTest, ShowsItsMessageAndKeepsTheTitleInEdit)
{
    const CasoRecusaTitulo& c = GetParam();
    // The preparation runs before the title is opened, so that the list reads the altered data.
    // The test looks at the first character, so a case without SQL passes an empty string and
    // never a null pointer.
    if (*c.preparo) host->execute(c.preparo);
    oculta().AbrePorChave(c.chave);
    plat::db::Query& q = *lista->Q_TituloPagar;
    // An empty result would make the edit and the field changes below act on no title at all, so
    // the test stops here.
    ASSERT_FALSE(q.isEmpty());
    q.edit();
    for (const auto& [campo, v] : c.campos) q.field(campo).setValue(v);
    dialogs->expect(c.tipo, QString::fromUtf8(c.mensagem));
    EXPECT_THROW(q.post(), plat::SilentAbort);
    EXPECT_EQ(q.state(), plat::db::DataSetState::Edit);
    for (const auto& [campo, v] : c.campos) EXPECT_EQ(q.field(campo).value(), v) << campo;   // typed values kept
}

// Each case breaks one rule on a demo title. For the two company cases the user's right to company
// 2 is removed first and the title then points to it. A species that is not permitted and one that
// does not exist give the same message. Title 1004 is used for the payee because it is already
// approved.
INSTANTIATE_TEST_SUITE_P(
    AntesDeGravar, RecusaTest,
    ::testing::Values(
        CasoRecusaTitulo{"SemFornecedor", 1001, "", {{"RAZAO_SOCIAL_FORNECEDOR", plat::Variant::null()}}, MsgType::Error, "Fornecedor inexistente ou inativo!"},
        CasoRecusaTitulo{"MatriculaDeOutraEmpresa", 1007, "UPDATE KALVO_ACAD.CURSO SET CODIGO_EMPRESA = 2",
                   {{"ORIGEM", plat::Variant("C")}, {"DOCUMENTO", plat::Variant("1")}}, MsgType::Error,
                   "A matrícula informada não pertence a mesma empresa do título!"},
        CasoRecusaTitulo{"FornecedorInativo", 1001, "UPDATE KALVO_MAT.FORNECEDOR SET SITUACAO = 'I' WHERE CODIGO_FORNECEDOR = 2001", {},
                   MsgType::Error, "ATENÇÃO: Este fornecedor está inativo !"},
        CasoRecusaTitulo{"EntidadeInativa", 1001, "UPDATE KALVO_MAT.FORNECEDOR SET ID_ENTIDADE = 3001 WHERE CODIGO_FORNECEDOR = 2001", {},
                   MsgType::Error, "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "},
        CasoRecusaTitulo{"ContratoFaltando", 1008, "", {{"ID_CONTRATO", plat::Variant::null()}}, MsgType::Warning, "É necessário informar o contrato !"},
        CasoRecusaTitulo{"ContratoDeOutroFornecedor", 1001, "", {{"ORIGEM", plat::Variant("T")}, {"ID_CONTRATO", plat::Variant(1)}},
                   MsgType::Warning, "Este contrato não pertence a este fornecedor !"},
        CasoRecusaTitulo{"EmpresaNaoPermitida", 1001, "DELETE FROM KALVO.USUARIO_EMPRESA WHERE USUARIO = 'FISCAL' AND CODIGO_EMPRESA = 2",
                   {{"CODIGO_EMPRESA", plat::Variant(2)}}, MsgType::Error, "Empresa não permitida para este usuário! "},
        CasoRecusaTitulo{"LocalNaoPermitido", 1001, "DELETE FROM KALVO.USUARIO_EMPRESA WHERE USUARIO = 'FISCAL' AND CODIGO_EMPRESA = 2",
                   {{"CODIGO_EMPRESA_LOCAL", plat::Variant(2)}}, MsgType::Error, "Local de Cobrança não permitido para este usuário! "},
        CasoRecusaTitulo{"DescontoSemData", 1001, "", {{"DESCONTO", plat::Variant(0.01)}}, MsgType::Error,
                   "Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por favor, verifique!"},
        CasoRecusaTitulo{"EspecieNaoPermitida", 1001, "", {{"CODIGO_ESPECIE", plat::Variant("FAT")}}, MsgType::Error,
                   "Espécie de título não permitida para o usuário! Por favor, verifique!"},
        CasoRecusaTitulo{"EspecieInexistente", 1001, "", {{"CODIGO_ESPECIE", plat::Variant("XYZ")}}, MsgType::Error,
                   "Espécie de título não permitida para o usuário! Por favor, verifique!"},
        CasoRecusaTitulo{"FavorecidoDeTituloAprovado", 1004, "", {{"CODIGO_FAVORECIDO", plat::Variant(2003)}}, MsgType::Error,
                   "Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário desfaça o processo de aprovação!"}),
    [](const ::testing::TestParamInfo<CasoRecusaTitulo>& i) { return std::string(i.param.nome); });

TEST_F(TituloPagarTest, PostSetsTheRebateFromOccurrencesTheDiscountKindAndStoresTruncatedDates)
{
    oculta().AbrePorChave(1005);
    plat::db::Query& q = *lista->Q_TituloPagar;
    q.edit();
    // The 99 typed here must not survive: post replaces it with 250, the total of the title's
    // occurrences.
    q.field("ABATIMENTO").setValue(99.0);
    q.field("DESC_TIPO_DESCONTO").setValue(QStringLiteral("$"));
    // The fraction .75 stands for 18:00. The table must hold the plain day, TRUNC(SYSDATE) + 20,
    // because a leftover time would upset comparisons of the due date with whole days.
    q.field("DATA_VENCIMENTO").setValue(plat::DateTime(plat::DateTime::today().days() + 20.75));
    q.field("MULTA").setValue(plat::Variant::null());
    q.post();
    EXPECT_EQ(q.field("ABATIMENTO").asFloat(), 250.0);
    EXPECT_EQ(q.field("TIPO_DESCONTO").asString(), "V");
    // The post has already set the derived values in the dataset. This call writes them to the
    // table, which is why the count on the stored row comes after it and the field checks before.
    // The null penalty arrives there as 0.
    C_DetailGrid::GravaNaTransacao(q, nullptr, [] {});
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1005 AND ABATIMENTO = 250 "
                           "AND TIPO_DESCONTO = 'V' AND MULTA = 0 AND DATA_VENCIMENTO = TRUNC(SYSDATE) + 20").asInteger(), 1);
}

struct CasoEmissao {
    int dias;        // issue date, days from today
    // True where the post must succeed and leave the dataset browsing, false where it must warn
    // and keep the insert open.
    bool aceita;
};
class EmissaoTest : public TituloPagarTest, public ::testing::WithParamInterface<CasoEmissao> {};

TEST_P(EmissaoTest, IssueDateOfANewExpenseLiesWithinTheParameterWindow)
{
    tela();
    plat::db::Query& q = *lista->Q_TituloPagar;
    q.insert();
    // A supplier is needed here too, or the post would be refused before the issue date could
    // decide the outcome.
    q.field("CODIGO_FORNECEDOR").setValue(2003);
    q.field("RAZAO_SOCIAL_FORNECEDOR").setValue(QStringLiteral("Embalagens Cerrado Ind. e Com. Ltda"));
    q.field("DATA_EMISSAO").setValue(plat::DateTime(plat::DateTime::today().days() + GetParam().dias));
    if (GetParam().aceita) {
        q.post();
        EXPECT_EQ(q.state(), plat::db::DataSetState::Browse);
    } else {
        // The expected text runs up to the first date, the earliest day allowed, which is five
        // days before today.
        dialogs->expect(MsgType::Warning, QString::fromUtf8("Data de Emissão não permitida!\r Informe uma data entre ") +
                                              plat::DateTime(plat::DateTime::today().days() - 5).toQDate().toString("dd/MM/yyyy"));
        EXPECT_THROW(q.post(), plat::SilentAbort);
        EXPECT_EQ(q.state(), plat::db::DataSetState::Insert);
    }
}

// The cases sit on both edges of the window. Today and five days back are accepted, six days back
// and tomorrow are refused, so both limits belong to the window.
INSTANTIATE_TEST_SUITE_P(Janela, EmissaoTest,
                         ::testing::Values(CasoEmissao{0, true}, CasoEmissao{-5, true}, CasoEmissao{-6, false}, CasoEmissao{1, false}));

// ---- Delete ----

struct CasoExclusao {
    const char* nome;
    int chave;
    const char* preparo;
    const char* mensagem;   // empty: deleted after the confirmation
};
// Two empty fixtures over the same case type, because the screen and the invoice detail need
// separate tables: the same title may be refused on one path and deleted on the other.
class ExclusaoTelaTest : public TituloPagarTest, public ::testing::WithParamInterface<CasoExclusao> {};
class ExclusaoNotaTest : public TituloPagarTest, public ::testing::WithParamInterface<CasoExclusao> {};

const char* const kOrigem = "Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, Adiantamentos e Conversão por suas respectivas Telas!";
const char* const kAprovado = "Atenção! Não é permitido excluir um título já aprovado!";
const char* const kVistado = "Atenção! Não é permitido excluir um título já vistado!";
const char* const kReprovado = "Atenção! Não é permitido excluir um título reprovado!";

// Shared by both delete paths, which differ just in the callback that starts the deletion. The
// dialogs are scripted before it runs, since they open inside it. The outcome is read from the
// table, not from the list, so a row gone from the grid but still stored would be caught.
void confereExclusao(librarytest::LibraryTest& t, plat::ui::ScopedScriptedDialogs& dialogs, const CasoExclusao& c,
                     engine::Connection& host, const std::function<void()>& exclui)
{
    (void)t;
    // The record editor's confirmation comes first; the delete checks run as the row is deleted.
    dialogs->expect(MsgType::Confirmation, "Deseja excluir registro?", Result::Yes);
    // A refusal appears as a second dialog, after the user has answered Yes. Title 1007 with an
    // approval row, for example, asks first and then shows the approved message.
    if (*c.mensagem) dialogs->expect(MsgType::Information, QString::fromUtf8(c.mensagem));
    exclui();
    const long long resta = host.scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = " +
                                        std::to_string(c.chave)).asInteger();
    // A case with a message must leave its one row in place; a case without one must leave none.
    EXPECT_EQ(resta, *c.mensagem ? 1 : 0);
}

TEST_P(ExclusaoTelaTest, FromTheScreen)
{
    const CasoExclusao& c = GetParam();
    if (*c.preparo) host->execute(c.preparo);
    tela();
    pesquisa(true, true, true);
    // The delete button acts on the current row, so the title has to be found first. All three
    // boxes are ticked above so that its status cannot keep it out of the list.
    ASSERT_TRUE(lista->Q_TituloPagar->locate("SEQUENCIAL_TITULO_PAGAR", plat::Variant(c.chave)));
    confereExclusao(*this, dialogs, c, *host, [&] { lista->B_Exclui->click(); });
    // A stored deletion is recorded in the audit log with the title's data.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.LOG_KALVO WHERE FORM = 'F_Titulo_Pagar' AND ACTION = 'EXCLUSAO' "
                           "AND OBSERVACAO LIKE 'Número: INV-77812; Emissao: %; Valor: 12.500,00; %'").asInteger(),
              *c.mensagem ? 0 : 1);
}

TEST_P(ExclusaoNotaTest, FromTheInvoiceDetail)
{
    const CasoExclusao& c = GetParam();
    if (*c.preparo) host->execute(c.preparo);
    oculta();
    // The return value tells the invoice detail whether the title is gone: true for the case
    // without a message, false for a refusal.
    confereExclusao(*this, dialogs, c, *host, [&] { EXPECT_EQ(lista->ExcluiTituloDaNota(c.chave), !*c.mensagem); });
}

// Title 1007 can be deleted as it stands. Changing its origin to "O" makes the origin the one
// reason for the refusal.
const char* const kConversao = "UPDATE KALVO_FIN.TITULO_PAGAR SET ORIGEM = 'O' WHERE SEQUENCIAL_TITULO_PAGAR = 1007";
const char* const kAprovacao = "INSERT INTO KALVO_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO) VALUES (90, 1007, '%s')";
// Builds the insert of one approval row for title 1007, with the kind A, V or R put in place of
// %s. The text fits well within the 300 bytes, and returning a std::string copies it out of the
// local buffer.
std::string aprovacao(const char* tipo)
{
    char b[300];
    std::snprintf(b, sizeof b, kAprovacao, tipo);
    return b;
}
// The cases keep the c_str() pointers of these strings. They must therefore live at namespace
// scope for the whole run and be defined above the tables; a temporary string in the table would
// leave a dangling pointer.
const std::string kAprovadoSql = aprovacao("A"), kVistoSql = aprovacao("V"), kReprovadoSql = aprovacao("R");

// From the screen the origin decides first for 1001, 1008 and 1009. The approval cases therefore
// use 1007, whose origin allows deletion, and the last case shows that the same title without an
// approval row is deleted.
INSTANTIATE_TEST_SUITE_P(
    Regras, ExclusaoTelaTest,
    ::testing::Values(CasoExclusao{"NotaEntrada", 1001, "", kOrigem}, CasoExclusao{"Contrato", 1008, "", kOrigem},
                      CasoExclusao{"Adiantamento", 1009, "", kOrigem}, CasoExclusao{"Conversao", 1007, kConversao, kOrigem},
                      CasoExclusao{"Aprovado", 1007, kAprovadoSql.c_str(), kAprovado},
                      CasoExclusao{"Vistado", 1007, kVistoSql.c_str(), kVistado},
                      CasoExclusao{"Reprovado", 1007, kReprovadoSql.c_str(), kReprovado},
                      CasoExclusao{"OutrasDespesas", 1007, "", ""}),
    [](const ::testing::TestParamInfo<CasoExclusao>& i) { return std::string(i.param.nome); });

// Title 1001, refused on the screen for its invoice origin, is deleted here, because this is the
// path meant for it. Contract, advance and conversion titles stay refused, and so do the approved
// 1004 and the endorsed 1006.
INSTANTIATE_TEST_SUITE_P(
    Regras, ExclusaoNotaTest,
    ::testing::Values(CasoExclusao{"AprovadoDaNota", 1004, "", kAprovado}, CasoExclusao{"VistadoDaNota", 1006, "", kVistado},
                      CasoExclusao{"Contrato", 1008, "", kOrigem}, CasoExclusao{"Adiantamento", 1009, "", kOrigem},
                      CasoExclusao{"Conversao", 1007, kConversao, kOrigem},
                      CasoExclusao{"Reprovado", 1007, kReprovadoSql.c_str(), kReprovado},
                      CasoExclusao{"TituloDaNota", 1001, "", ""}),
    [](const ::testing::TestParamInfo<CasoExclusao>& i) { return std::string(i.param.nome); });

TEST_F(TituloPagarTest, InvoiceDetailCannotDeleteOrAlterATitleTheUserDoesNotSee)
{
    // COMPRAS does not see title 1001, so the list finds nothing under that key. Both calls then
    // warn and return false; no confirmation is scripted, since the deletion must not get as far
    // as asking.
    host->session().user = "COMPRAS";
    oculta();
    dialogs->expect(MsgType::Warning, QString::fromUtf8("Usuário não possui direitos para excluir este vencimento !"));
    EXPECT_FALSE(lista->ExcluiTituloDaNota(1001));
    dialogs->expect(MsgType::Warning, QString::fromUtf8("Usuário não possui direitos para alterar este vencimento !"));
    EXPECT_FALSE(lista->AlteraTituloDaNota(1001));
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1001").asInteger(), 1);
}

// ---- Alter ----

struct CasoAltera {
    const char* nome;
    int chave;
    const char* preparo;
    // True where the detail must open for editing, false where it must open for viewing. In both
    // cases it opens and AlteraTituloDaNota returns true.
    bool edita;
};
class AlteraTest : public TituloPagarTest, public ::testing::WithParamInterface<CasoAltera> {};

TEST_P(AlteraTest, OpensTheDetailForEditingOrViewing)
{
    const CasoAltera& c = GetParam();
    if (*c.preparo) host->execute(c.preparo);
    oculta();
    bool mostrado = false;
    modal->then([&](plat::ui::Form&) {
        mostrado = true;
        EXPECT_EQ(F_Detalhe->ativa, c.edita);
        // The dataset state has to agree with the flag given to the detail. Active fields over a
        // browsing dataset, or the reverse, would let the screen and the data drift apart.
        EXPECT_EQ(lista->Q_TituloPagar->state(), c.edita ? plat::db::DataSetState::Edit : plat::db::DataSetState::Browse);
        // The detail works on the list's own query, not on a copy, so what is typed there changes
        // the list's current row.
        EXPECT_EQ(F_Detalhe->MainTable.data(), lista->Q_TituloPagar);
        EXPECT_FALSE(F_Detalhe->B_Novo->isVisibleTo(F_Detalhe));
        F_Detalhe->setModalResult(Result::Ok);
    }, "F_Titulo_Pagar_Detalhe");
    EXPECT_TRUE(lista->AlteraTituloDaNota(c.chave));
    EXPECT_TRUE(mostrado);
    // The log text is prepared when editing starts, with the title's data before any change, and
    // begins with its key, as in "Chave: 1001; Emissao: ". Viewing needs none, so it is checked
    // for the editing cases alone.
    if (c.edita) EXPECT_TRUE(lista->Log_Kalvo.startsWith(QStringLiteral("Chave: %1; Emissao: ").arg(c.chave))) << lista->Log_Kalvo.toStdString();
}

// The endorsed title 1006 opens for viewing at first. With ALTERA_TITULO_PAGAR set to 1 for
// company 1 the same title opens for editing, so the parameter alone makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Regras, AlteraTest,
    ::testing::Values(CasoAltera{"SemAprovacao", 1001, "", true}, CasoAltera{"VistadoSemLiberacao", 1006, "", false},
                      CasoAltera{"VistadoComLiberacao", 1006, "UPDATE KALVO_FIN.PARAMETROS SET ALTERA_TITULO_PAGAR = 1 WHERE CODIGO_EMPRESA = 1", true}),
    [](const ::testing::TestParamInfo<CasoAltera>& i) { return std::string(i.param.nome); });

TEST_F(TituloPagarTest, AlterWithoutTheDetailScreenSaysItIsNotAvailable)
{
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe"), {});
    tela();
    pesquisa(true, true, true);
    modal->then([](plat::ui::Form& f) { f.setModalResult(Result::Ok); }, "F_Erro");
    lista->B_Altera->click();
}

// ---- The species condition of the look-ups ----

TEST_F(TituloPagarTest, PermittedSpeciesConditionBindsTheUser)
{
    // Condition and bound values are fetched anew on each call, so a change of the session's user
    // takes effect at once. The two belong together: the values fill the parameters named in the
    // condition.
    auto descricao = [](const char* codigo) {
        return U_KALVO::BuscaCampo("KALVO_FIN.ESPECIE_TITULO", "DESCRICAO", "CODIGO_ESPECIE",
                                   U_Titulo_Pagar::CondicaoEspeciePermitida(), QString::fromLatin1(codigo),
                                   U_Titulo_Pagar::ValoresEspeciePermitida());
    };
    EXPECT_EQ(descricao("DUP").toString(), "DUPLICATA");
    host->session().user = "COMPRAS";
    EXPECT_EQ(descricao("DUP").toString(), "DUPLICATA");
    EXPECT_TRUE(descricao("TIT").isNull());
    // The user's name must travel as a bound value and not stand in the text of the condition.
    EXPECT_FALSE(U_Titulo_Pagar::CondicaoEspeciePermitida().contains("COMPRAS"));
    // A user name with a quote changes nothing in the statement.
    host->session().user = "O'NEIL";
    // With no species granted the look-up finds nothing. The quote in the name neither causes a
    // statement error nor widens the condition.
    EXPECT_TRUE(descricao("DUP").isNull());
    host->execute("INSERT INTO KALVO_FIN.ESPECIE_TITULO_USUARIO (ID_ESPECIE_TITULO, USUARIO) VALUES (2, 'O''NEIL')");
    // Once species 2 is granted to this name, its title is found, which shows that the name
    // reaches the database whole, quote included. The doubled quote in the insert is just SQL's
    // way of writing one inside a literal.
    EXPECT_EQ(descricao("TIT").toString(), QString::fromUtf8("TÍTULO"));
}

TEST_F(TituloPagarTest, OverdueCattleTitlePickedInTheGridGetsANewDueDateStored)
{
    // A note longer than the 255 characters the list reads.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET OBSERVACAO = RPAD('Primeira parcela - 62 bois gordos', 600, '.') "
                  "WHERE SEQUENCIAL_TITULO_PAGAR = 1002");
    tela();
    // The text goes in before pesquisa() because that call runs the search. "1176" alone matches
    // 1002 and 1003; the overdue box leaves 1002.
    lista->Word_Search->setText("1176");
    pesquisa(false, false, true);
    ASSERT_EQ(chaves(*lista->Q_TituloPagar), (QSet<int>{1002}));
    const double novo = plat::DateTime::today().days() + 10;
    modal->then([&](plat::ui::Form&) {
        EXPECT_TRUE(F_Detalhe->ativa);
        // Sets the date on the list's query, as a bound field of the detail would, since the
        // detail edits that same dataset.
        lista->Q_TituloPagar->field("DATA_VENCIMENTO").setValue(plat::DateTime(novo));
        F_Detalhe->Grava();
        F_Detalhe->setModalResult(Result::Ok);
    }, "F_Titulo_Pagar_Detalhe");
    lista->B_Altera->click();
    // The new date is a whole number of days, so an exact comparison is sound. The count below
    // then guards the other columns: a length of 600 proves that the note, read by the list up to
    // 255 characters, was not written back cut short.
    EXPECT_EQ(host->scalar("SELECT DATA_VENCIMENTO FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1002").asReal(), novo);
    // Every other stored column keeps its value.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1002 AND VALOR = 99150 "
                           "AND NUMERO_TITULO = '1176-NF/1' AND MULTA = 1983 AND LENGTH(OBSERVACAO) = 600 "
                           "AND SEQUENCIAL_NOTA_ENTRADA = 9 AND CODIGO_EMPENHO = '3.1.01' AND SITUACAO_APROVACAO = 'N'").asInteger(), 1);
}

TEST_F(TituloPagarTest, PagForBoxListsTheOpenAndOverdueAndLeavesWhenSettledIsTicked)
{
    tela();
    lista->CheckBox2->click();   // "Liquidados"
    // Ticking "PagFor" must by itself tick open and overdue and clear the settled box that was
    // ticked just before. The search that follows relies on this, as the test sets no other box.
    lista->CheckBox4->click();   // "PagFor"
    EXPECT_TRUE(lista->CheckBox1->isChecked());
    EXPECT_FALSE(lista->CheckBox2->isChecked());
    EXPECT_TRUE(lista->CheckBox3->isChecked());
    EXPECT_TRUE(lista->CheckBox4->isChecked());
    lista->B_Pesquisa->click();
    EXPECT_EQ(chaves(*lista->Q_TituloPagar), (QSet<int>{1005}));   // awaiting the bank's return
    // The exclusion works in the other direction as well: ticking the settled box clears "PagFor".
    lista->CheckBox2->click();
    EXPECT_FALSE(lista->CheckBox4->isChecked());
}

TEST_F(TituloPagarTest, AChangedNoteIsStoredAsTyped)
{
    oculta().AbrePorChave(1001);
    plat::db::Query& q = *lista->Q_TituloPagar;
    q.edit();
    q.field("OBSERVACAO").setValue(QStringLiteral("Pagar após conferência do romaneio"));
    // No post is called before this, unlike in the rebate test, so the change is still pending in
    // the edited row and storing it has to include it.
    C_DetailGrid::GravaNaTransacao(q, nullptr, [] {});
    EXPECT_EQ(host->scalar("SELECT OBSERVACAO FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1001").asText(),
              "Pagar após conferência do romaneio");
}

} // namespace
