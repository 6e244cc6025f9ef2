// The bar-code side of the payment-instruction editor on its bank tabs: a typeable line cut into
// the instruction by the bank's layout and corrected in the layout grid, the slip bank defaulting
// the bar-code type, the credit banks checked by tab, the Citibank branch and the INSS code.
#include <gtest/gtest.h>

#include <tuple>
#include <QAbstractButton>

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Boletos.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Handlers.h"
#include "tests/payables/TituloPagarListaFixture.h"
#include "platform/core/Utf8.h"

namespace {

using plat::db::Query;
using plat::ui::MsgType;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
using U_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade;

using plat::u;

// Three blocks of 10, 11 and 11 digits, each ending in its own check digit (7, 5 and 2), then the
// general digit 4 at position 33, the due-date factor 1688 at 34 to 37 and the value 0000080000 at
// 38 to 47.
const char* const kLinhaSantanderModalidade = "03399123475670000000507300301012416880000080000";
// The same slip as 44 digits: 0339, the general digit 4, the factor 1688, the value 0000080000
// and, from position 20, the blocks' remaining digits without their check digits: 91234,
// 5670000000 and 0730030101. In that last stretch 0000000073003 lies at 28 to 40 and 101 at 42 to
// 44. The tests compare this constant with what the typeable line yields, so the two must change
// together.
const char* const kCodigoSantanderModalidade = "03394168800000800009123456700000000730030101";

// Each test here works on instruction 1753 of title 1752. instrucao writes the starting row to the
// database before the editor opens, edita opens it and runs the test's steps, digita enters text,
// campo reads the row still being edited and guardado reads what was stored once the editor is
// done.
class EditorCodBarTest : public payablestest::TituloPelaListaTest {
protected:
    // The SICOOB slip of the packaging title EMB-3302 made a slip of another paying bank.
    void instrucao(int banco, const char* modalidade, int bancoFornecedor, int tipo = 0)
    {
        // Only the bar code and the typeable line are emptied; other slip columns such as
        // NOSSO_NUMERO keep what the row had, so a test that needs them null must clear them
        // itself. A tipo of 0 is stored as NULL, whereas a bancoFornecedor of 0 is stored as the
        // number 0.
        host->execute("UPDATE KALVO_FIN.TITULO_PAGAR_MODALIDADE SET CODIGO_BANCO_MODALIDADE = :1, MODALIDADE_PAGAMENTO = :2,"
                      " CODIGO_BANCO_FORNECEDOR = :3, ID_TIPO_CODBAR = :4, CODIGO_BARRA_BOLETO = NULL, LINHA_DIGITAVEL_BOLETO = NULL"
                      " WHERE ID_TITULO_PAGAR_MODALIDADE = 1753",
                      {banco, std::string(modalidade), bancoFornecedor, tipo ? engine::Value(tipo) : engine::Value()});
    }
    // Opens the instruction in the editor through the title's detail and runs acao on it; the
    // editor is then saved when grava, else left.
    void edita(const std::function<void(TF_Titulo_Pagar_Detalhe_Modalidade&)>& acao, bool grava = false)
    {
        abre(1752, [&](TF_Titulo_Pagar_Detalhe& d) {
            // The detail must stand on row 1753 before its edit button is clicked. A failed ASSERT
            // returns from this lambda only, so the editor is then not opened and acao does not
            // run.
            ASSERT_TRUE(d.Q_Titulo_Modalidade->locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), plat::Variant(1753)));
            // The step is registered before the click that opens the editor, and is tied to the
            // form by its name.
            modal->then([&](plat::ui::Form& e) {
                auto& m = dynamic_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(e);
                acao(m);
                // acao may already have closed the editor, hence the visibility check. After a
                // save that leaves the form open, the block below still cancels and exits, so the
                // title's detail gets control back either way.
                if (grava && m.isVisible()) m.B_Grava->click();
                if (m.isVisible()) {
                    m.Cancela();
                    m.B_Sair->click();
                }
            }, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"));
            d.SpeedButton2->click();
        });
    }
    // Types the text into the edit and leaves it (a refused exit keeps the focus there).
    static void digita(TF_Titulo_Pagar_Detalhe_Modalidade& m, const char* edit, const QString& texto, const char* proximo)
    {
        auto* e = m.ctl<QLineEdit>(edit);
        // The assertion leaves digita only; the calling test goes on with its next line, with the
        // failure recorded.
        ASSERT_TRUE(e) << edit;
        m.setActiveControl(e);
        e->setText(texto);
        // setText does not emit textEdited, which Qt keeps for input by the user, so for a
        // data-bound edit the signal is sent by hand as if the text had been typed.
        if (auto* d = dynamic_cast<plat::ui::DbEdit*>(e)) d->textEdited(texto);
        // Moving the focus is what sets off the check made on leaving the edit. runHandler takes
        // in a refusal, so the test can go on to look at the focus and the row.
        plat::ui::runHandler([&] { m.setActiveControl(m.ctl(proximo)); });
    }
    // Reads the row as it is in the open editor, saved or not. Comparing the result with QString()
    // does not tell null from empty text, because Qt holds the two equal; tests that care ask the
    // field's isNull().
    static QString campo(TF_Titulo_Pagar_Detalhe_Modalidade& m, const char* nome) { return m.linha()->field(QString::fromLatin1(nome)).asString(); }
    std::string guardado(const char* coluna)
    {
        // coluna is joined into the statement as it stands, so it has to be the exact name of a
        // column. The query goes to the database and sees only what the editor has written there.
        return host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = 1753").asText();
    }
};

// Follows one slip from typed line to stored row: leaving the edit fills the code and the layout's
// fields, a grid edit changes one of them, and the save has to keep both the correction and the
// code.
TEST_F(EditorCodBarTest, ATypeableLineIsCutByTheBanksLayoutAndCorrectedInTheGrid)
{
    instrucao(33, "30", 33, 7302);
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        // Index 1 takes the entry as the 47-digit typeable line, index 0 as the 44-digit bar code.
        // It is set before typing because the entry is judged when the edit is left.
        m.ctl<plat::ui::RadioGroup>("rgTipoLayoutSantander")->setItemIndex(1);
        m.MontaGridCamposBoleto();
        digita(m, "edtCodBarSantander", u(kLinhaSantanderModalidade), "dbeBancoBoletoSantander");
        EXPECT_EQ(campo(m, "CODIGO_BARRA_BOLETO"), u(kCodigoSantanderModalidade));
        EXPECT_EQ(campo(m, "NOSSO_NUMERO"), u("0000000073003"));
        EXPECT_EQ(campo(m, "CARTEIRA"), u("101"));
        // The factor counts days from 22/02/2025, the day it started again at 1000: 1688 is 688
        // days later, 11/01/2027.
        EXPECT_EQ(m.linha()->field(QStringLiteral("DATA_VENCIMENTO_BOLETO")).asDateTime().toString(), u("11/01/2027"));
        EXPECT_DOUBLE_EQ(m.linha()->field(QStringLiteral("VALOR_DOCUMENTO")).asFloat(), 800.00);
        // The grid shows the layout's fields with the row's values, and takes a correction.
        ASSERT_TRUE(m.Q_Grid->active());
        ASSERT_TRUE(m.Q_Grid->locate(QStringLiteral("NOME_CAMPO"), plat::Variant(QStringLiteral("NOSSO_NUMERO"))));
        EXPECT_EQ(m.Q_Grid->field(QStringLiteral("VALOR_CAMPO")).asString(), u("0000000073003"));
        m.Q_Grid->edit();
        m.Q_Grid->field(QStringLiteral("VALOR_CAMPO")).setAsString(QStringLiteral("0000000099999"));
        // Posting ends the edit of the grid row; the save that follows is expected to carry the
        // new value into the instruction.
        m.Q_Grid->post();
    }, true);
    EXPECT_EQ(guardado("NOSSO_NUMERO"), "0000000099999");
    // The correction does not rebuild the code: it still holds 0000000073003 at positions 28 to 40
    // while NOSSO_NUMERO has become 0000000099999.
    EXPECT_EQ(guardado("CODIGO_BARRA_BOLETO"), kCodigoSantanderModalidade);
    EXPECT_EQ(guardado("FATOR_VENCIMENTO"), "1688");
}

// A slip entry whose check digits are right but whose general digit, factor or value is not the
// slip's, or that holds a letter, is refused when its edit is left: nothing is cut into the row.
struct CasoEntradaRecusada {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores, as GoogleTest requires, and must differ from case to case.
    const char* nome;
    int posicao;       // 1-based position changed in the Santander slip
    char caractere;
    int layout;        // 1 the typeable line, 0 the bar code
    const char* mensagem;
};

// Joins the editor fixture to GoogleTest's parameter interface, so each case gets a fresh fixture
// and can use instrucao, edita and digita unchanged.
class EntradaRecusadaTest : public EditorCodBarTest, public ::testing::WithParamInterface<CasoEntradaRecusada> {};

TEST_P(EntradaRecusadaTest, IsRefusedWithTheCheckDigitMessageAndNothingIsCut)
{
    const CasoEntradaRecusada& c = GetParam();
    QString entrada = u(c.layout == 1 ? kLinhaSantanderModalidade : kCodigoSantanderModalidade);
    // Guards the table: if the slip already had this character at the position, the entry would
    // stay valid and the case would test nothing.
    ASSERT_NE(entrada[c.posicao - 1], QChar::fromLatin1(c.caractere));
    entrada[c.posicao - 1] = QChar::fromLatin1(c.caractere);
    instrucao(33, "30", 33, 7302);
    // The expected error is announced before the editor opens, since it comes up inside digita,
    // when the focus tries to move on.
    dialogs->expect(MsgType::Error, u(c.mensagem));
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        m.ctl<plat::ui::RadioGroup>("rgTipoLayoutSantander")->setItemIndex(c.layout);
        digita(m, "edtCodBarSantander", entrada, "dbeBancoBoletoSantander");
        // A refused exit leaves the focus where it was. The checks after it show that the refusal
        // came before anything was cut, as the code, the value and the number are still blank.
        EXPECT_EQ(m.activeControl(), m.ctl("edtCodBarSantander"));
        EXPECT_TRUE(m.linha()->field(QStringLiteral("CODIGO_BARRA_BOLETO")).isNull());
        EXPECT_DOUBLE_EQ(m.linha()->field(QStringLiteral("VALOR_DOCUMENTO")).asFloat(), 0);
        EXPECT_TRUE(m.linha()->field(QStringLiteral("NOSSO_NUMERO")).isNull());
    });
}

const char* const kLinhaErradaModalidade = "Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!";
const char* const kCodigoErradoModalidade = "Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!";

// The typeable-line cases change positions past 32, which the three blocks' own check digits do
// not cover, so only the general digit can give them away. Position 36 turns factor 1688 into
// 1698, ten days later, and position 43 is the 8 of 0000080000. Position 20 of the bar code is the
// first digit after the value.
INSTANTIATE_TEST_SUITE_P(
    Santander, EntradaRecusadaTest,
    ::testing::Values(CasoEntradaRecusada{"LetterAtTheGeneralDigit", 33, 'A', 1, kLinhaErradaModalidade},
                      CasoEntradaRecusada{"LetterInTheValue", 40, 'x', 1, kLinhaErradaModalidade},
                      CasoEntradaRecusada{"ChangedGeneralDigit", 33, '5', 1, kLinhaErradaModalidade},
                      // 800,00 typed as 700,00
                      CasoEntradaRecusada{"ChangedValueDigit", 43, '7', 1, kLinhaErradaModalidade},
                      CasoEntradaRecusada{"ChangedFactorDigit", 36, '9', 1, kLinhaErradaModalidade},
                      CasoEntradaRecusada{"LetterInTheBarCode", 20, 'O', 0, kCodigoErradoModalidade}),
    [](const auto& i) { return std::string(i.param.nome); });

// An instruction opened and saved as it is keeps its empty slip columns null: the layout grid's
// blank for an empty column is not stored.
TEST_F(EditorCodBarTest, SavedWithoutInputTheEmptySlipColumnsStayNull)
{
    // The three passes share row 1753, so instrucao sets the bank and the type again in each one,
    // and the update after it empties the columns that instrucao leaves alone.
    for (const auto& [banco, tipo] : {std::pair{33, 7302}, std::pair{341, 7301}, std::pair{1, 7303}}) {
        instrucao(banco, "30", banco, tipo);
        host->execute("UPDATE KALVO_FIN.TITULO_PAGAR_MODALIDADE SET NOSSO_NUMERO = NULL, CARTEIRA = NULL, CAMPO_LIVRE = NULL,"
                      " VALOR_DOCUMENTO = NULL WHERE ID_TITULO_PAGAR_MODALIDADE = 1753");
        // Set from inside the editor and checked outside, so it also fails when the editor was
        // never reached; without an open grid the null checks below would prove little.
        bool gradeAberta = false;
        edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) { gradeAberta = m.Q_Grid->active(); }, true);
        EXPECT_TRUE(gradeAberta) << banco;
        for (const char* coluna : {"NOSSO_NUMERO", "CARTEIRA", "CAMPO_LIVRE", "VALOR_DOCUMENTO"})
            EXPECT_TRUE(host->scalar(std::string("SELECT ") + coluna +
                                     " FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = 1753")
                            .isNull())
                << banco << " " << coluna << " '" << guardado(coluna) << "'";
    }
}

// Each collection page in "Linha Digitável": its four blocks typed one after the other give the
// code, which is checked and decoded into the row.
TEST_F(EditorCodBarTest, TheFourBlocksOfACollectionLineGiveItsCode)
{
    // Each block is 11 digits of the code and a check digit: 82610000001 and 5, 23450058202 and 3,
    // 70111000000 and 0, 00730040001 and 2.
    const char* const blocos[] = {"826100000015", "234500582023", "701110000000", "007300400012"};
    host->execute("UPDATE KALVO_FIN.BANCO SET LEIAUTE_PAGFOR = 'CNAB 240' WHERE CODIGO_BANCO = 237");
    // Each entry names the paying bank, its layout choice, its code edit and the pattern of its
    // block edits, where %1 is the block's number. The spelling of the control names differs from
    // page to page, capitals included, and has to be given exactly.
    for (const auto& [banco, grupo, codigo, bloco] :
         {std::tuple{33, "rgTipoLayoutSantanderCtaTriComCodigoBarra", "edtCodBarraSantanderCtaTriComCodigoBarra",
                     "edtLinDig%1SantanderCtaTriComCodigoBarra"},
          std::tuple{41, "RdGTipoLayoutTributosBanrisul", "EdtCodBarraBanrisulCtaTriComCodigoBarra", "edtLinDig%1BanrisulCtaTriComCodigoBarra"},
          std::tuple{237, "rgTipoLayoutBradescoCtaTriComCodigoBarra", "edtCodBarraBradescoCtaTriComCodigoBarra",
                     "edtLinDig%1BradescoCtaTriComCodigoBarra"},
          std::tuple{637, "RdGTipoLayoutTributosSofisa", "EdtCodBarraSofisaCtaTriComCodigoBarra", "EdtLinDig%1SofisaCtaTriComCodigoBarra"},
          std::tuple{756, "RdGTipoLayoutTributosSicoob", "EdtCodBarraSicoobCtaTriComCodigoBarra", "EdtLinDig%1SicoobCtaTriComCodigoBarra"}}) {
        instrucao(banco, "11", 0);
        edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
            // The user comes to the page (leaving the bank, which sets the page up again) and
            // chooses the typeable line.
            plat::ui::runHandler([&] { m.setActiveControl(m.ctl(codigo)); });
            auto* linha = m.ctl<QAbstractButton>(QStringLiteral("%1Item1").arg(QLatin1String(grupo)));
            ASSERT_TRUE(linha) << grupo;
            // Clicking the button, rather than setting the group's index, makes the choice the way
            // a user does.
            linha->click();
            auto nomeBloco = [&](int n) { return QString::fromLatin1(bloco).arg(n); };
            // Banrisul's first block starts with a capital letter.
            auto edit = [&](int n) {
                QString nome = nomeBloco(n);
                // The pattern is tried as written first; only when no control has that name is the
                // first letter made a capital.
                if (!m.ctl(nome)) nome[0] = u'E';
                return nome;
            };
            ASSERT_TRUE(m.ctl<QLineEdit>(codigo)) << codigo;
            // With the typeable line chosen, the code is a result of the blocks and cannot be
            // typed, while the blocks must accept input.
            EXPECT_TRUE(m.ctl<QLineEdit>(codigo)->isReadOnly()) << banco;
            for (int n = 1; n <= 4; ++n) {
                ASSERT_TRUE(m.ctl<QLineEdit>(edit(n))) << edit(n).toStdString();
                ASSERT_FALSE(m.ctl<QLineEdit>(edit(n))->isReadOnly()) << banco << " block " << n;
                // Leaving one block leads to the next, and the fourth is left for DBEdit2. The
                // byte arrays behind constData() are temporaries that live until the end of this
                // whole call, so the pointers hold while digita runs; kept in a variable for later
                // they would dangle.
                digita(m, edit(n).toLatin1().constData(), QString::fromLatin1(blocos[n - 1]),
                       n < 4 ? edit(n + 1).toLatin1().constData() : "DBEdit2");
            }
            // The four blocks joined without their check digits give the 44-digit code, while the
            // typeable line below keeps all 48 digits.
            EXPECT_EQ(campo(m, "CODIGO_BARRA_BOLETO"), u("82610000001234500582027011100000000730040001")) << banco;
            EXPECT_EQ(m.ctl<QLineEdit>(codigo)->text(), u("82610000001234500582027011100000000730040001")) << banco;
            EXPECT_EQ(campo(m, "LINHA_DIGITAVEL_BOLETO"), u("826100000015234500582023701110000000007300400012")) << banco;
            // The value is positions 5 to 15 of the code, 00000012345, with two decimals: 123.45.
            // The first seven of those digits come from block one and the other four from block
            // two, so the blocks must be joined before it can be read.
            EXPECT_DOUBLE_EQ(m.linha()->field(QStringLiteral("VALOR")).asFloat(), 123.45) << banco;
        });
    }
}

TEST_F(EditorCodBarTest, AnEntryTooShortForTheLayoutIsRefused)
{
    // Type 7302 gives the instruction a layout with fields to measure the entry against.
    instrucao(33, "20", 33, 7302);
    dialogs->expect(MsgType::Error,
                    u("Existem campos parametrizados que vão até a posição 44 e o código de barras informado possui apenas 43 posições."));
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        // Dropping the last digit leaves 43, one short of the field that ends at position 44, the
        // 101 at 42 to 44.
        m.ctl<QLineEdit>("edtCodBarSantander")->setText(u(kCodigoSantanderModalidade).left(43));
        // The cutting routine is called directly instead of leaving the edit, so the length check
        // is met on its own. The blank NOSSO_NUMERO below shows that a short entry is not cut in
        // part, even though that field would still fit.
        plat::ui::runHandler([&] { U_Titulo_Pagar_Detalhe_Modalidade::SetarCodBarraBoleto(m); });
        EXPECT_EQ(campo(m, "NOSSO_NUMERO"), QString());
    });
}

TEST_F(EditorCodBarTest, TheSlipsBankDefaultsTheBarCodeType)
{
    // The supplier's bank is 237 and no bar-code type is set, so the type seen later can only come
    // from the bank typed in the editor.
    instrucao(341, "31", 237);
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        EXPECT_EQ(m.NovoCodBanco, 237);
        digita(m, "dbeBancoBoletoItau", QStringLiteral("341"), "edtCodBarItau");
        EXPECT_EQ(campo(m, "ID_TIPO_CODBAR"), u("7301"));
        // NovoCodBanco moves from the row's bank to the typed one as the edit is left, together
        // with the type, its label and the layout grid.
        EXPECT_EQ(m.NovoCodBanco, 341);
        EXPECT_EQ(m.ctl<QLabel>("lblTipoCodBarItau")->text(), u("Boleto Itaú"));
        EXPECT_TRUE(m.Q_Grid->active());
    });
}

// The same unknown bank, 999, meets two rules: Sofisa reports an error and keeps the focus, Itaú
// lets the user leave and the name of the bank stays blank.
TEST_F(EditorCodBarTest, SofisaRefusesAnUnknownBankWhereItauAcceptsIt)
{
    instrucao(637, "01", 0);
    dialogs->expect(MsgType::Error, u("Banco do Fornecedor não Localizado! Por favor, verifique!"));
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        digita(m, "edtSofisaBancoFornecedor", QStringLiteral("999"), "edtAgenciaSofisa");
        EXPECT_EQ(m.activeControl(), m.ctl("edtSofisaBancoFornecedor"));
    });
    instrucao(341, "01", 0);
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        digita(m, "dbeCodBancoFornItau", QStringLiteral("999"), "dbAgFornItau");
        EXPECT_EQ(campo(m, "BANCO_CREDITO"), QString());
    });
}

TEST_F(EditorCodBarTest, CitibankBranchShowsItsNameAsTheListSpellsIt)
{
    instrucao(745, "01", 0);
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        digita(m, "dbeFilialCitiBank", QStringLiteral("010"), "dbeCodBancoFornCtb");
        // The expected text is the list's own spelling and must match it letter for letter.
        EXPECT_EQ(m.ctl<QLabel>("lblFilialCitiBank")->text(), u("CURITUBA"));
        // Typed after a branch that was found, so an empty label proves that the earlier name is
        // removed. The unknown code itself is kept in the row.
        digita(m, "dbeFilialCitiBank", QStringLiteral("002"), "dbeCodBancoFornCtb");
        EXPECT_EQ(m.ctl<QLabel>("lblFilialCitiBank")->text(), QString());
        EXPECT_EQ(campo(m, "CODIGO_FILIAL"), u("002"));
    });
}

TEST_F(EditorCodBarTest, ATelephoneKeyTakesDigitsAfterItsPrefixAndAnEmailKeyNeedsItsAt)
{
    instrucao(341, "45", 0);
    dialogs->expect(MsgType::Error, u("O padrão do Tipo Chave E-mail está incorreto"));
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        auto* memo = m.ctl<QPlainTextEdit>("memoChave");
        ASSERT_TRUE(memo);
        // The supplier's key stands in for a row without one: a telephone key typed instead.
        m.linha()->field(QStringLiteral("TIPO_CHAVE")).setAsString(QStringLiteral("01"));
        // Clearing the key makes the typed text start from nothing, so the prefix seen below is
        // added by the memo.
        m.linha()->field(QStringLiteral("CHAVE_PIX")).clear();
        plat::ui::typeText(memo, QStringLiteral("11a-9"));
        // From 11a-9 the letter and the hyphen are dropped, leaving 119 behind the prefix +55.
        EXPECT_EQ(memo->toPlainText(), u("+55119"));
        // An e-mail key without "@" is refused when left; with it, it is stored in upper case.
        m.linha()->field(QStringLiteral("TIPO_CHAVE")).setAsString(QStringLiteral("02"));
        m.linha()->field(QStringLiteral("CHAVE_PIX")).setAsString(QStringLiteral("financeiro.cerrado"));
        // runHandler returns false when the handler was broken off, which is how the refusal shows
        // here. The error was announced once, for this exit; the corrected key must pass without
        // one.
        EXPECT_FALSE(plat::ui::runHandler([&] { m.DBM_chave_pixExit(); }));
        m.linha()->field(QStringLiteral("CHAVE_PIX")).setAsString(QStringLiteral("financeiro@cerrado.com.br"));
        m.DBM_chave_pixExit();
        EXPECT_EQ(campo(m, "CHAVE_PIX"), u("FINANCEIRO@CERRADO.COM.BR"));
    });
}

TEST_F(EditorCodBarTest, HsbcInssCodeOfNoParameterClearsThePreviousOne)
{
    instrucao(399, "16", 0);
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR_MODALIDADE SET ID_PARAMETRO_PAGAMENTO_INSS = 1751 WHERE ID_TITULO_PAGAR_MODALIDADE = 1753");
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        // Confirms that a parameter is loaded at the start; otherwise the blank fields expected
        // after 4321 would prove nothing.
        EXPECT_EQ(campo(m, "CODIGO_PARAMETRO_PAG_INSS"), u("2100"));
        digita(m, "DBEdit11", QStringLiteral("4321"), "DBEdit6");
        EXPECT_EQ(campo(m, "ID_PARAMETRO_PAGAMENTO_INSS"), QString());
        EXPECT_EQ(campo(m, "DESCRICAO_PARAMETRO_PAG_INSS"), QString());
        // A known code typed after an unknown one finds its parameter again, so the clearing does
        // not get in the way of later input.
        digita(m, "DBEdit11", QStringLiteral("2208"), "DBEdit6");
        EXPECT_EQ(campo(m, "ID_PARAMETRO_PAGAMENTO_INSS"), u("1752"));
    });
}

} // namespace

// The clear buttons beside each slip entry and each collection code and its blocks.
static QAbstractButton* botaoAoLado(TF_Titulo_Pagar_Detalhe_Modalidade& m, const char* nome, const QString& entrada)
{
    QWidget* e = m.ctl(entrada);
    if (!e || !e->parentWidget()) return nullptr;
    // Searches everything under the entry's parent, nested widgets included, and takes the first
    // button whose object name begins with nome. The name is a prefix, so a longer object name
    // answers too. A missing entry or parent gives nullptr, which callers must check before
    // clicking.
    for (auto* b : e->parentWidget()->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith(QString::fromLatin1(nome))) return b;
    return nullptr;
}

TEST_F(EditorCodBarTest, ClearButtonsEmptyTheSlipEntriesAndTheCollectionCodeOrItsBlocks)
{
    instrucao(33, "30", 33, 7302);
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        const std::pair<const char*, const char*> slips[] = {
            {"btnApagaCodBarBB", "edtCodBarBB"}, {"SpeedButton23", "edtCodBarSantander"}, {"SpeedButton26", "edtCodBarBradesco"},
            {"SpeedButton22", "edtCodBarItau"}, {"SpeedButton16", "edtCodBarReal"}, {"SpeedButton12", "edtCodBarHSBC"},
            {"SpeedButton18", "edtCodBarUnb"}, {"SpeedButton20", "edtCodBarCtb"}, {"SpeedButton1", "ed_Codigo_Barra"},
            {"btnBanrisulCodBarraLimpa", "edtBanrisulCodBarraTT"}, {"btnSafraCodBarraLimpa", "edtSafraCodBarraTT"},
            {"btnSofisaCodBarraLimpa", "edtSofisaCodBarraTT"}, {"SpBCodigoBarraSicoob", "EdtCodBarraSicoob"}};
        for (const auto& [botao, edit] : slips) {
            auto* e = m.ctl<QLineEdit>(edit);
            QAbstractButton* b = botaoAoLado(m, botao, QString::fromLatin1(edit));
            ASSERT_TRUE(e && b) << botao;
            // The entry is filled first, so that finding it empty afterwards is the work of the
            // click.
            e->setText(QStringLiteral("123"));
            b->click();
            EXPECT_TRUE(e->text().isEmpty()) << edit;
        }

        // Santander's collection page: the code button clears the entry and the row's bar code;
        // the line button the four blocks and the typeable line, the bar code kept.
        if (m.linha()->state() == plat::db::DataSetState::Browse) m.linha()->edit();
        m.linha()->field(QStringLiteral("CODIGO_BARRA_BOLETO")).setAsString(QStringLiteral("81700000000"));
        m.linha()->field(QStringLiteral("LINHA_DIGITAVEL_BOLETO")).setAsString(QStringLiteral("817000000000"));
        auto* codigo = m.ctl<QLineEdit>("edtCodBarraSantanderCtaTriComCodigoBarra");
        ASSERT_TRUE(codigo);
        codigo->setText(QStringLiteral("81700000000"));
        QAbstractButton* limpaLinha = botaoAoLado(m, "SpeedButton28", QStringLiteral("edtLinDig4SantanderCtaTriComCodigoBarra"));
        ASSERT_TRUE(limpaLinha);
        for (int n = 1; n <= 4; ++n)
            m.ctl<QLineEdit>(QStringLiteral("edtLinDig%1SantanderCtaTriComCodigoBarra").arg(n))->setText(QStringLiteral("1"));
        // The line button is tried before the code button because its second duty, leaving the bar
        // code alone, can be seen only while the row still holds one.
        limpaLinha->click();
        for (int n = 1; n <= 4; ++n)
            EXPECT_TRUE(m.ctl<QLineEdit>(QStringLiteral("edtLinDig%1SantanderCtaTriComCodigoBarra").arg(n))->text().isEmpty()) << n;
        EXPECT_TRUE(m.linha()->field(QStringLiteral("LINHA_DIGITAVEL_BOLETO")).isNull());
        EXPECT_EQ(campo(m, "CODIGO_BARRA_BOLETO"), QStringLiteral("81700000000"));
        QAbstractButton* limpaCodigo = botaoAoLado(m, "SpeedButton24", QStringLiteral("edtCodBarraSantanderCtaTriComCodigoBarra"));
        ASSERT_TRUE(limpaCodigo);
        limpaCodigo->click();
        EXPECT_TRUE(codigo->text().isEmpty());
        EXPECT_TRUE(m.linha()->field(QStringLiteral("CODIGO_BARRA_BOLETO")).isNull());
        // Every collection page has both buttons, beside its code and its fourth block.
        const std::tuple<const char*, const char*, const char*, const char*> paginas[] = {
            {"edtCodBarraSantanderCtaTriComCodigoBarra", "edtLinDig4SantanderCtaTriComCodigoBarra", "SpeedButton24", "SpeedButton28"},
            {"edtCodBarraBradescoCtaTriComCodigoBarra", "edtLinDig4BradescoCtaTriComCodigoBarra", "SpeedButton27", "SpeedButton13"},
            {"EdtCodBarraBanrisulCtaTriComCodigoBarra", "edtLinDig4BanrisulCtaTriComCodigoBarra", "SpeedButton39",
             "btnBanrisulCodBrrasLimpaLinhaDigitavel"},
            {"EdtCodBarraSofisaCtaTriComCodigoBarra", "EdtLinDig4SofisaCtaTriComCodigoBarra", "btnCodBarraSofisaCtaTriComCodigoBarra",
             "btnSofisaCodBrrasLimpaLinhaDigitavel"},
            {"EdtCodBarraSicoobCtaTriComCodigoBarra", "EdtLinDig4SicoobCtaTriComCodigoBarra", "SpeedButton30", "SpeedButton32"}};
        // Here the buttons are only looked up, not clicked; the clearing itself is tried on
        // Santander's page above.
        for (const auto& [edit, bloco4, botaoCodigo, botaoLinha] : paginas) {
            EXPECT_TRUE(botaoAoLado(m, botaoCodigo, QString::fromLatin1(edit))) << edit;
            EXPECT_TRUE(botaoAoLado(m, botaoLinha, QString::fromLatin1(bloco4))) << bloco4;
        }
    });
}
