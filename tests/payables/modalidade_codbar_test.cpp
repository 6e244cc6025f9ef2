// The bar-code side of the payment-instruction editor on its bank tabs: a typeable line cut into
// the instruction by the bank's layout and corrected in the layout grid, the slip bank defaulting
// the bar-code type, the credit banks checked by tab, the Citibank branch and the INSS code.
#include <gtest/gtest.h>

#include <tuple>
#include <QAbstractButton>

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_Boletos.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Handlers.h"
#include "tests/payables/TituloPagarListaFixture.h"

namespace {

using plat::db::Query;
using plat::ui::MsgType;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
using U_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade;

QString u(const char* s) { return QString::fromUtf8(s); }

// The line holds 47 digits: blocks of 10, 11 and 11 that each end in a check digit, then the
// general digit 4, then 1688 and 0000080000. The bar code below has the same data in 44 digits:
// 0339, 4, 1688, 0000080000 and the 25 free digits 91234 + 5670000000 + 0730030101. The block
// check digits 7, 5 and 2 drop out, so a change to one constant must be carried over to the other.
const char* const kLinhaSantander = "03399123475670000000507300301012416880000080000";
const char* const kCodigoSantander = "03394168800000800009123456700000000730030101";

// Each test first shapes row 1753 with instrucao, then works on it inside edita, and reads results
// either from the open row through campo or from the database through guardado. The tests share
// that one row, so a test that needs another bank calls instrucao again before reopening the
// editor.
class EditorCodBarTest : public payablestest::TituloPelaListaTest {
protected:
    // The SICOOB slip of the packaging title EMB-3302 made a slip of another paying bank.
    void instrucao(int banco, const char* modalidade, int bancoFornecedor, int tipo = 0)
    {
        // The bar code and the typeable line are set to NULL so that what a test later finds there
        // came from its own entry. A tipo of 0 is written as NULL, not as 0, which gives the row
        // no bar-code type at all. Columns not listed here keep the values they had.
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
            // The editor opens on the detail's current instruction, so the row has to be located
            // before SpeedButton2 is clicked. A failed assertion here leaves just this lambda, not
            // the test that called edita.
            ASSERT_TRUE(d.Q_Titulo_Modalidade->locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), plat::Variant(1753)));
            // The callback is registered before the click that opens the modal form, because the
            // click does not hand control back to this code until the form has been dealt with.
            modal->then([&](plat::ui::Form& e) {
                auto& m = dynamic_cast<TF_Titulo_Pagar_Detalhe_Modalidade&>(e);
                acao(m);
                // acao may already have closed the editor, hence the visibility test before
                // saving. If the form is still visible afterwards, because grava is false or the
                // save did not close it, the edit is cancelled and the form left, so that the
                // modal run can end.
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
        ASSERT_TRUE(e) << edit;
        m.setActiveControl(e);
        e->setText(texto);
        // Qt's setText does not emit textEdited, which is reserved for input by the user. It is
        // raised by hand for a data-bound edit so that the entry counts as typed.
        if (auto* d = dynamic_cast<plat::ui::DbEdit*>(e)) d->textEdited(texto);
        // Moving the focus to proximo is what makes the edit run its exit handling. It goes
        // through runHandler so that a refusal raised there is dealt with as in the running
        // program and does not escape into the test.
        plat::ui::runHandler([&] { m.setActiveControl(m.ctl(proximo)); });
    }
    // Reads the row being edited, before any save. Tests compare an empty field with QString(),
    // and Qt treats a null string and an empty one as equal, so this check does not tell NULL from
    // empty text; where that matters the tests call isNull.
    static QString campo(TF_Titulo_Pagar_Detalhe_Modalidade& m, const char* nome) { return m.linha()->field(QString::fromLatin1(nome)).asString(); }
    std::string guardado(const char* coluna)
    {
        // Queries the table itself, so it shows what the save wrote and not what the form still
        // holds. The column name is joined into the SQL text and must be a literal from the test.
        return host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = 1753").asText();
    }
};

TEST_F(EditorCodBarTest, ATypeableLineIsCutByTheBanksLayoutAndCorrectedInTheGrid)
{
    instrucao(33, "30", 33, 7302);
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        // The layout choice comes before the grid is built, and the grid before the line is typed,
        // so that the cutting works with the layout picked here.
        m.ctl<plat::ui::RadioGroup>("rgTipoLayoutSantander")->setItemIndex(1);
        m.MontaGridCamposBoleto();
        digita(m, "edtCodBarSantander", u(kLinhaSantander), "dbeBancoBoletoSantander");
        EXPECT_EQ(campo(m, "CODIGO_BARRA_BOLETO"), u(kCodigoSantander));
        // In the 25 free digits, 9 and 1234567 come first, then the 13 digits 0000000073003, a 0,
        // and 101 as CARTEIRA.
        EXPECT_EQ(campo(m, "NOSSO_NUMERO"), u("0000000073003"));
        EXPECT_EQ(campo(m, "CARTEIRA"), u("101"));
        // The factor 1688 belongs to the count that restarted at 1000 on 22/02/2025: 688 days
        // later is 11/01/2027. The older count from 1997 would give a date in 2002.
        EXPECT_EQ(m.linha()->field(QStringLiteral("DATA_VENCIMENTO_BOLETO")).asDateTime().toString(), u("11/01/2027"));
        // The ten digits 0000080000 are cents, hence 800.00.
        EXPECT_DOUBLE_EQ(m.linha()->field(QStringLiteral("VALOR_DOCUMENTO")).asFloat(), 800.00);
        // The grid shows the layout's fields with the row's values, and takes a correction.
        ASSERT_TRUE(m.Q_Grid->active());
        ASSERT_TRUE(m.Q_Grid->locate(QStringLiteral("NOME_CAMPO"), plat::Variant(QStringLiteral("NOSSO_NUMERO"))));
        EXPECT_EQ(m.Q_Grid->field(QStringLiteral("VALOR_CAMPO")).asString(), u("0000000073003"));
        // The correction is posted to the grid's own query, not to the instruction row; the checks
        // after the save show that it reached the row.
        m.Q_Grid->edit();
        m.Q_Grid->field(QStringLiteral("VALOR_CAMPO")).setAsString(QStringLiteral("0000000099999"));
        m.Q_Grid->post();
    }, true);
    EXPECT_EQ(guardado("NOSSO_NUMERO"), "0000000099999");
    // The corrected number does not flow back into the bar code, which stays as first typed
    // although its digits still spell 0000000073003.
    EXPECT_EQ(guardado("CODIGO_BARRA_BOLETO"), kCodigoSantander);
    EXPECT_EQ(guardado("FATOR_VENCIMENTO"), "1688");
}

TEST_F(EditorCodBarTest, AnEntryTooShortForTheLayoutIsRefused)
{
    instrucao(33, "20", 33, 7302);
    // The expected dialog is registered before the editor opens, since the message appears while
    // the handler is still running.
    dialogs->expect(MsgType::Error,
                    u("Existem campos parametrizados que vão até a posição 44 e o código de barras informado possui apenas 43 posições."));
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        // Dropping the last digit leaves 43 positions while the layout reads up to 44.
        // SetarCodBarraBoleto is called directly here, so the refusal is tested without any change
        // of focus.
        m.ctl<QLineEdit>("edtCodBarSantander")->setText(u(kCodigoSantander).left(43));
        plat::ui::runHandler([&] { U_Titulo_Pagar_Detalhe_Modalidade::SetarCodBarraBoleto(m); });
        EXPECT_EQ(campo(m, "NOSSO_NUMERO"), QString());
    });
}

TEST_F(EditorCodBarTest, TheSlipsBankDefaultsTheBarCodeType)
{
    // No type is passed, so ID_TIPO_CODBAR starts as NULL and the 7301 found later can only come
    // from leaving the bank edit.
    instrucao(341, "31", 237);
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        // On opening, NovoCodBanco follows the supplier's bank 237, not the paying bank 341.
        // Leaving the edit with 341 moves it on, and the type, its label and the grid follow
        // without a call to MontaGridCamposBoleto.
        EXPECT_EQ(m.NovoCodBanco, 237);
        digita(m, "dbeBancoBoletoItau", QStringLiteral("341"), "edtCodBarItau");
        EXPECT_EQ(campo(m, "ID_TIPO_CODBAR"), u("7301"));
        EXPECT_EQ(m.NovoCodBanco, 341);
        EXPECT_EQ(m.ctl<QLabel>("lblTipoCodBarItau")->text(), u("Boleto Itaú"));
        EXPECT_TRUE(m.Q_Grid->active());
    });
}

TEST_F(EditorCodBarTest, SofisaRefusesAnUnknownBankWhereItauAcceptsIt)
{
    instrucao(637, "01", 0);
    dialogs->expect(MsgType::Error, u("Banco do Fornecedor não Localizado! Por favor, verifique!"));
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        digita(m, "edtSofisaBancoFornecedor", QStringLiteral("999"), "edtAgenciaSofisa");
        // A refused exit gives the focus back to the bank edit, so the user cannot move on with
        // 999 in place.
        EXPECT_EQ(m.activeControl(), m.ctl("edtSofisaBancoFornecedor"));
    });
    // The same row is turned into an instruction of bank 341. There the same unknown code 999 can
    // be left, and the only trace is an empty BANCO_CREDITO.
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
        // The name is compared letter for letter with the list's spelling, so this text must
        // change together with the list.
        EXPECT_EQ(m.ctl<QLabel>("lblFilialCitiBank")->text(), u("CURITUBA"));
        // A code without a name in the list empties the label, so the name of 010 does not linger,
        // yet 002 itself stays in the row.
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
        m.linha()->field(QStringLiteral("CHAVE_PIX")).clear();
        // Of the five characters typed, 1, 1 and 9 are kept, the letter and the hyphen are
        // dropped, and +55 is put in front: +55119.
        plat::ui::typeText(memo, QStringLiteral("11a-9"));
        EXPECT_EQ(memo->toPlainText(), u("+55119"));
        // An e-mail key without "@" is refused when left; with it, it is stored in upper case.
        m.linha()->field(QStringLiteral("TIPO_CHAVE")).setAsString(QStringLiteral("02"));
        m.linha()->field(QStringLiteral("CHAVE_PIX")).setAsString(QStringLiteral("financeiro.cerrado"));
        // runHandler returns false when the handler was stopped, which is how the refusal shows
        // here. The error expected above is used up by this call; the corrected key below must
        // pass without one.
        EXPECT_FALSE(plat::ui::runHandler([&] { m.DBM_chave_pixExit(); }));
        m.linha()->field(QStringLiteral("CHAVE_PIX")).setAsString(QStringLiteral("financeiro@cerrado.com.br"));
        m.DBM_chave_pixExit();
        EXPECT_EQ(campo(m, "CHAVE_PIX"), u("FINANCEIRO@CERRADO.COM.BR"));
    });
}

TEST_F(EditorCodBarTest, HsbcInssCodeOfNoParameterClearsThePreviousOne)
{
    instrucao(399, "16", 0);
    // Runs after instrucao, which does not touch this column. Parameter 1751 carries the code
    // 2100, so the row opens with a code to be replaced.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR_MODALIDADE SET ID_PARAMETRO_PAGAMENTO_INSS = 1751 WHERE ID_TITULO_PAGAR_MODALIDADE = 1753");
    edita([&](TF_Titulo_Pagar_Detalhe_Modalidade& m) {
        EXPECT_EQ(campo(m, "CODIGO_PARAMETRO_PAG_INSS"), u("2100"));
        digita(m, "DBEdit11", QStringLiteral("4321"), "DBEdit6");
        // The unknown code 4321 must clear both the id and the description; otherwise the row
        // would keep paying under 1751 while showing another code. The known code 2208 then links
        // 1752.
        EXPECT_EQ(campo(m, "ID_PARAMETRO_PAGAMENTO_INSS"), QString());
        EXPECT_EQ(campo(m, "DESCRICAO_PARAMETRO_PAG_INSS"), QString());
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
    // Matches by the start of the name, so SpeedButton1 would also accept SpeedButton12. The
    // search therefore stays under the entry's own parent, and the first match wins.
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
            {"btnBanrisulCodBarraLimpa", "edtCodBarrasBanrisul"}, {"btnSafraCodBarraLimpa", "edtCodBarrasSafra"},
            {"btnSofisaCodBarraLimpa", "edtCodBarrasSofisa"}, {"SpBCodigoBarraSicoob", "edtCodBarrasSicoob"}};
        for (const auto& [botao, edit] : slips) {
            auto* e = m.ctl<QLineEdit>(edit);
            QAbstractButton* b = botaoAoLado(m, botao, QString::fromLatin1(edit));
            ASSERT_TRUE(e && b) << botao;
            // Each entry is filled first, so finding it empty afterwards proves that the click
            // cleared it.
            e->setText(QStringLiteral("123"));
            b->click();
            EXPECT_TRUE(e->text().isEmpty()) << edit;
        }

        // Santander's collection page: the code button clears the entry and the row's bar code;
        // the line button the four blocks and the typeable line, the bar code kept.
        if (m.linha()->state() == plat::db::DataSetState::Browse) m.linha()->edit();
        m.linha()->field(QStringLiteral("CODIGO_BARRA_BOLETO")).setAsString(QStringLiteral("81700000000"));
        m.linha()->field(QStringLiteral("LINHA_DIGITAVEL_BOLETO")).setAsString(QStringLiteral("817000000000"));
        auto* codigo = m.ctl<QLineEdit>("edtCodBarCtaTriSantander");
        ASSERT_TRUE(codigo);
        codigo->setText(QStringLiteral("81700000000"));
        // The line button is looked up beside the fourth block, the code button beside the code
        // entry, since each sits next to a different control.
        QAbstractButton* limpaLinha = botaoAoLado(m, "SpeedButton28", QStringLiteral("edtLinDig4SantanderCtaTriComCodigoBarra"));
        ASSERT_TRUE(limpaLinha);
        for (int n = 1; n <= 4; ++n)
            m.ctl<QLineEdit>(QStringLiteral("edtLinDig%1SantanderCtaTriComCodigoBarra").arg(n))->setText(QStringLiteral("1"));
        limpaLinha->click();
        for (int n = 1; n <= 4; ++n)
            EXPECT_TRUE(m.ctl<QLineEdit>(QStringLiteral("edtLinDig%1SantanderCtaTriComCodigoBarra").arg(n))->text().isEmpty()) << n;
        EXPECT_TRUE(m.linha()->field(QStringLiteral("LINHA_DIGITAVEL_BOLETO")).isNull());
        EXPECT_EQ(campo(m, "CODIGO_BARRA_BOLETO"), QStringLiteral("81700000000"));
        QAbstractButton* limpaCodigo = botaoAoLado(m, "SpeedButton24", QStringLiteral("edtCodBarCtaTriSantander"));
        ASSERT_TRUE(limpaCodigo);
        limpaCodigo->click();
        EXPECT_TRUE(codigo->text().isEmpty());
        EXPECT_TRUE(m.linha()->field(QStringLiteral("CODIGO_BARRA_BOLETO")).isNull());
        // Every collection page has both buttons, beside its code and its fourth block.
        const std::tuple<const char*, const char*, const char*, const char*> paginas[] = {
            {"edtCodBarCtaTriSantander", "Santander", "SpeedButton24", "SpeedButton28"},
            {"edtCodBarCtaTriBradesco", "Bradesco", "SpeedButton27", "SpeedButton13"},
            {"edtCodBarrasTributosBanrisul", "Banrisul", "SpeedButton39", "btnBanrisulCodBrrasLimpaLinhaDigitavel"},
            {"edtCodBarrasTributosSofisa", "Sofisa", "btnCodBarraSofisaCtaTriComCodigoBarra", "btnSofisaCodBrrasLimpaLinhaDigitavel"},
            {"edtCodBarrasTributosSicoob", "Sicoob", "SpeedButton30", "SpeedButton32"}};
        // On these pages the buttons are only looked up, not clicked; what they do is tried on the
        // first page above.
        for (const auto& [edit, sufixo, botaoCodigo, botaoLinha] : paginas) {
            EXPECT_TRUE(botaoAoLado(m, botaoCodigo, QString::fromLatin1(edit))) << edit;
            EXPECT_TRUE(botaoAoLado(m, botaoLinha, QStringLiteral("edtLinDig4%1CtaTriComCodigoBarra").arg(QLatin1String(sufixo)))) << sufixo;
        }
    });
}
