// The item tax rules on a fresh company database with a small fixture of situation codes,
// CFOPs, credits, suppliers and DIFAL rules: what each routine says, returns and does to the
// edits and boxes of the calling editor, and what it asks of the database.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>
#include <QPalette>
#include <QWidget>
#include "invoice_items/U_RegrasTributarias.h"
#include "platform/core/DateTime.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "tests/support/Support.h"

namespace {

namespace R = U_RegrasTributarias;
using plat::DateTime;
using plat::Variant;
using plat::db::FieldType;
using plat::ui::DbCheckBox;
using plat::ui::DbEdit;
using plat::ui::DbText;
using plat::ui::MsgType;

// The constructor runs these one by one in this order, so a row comes after the rows it refers to,
// such as an ENTIDADE before the FORNECEDOR that carries its ID. The NULLs are deliberate inputs:
// '040' has no deferral flag, '99' no natural-person flag and supplier 30 no entity.
const char* const kFixture[] = {
    "INSERT INTO KALVO.CONFIG_KALVO (ATIVA_LOG_AUDITORIA, ATIVA_NOTA_ENTRADA_UNIFICADA, INICIO_IMPOSTO_ENTRADA_AUTO)"
    " VALUES (1, 1, TO_DATE('01/01/2024','DD/MM/YYYY'))",
    "INSERT INTO KALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, RESSARCIMENTO_ST) VALUES (10, 'COMPRAS', 0)",
    "INSERT INTO KALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, RESSARCIMENTO_ST) VALUES (20, 'RESSARCIMENTO ST', 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, DIFERIMENTO, CODIGO_TIPO_TRIBUTACAO) VALUES ('000', 'Tributada', 0, 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, DIFERIMENTO, CODIGO_TIPO_TRIBUTACAO) VALUES ('051', 'Diferimento', 1, 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, DIFERIMENTO, CODIGO_TIPO_TRIBUTACAO) VALUES ('040', 'Isenta', NULL, 2)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, DIFERIMENTO, CODIGO_TIPO_TRIBUTACAO) VALUES ('090', 'Outras', 0, 3)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES ('00', 'Com crédito', 'E', 1, 0)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES ('01', 'Alíquota zero', 'E', 1, 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES ('02', 'Isenta', 'E', 2, 0)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES ('50', 'Saída tributada', 'S', 1, 0)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES ('50', 'Com crédito', 'E', 1, 0, 0)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES ('60', 'Crédito presumido', 'E', 3, 0, 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES ('70', 'Sem crédito', 'E', 2, 0, 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES ('72', 'Suspensão', 'E', 4, 0, 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES ('73', 'Alíquota zero', 'E', 1, 1, 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES ('01', 'Saída tributada', 'S', 1, 0, 1)",
    "INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS (CODIGO_SITUACAO_PIS_COFINS, DESCRICAO, OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO, PERMITE_PESSOA_FISICA) VALUES ('99', 'Outras', 'E', 3, 0, NULL)",
    "INSERT INTO KALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) VALUES (1102, 'Compra para comercialização', 'DE', 'E')",
    "INSERT INTO KALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) VALUES (2102, 'Compra para comercialização', 'FE', 'E')",
    "INSERT INTO KALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) VALUES (5102, 'Venda de mercadoria', 'SD', 'S')",
    "INSERT INTO KALVO_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (101, 'Alíquota básica')",
    "INSERT INTO KALVO_FIS.TIPO_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (106, 'Presumido da agroindústria')",
    "INSERT INTO KALVO_FIS.TIPO_CREDITO_CFOP (CODIGO_NATUREZA_OPERACAO, CODIGO_TIPO_CREDITO) VALUES (1102, 101)",
    "INSERT INTO KALVO_FIS.TIPO_CREDITO_CFOP (CODIGO_NATUREZA_OPERACAO, CODIGO_TIPO_CREDITO) VALUES (2102, 106)",
    "INSERT INTO KALVO_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (1, 'Bens para revenda')",
    "INSERT INTO KALVO_FIS.BASE_CREDITO_PIS_COFINS (CODIGO_CREDITO, DESCRICAO) VALUES (2, 'Bens utilizados como insumo')",
    "INSERT INTO KALVO_FIS.BASE_CREDITO_CFOP (CODIGO_NATUREZA_OPERACAO, CODIGO_BASE_CREDITO) VALUES (1102, 1)",
    "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE) VALUES (1, 'Produtor rural', 'F')",
    "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_ENTIDADE) VALUES (2, 'Indústria Ltda', 'J')",
    "INSERT INTO KALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE, FORMA_CALCULO_DIFAL) VALUES (10, 'Produtor rural', 1, 'F')",
    "INSERT INTO KALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE, FORMA_CALCULO_DIFAL) VALUES (20, 'Indústria Ltda', 2, 'F')",
    "INSERT INTO KALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE, FORMA_CALCULO_DIFAL) VALUES (30, 'Sem entidade', NULL, NULL)",
    "INSERT INTO KALVO_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, FORMA_CALCULO_DIFAL, POSSUI_EXCECAO_REGRA_DIFAL) VALUES (5, '48191000', 'E', 1)",
    "INSERT INTO KALVO_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, FORMA_CALCULO_DIFAL, POSSUI_EXCECAO_REGRA_DIFAL) VALUES (6, '02013000', 'N', 0)",
    "INSERT INTO KALVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_CLASSIFICACAO_FISCAL) VALUES (100, 'Caixa de papelão', 5)",
    "INSERT INTO KALVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_CLASSIFICACAO_FISCAL) VALUES (200, 'Contrafilé', 6)",
};

// A colour no routine paints, to see what was left alone.
const QColor kMarca(0x12, 0x34, 0x56);

// Expected colours are resolved by name through the platform function, so the checks can say
// clWindow or clMenu without repeating RGB values.
QColor cor(const char* nome) { return plat::ui::colorFromName(QString::fromLatin1(nome)); }

// The item row of an editor: rate and value fields with their release boxes, and a label.
class RegrasTest : public kalvotest::CompanyTest {
protected:
    // The base gets false here, whereas RegrasDemo near the end takes its default and reads rows
    // this test did not insert. The rows used by tests on this class come from kFixture and from
    // the tests themselves.
    RegrasTest() : CompanyTest(false)
    {
        for (const char* s : kFixture) conn().execute(s);
        // Fields have to be defined before openClientOnly(), and the controls below bind to them
        // by these names. The two rate and value pairs serve PIS and COFINS together; the ICMS and
        // IPI tests use the first pair.
        for (const char* f : {"ALIQUOTA", "VALOR", "ALIQUOTA_COFINS", "VALOR_COFINS", "BASE_ISS"})
            item.addField(QString::fromLatin1(f), FieldType::Float);
        // The release flags are integers, which matches the "1" and "0" that caixa() gives the
        // boxes as their checked and unchecked values.
        for (const char* f : {"LIBERA", "LIBERA_COFINS"}) item.addField(QString::fromLatin1(f), FieldType::Integer);
        item.addField(QStringLiteral("DESCRICAO"), FieldType::String, 200);
        item.openClientOnly();
        // The new row stays open for writing, which set() and the routines that write zeros depend
        // on. One test below calls post() to end that state and expects the write to fail.
        item.append();
        fonte.setDataSet(&item);
        aliquota = edit("ALIQUOTA");
        valor = edit("VALOR");
        aliquotaCofins = edit("ALIQUOTA_COFINS");
        valorCofins = edit("VALOR_COFINS");
        baseIss = edit("BASE_ISS");
        libera = caixa("LIBERA");
        liberaCofins = caixa("LIBERA_COFINS");
        descricao = new DbText(&tela);
        descricao->setDataSource(&fonte);
        descricao->setDataField(QStringLiteral("DESCRICAO"));
    }

    // The edit is a child of tela, so Qt deletes it with that widget and the raw pointers kept in
    // the fixture own nothing.
    DbEdit* edit(const char* campo)
    {
        auto* e = new DbEdit(&tela);
        e->setDataSource(&fonte);
        e->setDataField(QString::fromLatin1(campo));
        return e;
    }
    DbCheckBox* caixa(const char* campo)
    {
        auto* c = new DbCheckBox(QString(), &tela);
        // These values tie the tick to the integer field in both directions: writing 1 to LIBERA
        // ticks the box, and unticking it leaves 0 in the field, as the ICMS and PIS/COFINS tests
        // check.
        c->valueChecked = QStringLiteral("1");
        c->valueUnchecked = QStringLiteral("0");
        c->setDataSource(&fonte);
        c->setDataField(QString::fromLatin1(campo));
        return c;
    }

    void valores(double a, double v) { set("ALIQUOTA", a); set("VALOR", v); }
    void set(const char* campo, std::optional<double> v)
    {
        // An empty optional becomes a null field, which is a different input from 0. The release
        // and value-check cases use both to show that null is refused just as zero is.
        item.field(QString::fromLatin1(campo)).setValue(v ? Variant(*v) : Variant::null());
    }
    // Reads the dataset field and not the text of the edit, so a zero counts as written once it
    // has reached the row.
    double campo(const char* nome) { return item.field(QString::fromLatin1(nome)).asFloat(); }

    // Every edit and box in a state no routine gives, to tell what a call changed.
    void marca()
    {
        // All five edits are reset, since a test also has to notice a change to an edit the
        // routine had no business touching.
        for (DbEdit* e : {aliquota, valor, aliquotaCofins, valorCofins, baseIss}) {
            plat::ui::setColor(e, kMarca);
            plat::ui::setFontColor(e, kMarca);
            // Read-only and enabled are reset along with the colours because the routines use them
            // separately: value edits are locked through read-only, rate edits through enabled.
            e->setReadOnly(false);
            e->setEnabled(true);
        }
        // The tick is left alone here because it belongs to the field value. Enabling the boxes
        // means that a disabled box after a call was disabled by that call.
        for (DbCheckBox* c : {libera, liberaCofins}) c->setEnabled(true);
    }
    static bool marcado(const DbEdit* e)
    {
        // An edit counts as untouched when its background, enabled state and read-only state are
        // as marca() left them. The font colour is not compared, so a change to that alone would
        // pass.
        return e->palette().color(QPalette::Base) == kMarca && e->isEnabled() && !e->isReadOnly();
    }
    static bool liberado(const DbEdit* e)
    {
        // The enabled state is left out on purpose of this check's scope: for PIS/COFINS code '73'
        // the value edits end up disabled and yet carry the released look, and that test checks
        // isEnabled() separately.
        return !e->isReadOnly() && e->palette().color(QPalette::Base) == plat::ui::colorFromBgr(0xAEFFFF) &&
               e->palette().color(QPalette::Text) == cor("clBlack");
    }
    static bool bloqueado(const DbEdit* e)
    {
        // A locked value edit is read-only with grey text on the button-face colour. It is not
        // required to be disabled, which sets it apart from a rate edit that was switched off.
        return e->isReadOnly() && e->palette().color(QPalette::Base) == cor("clBtnFace") &&
               e->palette().color(QPalette::Text) == plat::ui::colorFromBgr(0x808080);
    }
    static bool aliquotaHabilitada(const DbEdit* e)
    {
        // Rate edits are judged by enabled state and background. Read-only is not part of the
        // check, as it is the mark of the value edits.
        return e->isEnabled() && e->palette().color(QPalette::Base) == cor("clWindow");
    }
    static bool aliquotaDesabilitada(const DbEdit* e)
    {
        // The counterpart for a rate edit that is switched off: disabled on the menu colour, where
        // a locked value edit is read-only on the button-face colour.
        return !e->isEnabled() && e->palette().color(QPalette::Base) == cor("clMenu");
    }

    // Rate and value, the boxes ticked, every control marked and the messages to come.
    void prepara(double a, double v, const std::vector<QString>& mensagens)
    {
        // The order matters: the fields are written first and marca() comes after them, so
        // whatever the writes do to the bound controls is painted over before the routine under
        // test runs.
        valores(a, v);
        set("LIBERA", 1);          // the boxes follow their fields
        set("LIBERA_COFINS", 1);
        // Guards the starting point. If the binding did not tick the boxes, the later checks that
        // a box was left ticked would prove nothing.
        EXPECT_TRUE(libera->isChecked() && liberaCofins->isChecked());
        marca();
        // The messages are announced before the call, because the scripted dialogs must know them
        // by the time the routine shows one.
        esperaMensagens(mensagens);
    }

    // The messages shown, in order, as type and text.
    void esperaMensagens(const std::vector<QString>& textos, MsgType tipo = MsgType::Error)
    {
        // The texts go to the scripted dialogs and are also kept in esperados, which
        // confereMensagens() compares after the call. A test therefore needs both calls, with the
        // routine between them.
        for (const QString& t : textos) dialogs->expect(tipo, t);
        esperados = textos;
    }
    // Compares what was shown with esperados in text, number and order. With nothing expected the
    // list must be empty, so silent cases are checked as strictly as those with a message.
    void confereMensagens()
    {
        QStringList vistos;
        for (const auto& r : dialogs->records()) vistos << r.request.text;
        EXPECT_EQ(vistos, QStringList(esperados.begin(), esperados.end()));
        // Catches an announced message that was not consumed by a dialog.
        EXPECT_EQ(dialogs->pending(), 0u);
    }

    // The comma expression runs kalvotest::app() as a member initialiser. Members are initialised
    // in declaration order and Qt needs the application object before the first QWidget, so this
    // line has to stay above tela.
    bool aplicacao = (kalvotest::app(), true);   // before the first widget
    plat::ui::ScopedScriptedDialogs dialogs;
    // Parent of every edit, box and label of the fixture. It is not shown by any test; the checks
    // read widget state and palettes directly.
    QWidget tela;
    // Declared before fonte so that the dataset outlives the data source that points to it, since
    // members are destroyed in reverse order.
    plat::db::DataSet item;
    plat::db::DataSource fonte;
    DbEdit *aliquota = nullptr, *valor = nullptr, *aliquotaCofins = nullptr, *valorCofins = nullptr,
           *baseIss = nullptr;
    DbCheckBox *libera = nullptr, *liberaCofins = nullptr;
    DbText* descricao = nullptr;
    // Filled by esperaMensagens(). It stays empty in tests that announce nothing, which makes
    // confereMensagens() demand silence.
    std::vector<QString> esperados;
};

// The texts are compared character by character, including the uneven "Por Favor" and "Por favor".
// Changing the wording in the routines means changing it here as well.
const QString kIcmsNaoCadastrado = QString::fromUtf8("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!");
const QString kIcmsAliquota = QString::fromUtf8("A alíquota de ICMS deve ser maior que zero. Por favor verifique!");
const QString kIcmsValor = QString::fromUtf8("O valor de ICMS deve ser maior que zero. Por favor verifique!");
const QString kIpiNaoCadastrado = QString::fromUtf8("Código Situação Tributária de IPI não cadastrado. Por Favor verifique!");
// Refusal of a code that is registered but whose OPERACAO is 'S'. It is a different text from the
// one for an unknown code, so a test can tell which check stopped the call.
const QString kIpiSaida = QString::fromUtf8("Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!");
const QString kIpiAliquota = QString::fromUtf8("A alíquota de IPI deve ser maior que zero. Por favor verifique!");
const QString kIpiValor = QString::fromUtf8("O valor de IPI deve ser maior que zero. Por favor verifique!");
const QString kPisNaoCadastrado = QString::fromUtf8("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!");
const QString kPisSaida = QString::fromUtf8("Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!");
const QString kPisAliquota = QString::fromUtf8("A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!");
const QString kPisValor = QString::fromUtf8("O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!");

// ---- Release of value edits ----

struct CasoLiberaIcms {
    // The two conditions are written to BASE_ISS and ALIQUOTA. A missing value stands for a null
    // field.
    std::optional<double> condicao1, condicao2;
    // State of the box before the call; the next three members describe the box and the target
    // edit after it.
    bool marcada;
    bool caixaHabilitada, caixaMarcada, alvoLiberado;
};
// A null condition is printed as -1, a value no case uses, so it cannot be mistaken for a real
// zero in a failure report.
void PrintTo(const CasoLiberaIcms& c, std::ostream* os)
{
    *os << c.condicao1.value_or(-1) << ", " << c.condicao2.value_or(-1) << (c.marcada ? ", ticked" : ", unticked");
}

// Combines the database and widget fixture with a parameter, so each case starts from a newly
// built row and new controls.
class LiberaEdicaoIcms : public RegrasTest, public ::testing::WithParamInterface<CasoLiberaIcms> {};

// The routine reads two condition edits, decides from them whether the box may be used, and then
// locks or releases the target according to the tick that is left.
TEST_P(LiberaEdicaoIcms, BoxFollowsBothConditionsAndTheTargetFollowsTheBox)
{
    const CasoLiberaIcms& c = GetParam();
    set("BASE_ISS", c.condicao1);
    set("ALIQUOTA", c.condicao2);
    // The tick is set after the conditions and before marca(), so the routine meets a box that is
    // enabled and has exactly the tick the case asks for.
    libera->setChecked(c.marcada);
    marca();
    // The result is true in every case, including those that end with the target locked. The
    // outcome has to be read from the controls.
    EXPECT_TRUE(R::LiberaEdicaoICMS(baseIss, aliquota, valor, libera));
    EXPECT_EQ(libera->isEnabled(), c.caixaHabilitada);
    EXPECT_EQ(libera->isChecked(), c.caixaMarcada);
    EXPECT_TRUE(c.alvoLiberado ? liberado(valor) : bloqueado(valor));
    // The condition edits are input alone: the routine must leave their colours and states as they
    // were.
    EXPECT_TRUE(marcado(baseIss) && marcado(aliquota));
}

// With 100 and 5 the box is usable: ticked it frees the target, unticked it locks it but stays
// enabled. With 100 and 0, 100 and null, or 0 and 5 the box is disabled, loses its tick and the
// target is locked, even though it was ticked before.
INSTANTIATE_TEST_SUITE_P(Casos, LiberaEdicaoIcms, ::testing::Values(
    CasoLiberaIcms{100.0, 5.0, true, true, true, true},
    CasoLiberaIcms{100.0, 5.0, false, true, false, false},
    CasoLiberaIcms{100.0, std::nullopt, true, false, false, false},
    CasoLiberaIcms{100.0, 0.0, true, false, false, false},
    CasoLiberaIcms{0.0, 5.0, true, false, false, false},
    CasoLiberaIcms{std::nullopt, std::nullopt, false, false, false, false}));

// Runs both states on the same edit, so the second call must undo the first one fully: read-only,
// background and text colour.
TEST_F(RegrasTest, LiberaEdicaoCampoReleasesWhileTickedAndLocksOtherwise)
{
    libera->setChecked(true);
    EXPECT_TRUE(R::LiberaEdicaoCampo(valor, libera));
    EXPECT_TRUE(liberado(valor));
    libera->setChecked(false);
    EXPECT_TRUE(R::LiberaEdicaoCampo(valor, libera));
    EXPECT_TRUE(bloqueado(valor));
}

// An editor may have no release box. The routines then still answer true, and the value edit keeps
// the marks from marca() and is not locked by default.
TEST_F(RegrasTest, ReleaseRoutinesWithoutABoxChangeNothing)
{
    marca();
    EXPECT_TRUE(R::LiberaEdicaoCampo(valor, nullptr));
    EXPECT_TRUE(R::LiberaEdicaoICMS(baseIss, aliquota, valor, nullptr));
    EXPECT_TRUE(marcado(valor));
}

// ---- ICMS ----

enum class Aliq { Marcada, Habilitada, Desabilitada };

// One call of ValidaTributacaoICMS: its arguments, the messages it should show, and the state of
// fields and controls afterwards.
struct CasoIcms {
    const char* nome;
    const char* codigo;
    // True asks for the zero checks on rate and value; false sets the controls without them. An
    // unregistered code is reported in both modes.
    bool valida;
    // Used as flags, 0 or 1. Either one keeps rate and value open for code '090', while for '040'
    // a transfer does not.
    double transferencia, regime;
    // The entry category as text, so it may be empty or not a number. "abc" has to behave like no
    // category at all and not raise an error.
    const char* categoria;
    double aliquota, valor;
    std::vector<QString> mensagens;
    bool resultado;
    Aliq edicaoAliquota;
    // Expected field contents after the call: equal to the inputs when kept, 0 when the routine
    // cleared them.
    double aliquotaDepois, valorDepois;
    // The box after the call (nullopt: not touched) and the value edit.
    std::optional<bool> caixaHabilitada, caixaMarcada;
    // Read when caixaHabilitada has a value. Otherwise the value edit is expected to be untouched
    // and this member is ignored.
    bool valorLiberado;
};
void PrintTo(const CasoIcms& c, std::ostream* os) { *os << c.nome; }

// The suite takes its whole setup from RegrasTest; prepara() then brings the controls to a known
// state for the case.
class ValidaIcms : public RegrasTest, public ::testing::WithParamInterface<CasoIcms> {};

// Each case checks the outcome from four sides: messages, return value, field contents and look of
// the controls. A refusal may still have changed the controls, so the result alone is not enough.
TEST_P(ValidaIcms, MessagesResultAndControls)
{
    const CasoIcms& c = GetParam();
    prepara(c.aliquota, c.valor, c.mensagens);
    EXPECT_EQ(R::ValidaTributacaoICMS(QString::fromLatin1(c.codigo), c.valida, aliquota, c.transferencia, valor,
                                      libera, QString::fromLatin1(c.categoria), c.regime),
              c.resultado);
    confereMensagens();
    // Marcada means the rate edit was left as marca() painted it, which for ICMS happens when the
    // code is not registered.
    switch (c.edicaoAliquota) {
    case Aliq::Marcada: EXPECT_TRUE(marcado(aliquota)); break;
    case Aliq::Habilitada: EXPECT_TRUE(aliquotaHabilitada(aliquota)); break;
    case Aliq::Desabilitada: EXPECT_TRUE(aliquotaDesabilitada(aliquota)); break;
    }
    EXPECT_DOUBLE_EQ(campo("ALIQUOTA"), c.aliquotaDepois);
    EXPECT_DOUBLE_EQ(campo("VALOR"), c.valorDepois);
    // The two optionals are set together in every case; caixaMarcada is dereferenced below on the
    // strength of this test alone.
    if (c.caixaHabilitada) {
        EXPECT_EQ(libera->isEnabled(), *c.caixaHabilitada);
        EXPECT_EQ(libera->isChecked(), *c.caixaMarcada);
        // The tick must have reached the bound field too, otherwise the row would be stored with
        // the old release flag.
        EXPECT_DOUBLE_EQ(campo("LIBERA"), *c.caixaMarcada ? 1 : 0);
        EXPECT_TRUE(c.valorLiberado ? liberado(valor) : bloqueado(valor));
    } else {
        // prepara() left the box enabled and ticked, so this is what an untouched box looks like.
        EXPECT_TRUE(libera->isEnabled() && libera->isChecked());
        EXPECT_TRUE(marcado(valor));
    }
}

// Code '040' with 18 and 50 shows the two modes: interactively both become 0 and the rate is
// disabled, while validating keeps 18 and 50 with the rate enabled; the value is locked either
// way. Code '051' passes with value 0 because its deferral flag is 1, where '000' is refused.
// Category 20 passes two zeros because its RESSARCIMENTO_ST is 1.
INSTANTIATE_TEST_SUITE_P(Casos, ValidaIcms, ::testing::Values(
    CasoIcms{"NaoCadastradoValidando", "999", true, 0, 0, "", 0, 0, {kIcmsNaoCadastrado}, false, Aliq::Marcada, 0, 0, {}, {}, false},
    CasoIcms{"NaoCadastradoInterativo", "999", false, 0, 0, "", 18, 50, {kIcmsNaoCadastrado}, false, Aliq::Marcada, 18, 50, {}, {}, false},
    // Only the rate is checked when it is zero; the controls are still set.
    CasoIcms{"TributadoAliquotaZero", "000", true, 0, 0, "", 0, 0, {kIcmsAliquota}, false, Aliq::Habilitada, 0, 0, true, true, true},
    CasoIcms{"TributadoValorZero", "000", true, 0, 0, "", 18, 0, {kIcmsValor}, false, Aliq::Habilitada, 18, 0, true, true, true},
    CasoIcms{"TributadoDiferidoValorZero", "051", true, 0, 0, "", 18, 0, {}, true, Aliq::Habilitada, 18, 0, true, true, true},
    CasoIcms{"TributadoInterativoSemChecagem", "000", false, 0, 0, "", 0, 0, {}, true, Aliq::Habilitada, 0, 0, true, true, true},
    CasoIcms{"RessarcimentoStSemChecagem", "000", true, 0, 0, "20", 0, 0, {}, true, Aliq::Habilitada, 0, 0, true, true, true},
    CasoIcms{"CategoriaQueNaoENumero", "000", true, 0, 0, "abc", 0, 0, {kIcmsAliquota}, false, Aliq::Habilitada, 0, 0, true, true, true},
    CasoIcms{"IsentoInterativoZeraTudo", "040", false, 0, 0, "", 18, 50, {}, true, Aliq::Desabilitada, 0, 0, false, false, false},
    CasoIcms{"IsentoValidandoMantem", "040", true, 0, 0, "", 18, 50, {}, true, Aliq::Habilitada, 18, 50, false, false, false},
    CasoIcms{"OutrasComTransferencia", "090", false, 1, 0, "", 18, 50, {}, true, Aliq::Habilitada, 18, 50, true, true, true},
    CasoIcms{"OutrasComRegimeEspecialValidando", "090", true, 0, 1, "", 18, 50, {}, true, Aliq::Habilitada, 18, 50, true, true, true},
    CasoIcms{"IsentoComTransferenciaZera", "040", true, 1, 0, "", 18, 50, {}, true, Aliq::Desabilitada, 0, 0, false, false, false},
    CasoIcms{"OutrasSemMarcaInterativo", "090", false, 0, 0, "", 18, 50, {}, true, Aliq::Desabilitada, 0, 0, false, false, false}),
    [](const auto& info) { return std::string(info.param.nome); });

// Covers the situation codes of all three taxes, the natural-person check and the DIFAL lookup
// with text that contains quotes.
TEST_F(RegrasTest, CodesTravelAsBoundValuesNeverAsSql)
{
    // Put straight into a quoted literal, this would make the condition true for every row and
    // some code would be found. As a bound value it matches no row, so the three routines must
    // answer that the code is not registered.
    const QString codigo = QStringLiteral("0' OR '1' = '1");
    esperaMensagens({kIcmsNaoCadastrado, kIpiNaoCadastrado, kPisNaoCadastrado});
    EXPECT_FALSE(R::ValidaTributacaoICMS(codigo, true, aliquota, 0, valor, libera, QString(), 0));
    EXPECT_FALSE(R::ValidaTributacaoIPI(codigo, true, aliquota, valor, libera));
    EXPECT_FALSE(R::ValidaTributacaoPisCofins(codigo, true, aliquota, valor, aliquotaCofins, valorCofins, libera,
                                              liberaCofins));
    confereMensagens();
    // Supplier 10 is a natural person, yet an unknown code does not forbid anything, so the answer
    // is true without a message.
    EXPECT_TRUE(R::ValidaPisCofinsPessoaFisica(codigo, 10));
    // No rule exists in this test, and neither material 0 nor supplier 999 has a row, so the
    // default "U" is what remains.
    EXPECT_EQ(R::FormaCalculoDifal(codigo, QStringLiteral("GO' OR 'A' = 'A"), QStringLiteral("MS"), 999, 0, 10, 0, 0,
                                   0, 0, DateTime::today()),
              "U");
}

// Without a box the exempt code still disables the rate and writes the zeros, but the value edit
// keeps its marks: its look is set through the box and not by the tax rule itself.
TEST_F(RegrasTest, IcmsWithoutBoxSetsOnlyTheEdits)
{
    valores(18, 50);
    marca();
    EXPECT_TRUE(R::ValidaTributacaoICMS(QStringLiteral("040"), false, aliquota, 0, valor, nullptr, QString(), 0));
    EXPECT_TRUE(aliquotaDesabilitada(aliquota));
    EXPECT_DOUBLE_EQ(campo("VALOR"), 0);
    EXPECT_TRUE(marcado(valor));
}

TEST_F(RegrasTest, ZerosOnADatasetNotInEditLeaveAsTheDatasetsError)
{
    valores(18, 50);
    // Posting takes the row out of its writable state, so the zeros for an exempt code cannot be
    // written.
    item.post();
    EXPECT_ANY_THROW(R::ValidaTributacaoICMS(QStringLiteral("040"), false, aliquota, 0, valor, libera, QString(), 0));
    // The rate is still 18, so the failed call left this field as it was.
    EXPECT_DOUBLE_EQ(campo("ALIQUOTA"), 18);
}

// ---- IPI ----

struct CasoIpi {
    // Name shown by the test runner for the case, taken by the lambda at the end of the list.
    // Google Test requires such names to be unique and made of letters and digits, hence no spaces
    // or accents.
    const char* nome;
    const char* codigo;
    bool valida;
    double aliquota, valor;
    std::vector<QString> mensagens;
    bool resultado;
    Aliq edicaoAliquota;           // Marcada: nothing was touched
    double aliquotaDepois, valorDepois;
    // The first flag stands for both the enabled state and the tick of the box, because no IPI
    // case ends with the two differing.
    bool caixaHabilitada, valorLiberado;
};
void PrintTo(const CasoIpi& c, std::ostream* os) { *os << c.nome; }

// Same arrangement as for ICMS, with one difference in the expectations: here a refusal comes
// before any control is touched.
class ValidaIpi : public RegrasTest, public ::testing::WithParamInterface<CasoIpi> {};

TEST_P(ValidaIpi, MessagesResultAndControls)
{
    const CasoIpi& c = GetParam();
    prepara(c.aliquota, c.valor, c.mensagens);
    EXPECT_EQ(R::ValidaTributacaoIPI(QString::fromLatin1(c.codigo), c.valida, aliquota, valor, libera), c.resultado);
    confereMensagens();
    EXPECT_DOUBLE_EQ(campo("ALIQUOTA"), c.aliquotaDepois);
    EXPECT_DOUBLE_EQ(campo("VALOR"), c.valorDepois);
    // A refused call leaves both edits and the box as they were, so the last two members of the
    // case are not read and the test stops here.
    if (c.edicaoAliquota == Aliq::Marcada) {
        EXPECT_TRUE(marcado(aliquota) && marcado(valor));
        EXPECT_TRUE(libera->isEnabled() && libera->isChecked());
        return;
    }
    // Reached for accepted codes, where the rate edit is either open or switched off.
    EXPECT_TRUE(c.edicaoAliquota == Aliq::Habilitada ? aliquotaHabilitada(aliquota) : aliquotaDesabilitada(aliquota));
    EXPECT_EQ(libera->isEnabled(), c.caixaHabilitada);
    EXPECT_EQ(libera->isChecked(), c.caixaHabilitada);
    EXPECT_TRUE(c.valorLiberado ? liberado(valor) : bloqueado(valor));
}

// Code '50' is refused as outgoing even with a good rate and value. Code '01' has the zero-rate
// flag: interactively 5 and 9 become 0 and the rate is disabled while the box stays usable, and
// validating it with zeros gives no message. Code '00' with zeros is refused for the rate, and
// with rate 5 and value 0 for the value.
INSTANTIATE_TEST_SUITE_P(Casos, ValidaIpi, ::testing::Values(
    CasoIpi{"NaoCadastrado", "77", false, 5, 9, {kIpiNaoCadastrado}, false, Aliq::Marcada, 5, 9, false, false},
    CasoIpi{"DeSaida", "50", true, 5, 9, {kIpiSaida}, false, Aliq::Marcada, 5, 9, false, false},
    CasoIpi{"TributadoAliquotaZero", "00", true, 0, 0, {kIpiAliquota}, false, Aliq::Marcada, 0, 0, false, false},
    CasoIpi{"TributadoValorZero", "00", true, 5, 0, {kIpiValor}, false, Aliq::Marcada, 5, 0, false, false},
    CasoIpi{"TributadoValido", "00", true, 5, 9, {}, true, Aliq::Habilitada, 5, 9, true, true},
    CasoIpi{"AliquotaZeroInterativoZera", "01", false, 5, 9, {}, true, Aliq::Desabilitada, 0, 0, true, true},
    CasoIpi{"AliquotaZeroValidandoSemMensagem", "01", true, 0, 0, {}, true, Aliq::Habilitada, 0, 0, true, true},
    CasoIpi{"IsentoInterativo", "02", false, 5, 9, {}, true, Aliq::Desabilitada, 0, 0, false, false},
    CasoIpi{"IsentoValidando", "02", true, 5, 9, {}, true, Aliq::Habilitada, 5, 9, false, false}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- PIS/COFINS ----

struct CasoPis {
    const char* nome;
    const char* codigo;
    bool valida;
    // The values are not part of the case: the test uses 10 for PIS and 20 for COFINS throughout.
    double aliquotaPis, aliquotaCofins;
    std::vector<QString> mensagens;
    bool resultado;
    Aliq edicoes;                  // Marcada: the four edits untouched
    // Tells whether the routine cleared the fields; if not, they must still hold the inputs.
    bool zeradas;
    std::optional<bool> caixasHabilitadas;   // nullopt: the boxes untouched
};
void PrintTo(const CasoPis& c, std::ostream* os) { *os << c.nome; }

// The PIS/COFINS routine handles two rate, value and box sets in one call, so this suite uses the
// second trio of controls as well.
class ValidaPisCofins : public RegrasTest, public ::testing::WithParamInterface<CasoPis> {};

TEST_P(ValidaPisCofins, MessagesResultEditsAndBoxes)
{
    const CasoPis& c = GetParam();
    set("ALIQUOTA_COFINS", c.aliquotaCofins);
    set("VALOR_COFINS", 20);
    // The COFINS fields are written before this call because prepara() marks the controls as its
    // last step on them; a later write could disturb the marks.
    prepara(c.aliquotaPis, 10, c.mensagens);
    EXPECT_EQ(R::ValidaTributacaoPisCofins(QString::fromLatin1(c.codigo), c.valida, aliquota, valor, aliquotaCofins,
                                           valorCofins, libera, liberaCofins),
              c.resultado);
    confereMensagens();
    for (DbEdit* e : {aliquota, valor, aliquotaCofins, valorCofins}) {
        // The value edits are painted by their boxes once those are set.
        const bool valorComCaixa = (e == valor || e == valorCofins) && c.caixasHabilitadas;
        // Once a box has been set it repaints its value edit as released or locked, so the rate
        // colours no longer apply there. The loop over the boxes below checks those edits.
        if (valorComCaixa) continue;
        switch (c.edicoes) {
        case Aliq::Marcada: EXPECT_TRUE(marcado(e)) << e->dataField().toStdString(); break;
        case Aliq::Habilitada: EXPECT_TRUE(aliquotaHabilitada(e)) << e->dataField().toStdString(); break;
        case Aliq::Desabilitada: EXPECT_TRUE(aliquotaDesabilitada(e)) << e->dataField().toStdString(); break;
        }
    }
    if (c.edicoes != Aliq::Marcada) {
        // The enabled state survives the repainting by the box, so it can be checked for the value
        // edits as well. For code '73' they are disabled although their boxes stay ticked.
        for (DbEdit* e : {valor, valorCofins}) EXPECT_EQ(e->isEnabled(), c.edicoes == Aliq::Habilitada);
    }
    // One rate and one value are sampled, one from each tax, which shows that clearing reaches
    // both sets.
    EXPECT_DOUBLE_EQ(campo("ALIQUOTA"), c.zeradas ? 0 : c.aliquotaPis);
    EXPECT_DOUBLE_EQ(campo("VALOR_COFINS"), c.zeradas ? 0 : 20);
    // Both taxes must get the same treatment: a case describes one box state and it is checked
    // against each box with its own value edit.
    for (auto [caixa, edicao] : {std::pair{libera, valor}, std::pair{liberaCofins, valorCofins}}) {
        if (!c.caixasHabilitadas) {
            EXPECT_TRUE(caixa->isEnabled() && caixa->isChecked());
            EXPECT_TRUE(marcado(edicao));
            continue;
        }
        EXPECT_EQ(caixa->isEnabled(), *c.caixasHabilitadas);
        EXPECT_EQ(caixa->isChecked(), *c.caixasHabilitadas);
        // The field is found through the box's own binding, so the same line serves LIBERA and
        // LIBERA_COFINS.
        EXPECT_DOUBLE_EQ(item.field(caixa->dataField()).asFloat(), *c.caixasHabilitadas ? 1 : 0);
        EXPECT_TRUE(*c.caixasHabilitadas ? liberado(edicao) : bloqueado(edicao));
    }
}

// Code '72' has type 4 and is turned down without a message, with the boxes switched off. Code
// '01' is refused as outgoing, yet its boxes have been set by then. Code '50' with rates 1.65 and
// 0 is refused when validating, as one good rate does not make up for the other. Code '73' clears
// the fields even when validating, because of its zero-rate flag.
INSTANTIATE_TEST_SUITE_P(Casos, ValidaPisCofins, ::testing::Values(
    CasoPis{"NaoCadastrado", "08", false, 1.65, 7.6, {kPisNaoCadastrado}, false, Aliq::Marcada, false, std::nullopt},
    CasoPis{"DeSaidaAjustaSoAsCaixas", "01", false, 1.65, 7.6, {kPisSaida}, false, Aliq::Marcada, false, true},
    CasoPis{"SemCreditoZeraAsQuatro", "70", false, 1.65, 7.6, {}, true, Aliq::Desabilitada, true, false},
    CasoPis{"ComCreditoHabilita", "50", false, 0, 0, {}, true, Aliq::Habilitada, false, true},
    CasoPis{"PresumidoTipo3Habilita", "60", true, 0, 0, {}, true, Aliq::Habilitada, false, true},
    CasoPis{"SuspensaoNaoMexeENaoAvisa", "72", false, 1.65, 7.6, {}, false, Aliq::Marcada, false, false},
    CasoPis{"AliquotaZeroZera", "73", true, 1.65, 7.6, {}, true, Aliq::Desabilitada, true, true},
    CasoPis{"ValidandoCofinsZero", "50", true, 1.65, 0, {kPisAliquota}, false, Aliq::Marcada, false, true},
    CasoPis{"ValidandoValido", "50", true, 1.65, 7.6, {}, true, Aliq::Habilitada, false, true}),
    [](const auto& info) { return std::string(info.param.nome); });

// Both rates are filled, so the call gets past the rate check. The PIS value is 10 and the COFINS
// value is null, and that one gap is enough for the refusal. The boxes are null, which must not
// stop the check.
TEST_F(RegrasTest, PisCofinsValueCheckNeedsBothValues)
{
    valores(1.65, 10);
    set("ALIQUOTA_COFINS", 7.6);
    set("VALOR_COFINS", std::nullopt);
    esperaMensagens({kPisValor});
    EXPECT_FALSE(R::ValidaTributacaoPisCofins(QStringLiteral("50"), true, aliquota, valor, aliquotaCofins, valorCofins,
                                              nullptr, nullptr));
    confereMensagens();
}

// ---- CFOP, credits, natural persons ----

struct CasoCfop {
    double cfop;
    bool resultado;
    // Empty when the call should be silent; the test then announces nothing.
    const char* mensagem;
};
void PrintTo(const CasoCfop& c, std::ostream* os) { *os << c.cfop; }

class ValidaCfop : public RegrasTest, public ::testing::WithParamInterface<CasoCfop> {};

// A CFOP has to exist and belong to an entry operation, and the two failures have their own texts.
TEST_P(ValidaCfop, OnlyRegisteredEntryCfopsPass)
{
    const CasoCfop& c = GetParam();
    // Tests the first character, so an empty string means no message to announce.
    if (*c.mensagem) esperaMensagens({QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(R::ValidaCFOPEntrada(c.cfop), c.resultado);
    confereMensagens();
}

// 1102 is registered with OPERACAO 'E' and passes; 5102 has 'S' and is refused as not being an
// entry. 1999 is not registered and gets the same message as 0, the value of an empty CFOP field.
INSTANTIATE_TEST_SUITE_P(Casos, ValidaCfop, ::testing::Values(
    CasoCfop{1102, true, ""},
    CasoCfop{5102, false, "O CFOP informado não é de Entrada! Por favor, verifique! "},
    CasoCfop{1999, false, "É necessário informar um CFOP válido! Por favor verifique!"},
    CasoCfop{0, false, "É necessário informar um CFOP válido! Por favor verifique!"}));

struct CasoCredito {
    // Chooses which of the two routines is called and which message a refusal should show.
    bool tipo;                     // credit type, else credit base
    double cfop, codigo;
    // Doubles as the expected result: the test derives acceptance from whether this text is empty.
    const char* descricao;         // empty: refused
};
void PrintTo(const CasoCredito& c, std::ostream* os) { *os << (c.tipo ? "type " : "base ") << c.codigo << " for " << c.cfop; }

class ValidaCredito : public RegrasTest, public ::testing::WithParamInterface<CasoCredito> {};

// The label is bound to DESCRICAO, so the routine's answer must appear in the row and in the
// label's text alike.
TEST_P(ValidaCredito, DescriptionGoesToTheLabelsFieldOrTheRefusalEmptiesIt)
{
    const CasoCredito& c = GetParam();
    set("DESCRICAO", std::nullopt);
    // Starts from an earlier description, so a refusal has to clear it. Without this line an empty
    // field at the end would prove nothing.
    item.field(QStringLiteral("DESCRICAO")).setAsString(QStringLiteral("anterior"));
    const bool permitido = *c.descricao != 0;
    // The refusal text carries the CFOP. QString::number() writes a four-digit double without
    // decimals, so 1102 appears as "1102".
    if (!permitido)
        esperaMensagens({(c.tipo ? QString::fromUtf8("Tipo de Crédito não permitido para o CFOP ")
                                 : QString::fromUtf8("Base de Crédito não permitido para o CFOP ")) +
                         QString::number(c.cfop) + QStringLiteral("! ")});
    const bool r = c.tipo ? R::ValidaTipoCreditoPisCofins(descricao, c.cfop, c.codigo)
                          : R::ValidaBaseCreditoPisCofins(descricao, c.cfop, c.codigo);
    EXPECT_EQ(r, permitido);
    confereMensagens();
    EXPECT_EQ(item.field(QStringLiteral("DESCRICAO")).asString(), QString::fromUtf8(c.descricao));
    EXPECT_EQ(descricao->text(), QString::fromUtf8(c.descricao));
}

// Existence of the credit is not enough, it has to be linked to the CFOP: type 106 is registered
// but linked to 2102, so it is refused for 1102. Base 2 is registered without a link and is
// refused too, and 1999 has no links at all.
INSTANTIATE_TEST_SUITE_P(Casos, ValidaCredito, ::testing::Values(
    CasoCredito{true, 1102, 101, "Alíquota básica"},
    CasoCredito{true, 1102, 106, ""},
    CasoCredito{true, 2102, 106, "Presumido da agroindústria"},
    CasoCredito{true, 1999, 101, ""},
    CasoCredito{false, 1102, 1, "Bens para revenda"},
    CasoCredito{false, 1102, 2, ""}));

struct CasoPessoaFisica {
    const char* codigo;
    double fornecedor;
    bool resultado;
};
void PrintTo(const CasoPessoaFisica& c, std::ostream* os) { *os << c.codigo << " supplier " << c.fornecedor; }

class PessoaFisica : public RegrasTest, public ::testing::WithParamInterface<CasoPessoaFisica> {};

// The answer depends on two lookups, the supplier's entity type and the flag of the situation
// code, and a gap in either one lets the item pass.
TEST_P(PessoaFisica, RefusedOnlyForANaturalPersonAndASituationThatForbidsIt)
{
    const CasoPessoaFisica& c = GetParam();
    const QString codigo = QString::fromLatin1(c.codigo);
    // Announced as a warning, where the other refusals in these tests are errors. The text has a
    // bare carriage return between its two sentences, and the comparison includes it.
    if (!c.resultado)
        esperaMensagens({QString::fromUtf8("Situação Tributária ") + codigo +
                         QString::fromUtf8(" de Pis/Cofins não permitida para pessoa física!\rVerifique o parâmetro "
                                           "\"Permite Lançamento para Pessoa Fisica\" no cadastro de Situação "
                                           "Tributária de Pis/Cofins.")},
                        MsgType::Warning);
    EXPECT_EQ(R::ValidaPisCofinsPessoaFisica(codigo, c.fornecedor), c.resultado);
    confereMensagens();
    // The window title and the kind of dialog are read from the recorded request, since
    // confereMensagens() compares texts alone.
    if (!c.resultado) {
        const auto& r = dialogs->records().front().request;
        EXPECT_EQ(r.kind, plat::ui::DialogKind::MessageBox);
        EXPECT_EQ(r.title, QString::fromUtf8("..:: Atenção ::.."));
    }
}

// Supplier 10 leads to entity 1 of type 'F', and code '50' has flag 0, so that pair is refused;
// code '60' has flag 1 and passes. Supplier 20 is of type 'J', supplier 30 has no entity, supplier
// 999 has no row and code '08' is not registered, so those pass as well.
INSTANTIATE_TEST_SUITE_P(Casos, PessoaFisica, ::testing::Values(
    CasoPessoaFisica{"50", 10, false},
    CasoPessoaFisica{"60", 10, true},
    CasoPessoaFisica{"50", 20, true},
    CasoPessoaFisica{"50", 30, true},
    CasoPessoaFisica{"50", 999, true},
    CasoPessoaFisica{"08", 10, true},
    CasoPessoaFisica{"99", 10, true}));          // an unset flag does not forbid

// ---- ICMS relief ----

struct CasoDesonerado {
    double base, aliquota, desoneracao, devido, desonerado;
};
void PrintTo(const CasoDesonerado& c, std::ostream* os) { *os << c.base << " at " << c.aliquota << " % relieved " << c.desoneracao << " %"; }

// Plain arithmetic on doubles, so this suite needs neither the database nor widgets and does not
// derive from RegrasTest.
class IcmsDesonerado : public ::testing::TestWithParam<CasoDesonerado> {};

TEST_P(IcmsDesonerado, DueAndRelievedRoundToTheEvenCent)
{
    const CasoDesonerado& c = GetParam();
    // Both results start at -1, so an output the routine forgets to write fails even in the case
    // where 0 is expected.
    double devido = -1, desonerado = -1;
    R::CalculaICMSDesonerado(devido, desonerado, c.base, c.aliquota, c.desoneracao);
    EXPECT_DOUBLE_EQ(devido, c.devido);
    EXPECT_DOUBLE_EQ(desonerado, c.desonerado);
}

INSTANTIATE_TEST_SUITE_P(Casos, IcmsDesonerado, ::testing::Values(
    CasoDesonerado{100.00, 17, 33.33, 11.33, 5.67},
    CasoDesonerado{1.00, 12.5, 0, 0.12, 0.00},      // 0.125: the half goes to the even cent
    CasoDesonerado{1.00, 37.5, 0, 0.38, 0.00},      // 0.375: up to the even cent
    CasoDesonerado{1.00, 12.5, 100, 0.00, 0.12},    // relieved from the unrounded due
    CasoDesonerado{1000, 18, 41.67, 104.99, 75.01},
    CasoDesonerado{0, 18, 20, 0, 0}));

// ---- DIFAL form ----

class FormaDifal : public RegrasTest {
protected:
    // A rule for GO -> MS, category 10, whose form is its order digit unless given.
    void regra(int id, std::optional<int> natureza, std::optional<int> enquadramento,
               std::optional<int> classificacao, const char* forma)
    {
        // A column without a value is written as NULL, which in a rule means that the column does
        // not restrict it.
        auto n = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("NULL"); };
        // The statement names neither validity dates nor CFOP nor situation code. Tests that need
        // one of these set it with an UPDATE afterwards.
        conn().execute("INSERT INTO KALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, UF_ORIGEM, UF_DESTINO,"
                       " SEQUENCIAL_CATEGORIA_ENTRADA, NATUREZA_ESTABELECIMENTO, ENQUADRAMENTO_ESTABELECIMENTO,"
                       " ID_CLASSIFICACAO_FISCAL, DIFAL_FORMA_CALCULO) VALUES (" +
                       std::to_string(id) + ", 'GO', 'MS', 10, " + n(natureza) + ", " + n(enquadramento) + ", " +
                       n(classificacao) + ", '" + forma + "')");
    }
    QString forma(double fornecedor = 10, double material = 100, const QString& cst = QStringLiteral("000"),
                  DateTime data = DateTime::encode(2026, 12, 10, 15, 30))
    {
        // After supplier and material come category 10, nature 3, framing 2, fiscal classification
        // 5 and CFOP 2102. The rules in the tests are written to match or miss these numbers. The
        // default date has a time of day, which the validity cases rely on.
        return R::FormaCalculoDifal(cst, QStringLiteral("GO"), QStringLiteral("MS"), fornecedor, material, 10, 3, 2, 5,
                                    2102, data);
    }
};

TEST_F(FormaDifal, RulesComeByHowManyColumnsTheyFillThenTheExceptionThenTheSupplier)
{
    // Orders 0 to 7 (nature, framing, fiscal classification filled or not), inserted backwards
    // so that the database's own order does not decide.
    regra(8, std::nullopt, 0, std::nullopt, "7");
    // Among rules with one filled column the rank is nature (4), fiscal classification (5),
    // framing (6), which is not the order of the parameters of regra().
    regra(7, std::nullopt, 2, std::nullopt, "6");
    regra(6, std::nullopt, std::nullopt, 5, "5");
    // The classification is 0 here and not null. The rule still applies to an item of
    // classification 5 and ranks as one with nature alone, so 0 counts as not filled; rule 8 shows
    // the same for the framing.
    regra(5, 3, std::nullopt, 0, "4");
    regra(4, std::nullopt, 2, 5, "3");
    regra(3, 3, std::nullopt, 5, "2");
    // Among rules with two filled columns the rank is nature with framing (1), nature with
    // classification (2), framing with classification (3).
    regra(2, 3, 2, std::nullopt, "1");
    regra(1, 3, 2, 5, "0");
    for (int ordem = 0; ordem < 8; ++ordem) {
        // All remaining rules match the item, so the answer is the best ranked one. Deleting it
        // makes the next rank come up, which walks through the full order from "0" to "7".
        EXPECT_EQ(forma(), QString::number(ordem));
        conn().execute("DELETE FROM KALVO_FIS.PARAMETRO_IMP_ENT_ICMS WHERE DIFAL_FORMA_CALCULO = '" +
                       std::to_string(ordem) + "'");
    }
    // With the rules gone, material 100 leads to classification 5, whose exception flag is 1 and
    // whose form is 'E'.
    EXPECT_EQ(forma(), "E");                   // the material's fiscal-classification exception
    // Material 200 has classification 6 with the flag at 0, so its form 'N' is passed over.
    EXPECT_EQ(forma(10, 200), "F");            // no exception: the supplier's form
    EXPECT_EQ(forma(30, 200), "");             // the supplier has none: empty, not "U"
    EXPECT_EQ(forma(999, 200), "U");           // no row at all
    // The exception comes before the supplier, so a supplier without a row makes no difference
    // here.
    EXPECT_EQ(forma(999, 100), "E");
}

struct CasoRegra {
    const char* nome;
    const char* ajuste;            // SQL applied to the rule (or the configuration) first
    QString cst;
    // True when the rule still applies after the adjustment; otherwise the material's exception
    // must answer.
    bool vale;
};
void PrintTo(const CasoRegra& c, std::ostream* os) { *os << c.nome; }

// Inherits regra() and forma(), so each case starts from one unrestricted rule and changes one
// thing about it or about the configuration.
class QualificacaoRegra : public FormaDifal, public ::testing::WithParamInterface<CasoRegra> {};

TEST_P(QualificacaoRegra, RuleAppliesOrTheExceptionDecides)
{
    const CasoRegra& c = GetParam();
    // The starting rule fits every GO to MS item of category 10. Its form "R" differs from the
    // exception's 'E', so the answer shows at once whether the rule was used.
    regra(1, std::nullopt, std::nullopt, std::nullopt, "R");
    if (*c.ajuste) conn().execute(c.ajuste);
    EXPECT_EQ(forma(10, 100, c.cst), c.vale ? "R" : "E");
}

// Relies on the compiler joining adjacent string literals: the macro supplies the start of the
// UPDATE and the case the column and value. It has no WHERE, which is enough with a single rule in
// the table.
#define REGRA "UPDATE KALVO_FIS.PARAMETRO_IMP_ENT_ICMS SET "
// Validity is compared by day. The item is dated 15:30 on the 10th: a rule ending at 00:00 that
// day still applies, and one starting at 20:00 that day already does. A situation code of '0' in
// the rule, or an empty one on the item, matches anything. The last three cases alter the
// configuration row, and without its settings the rules are not consulted.
INSTANTIATE_TEST_SUITE_P(Casos, QualificacaoRegra, ::testing::Values(
    CasoRegra{"SemDatas", "", QStringLiteral("000"), true},
    CasoRegra{"MesmaNatureza", REGRA "NATUREZA_ESTABELECIMENTO = 3", QStringLiteral("000"), true},
    CasoRegra{"OutraNatureza", REGRA "NATUREZA_ESTABELECIMENTO = 4", QStringLiteral("000"), false},
    CasoRegra{"OutroEnquadramento", REGRA "ENQUADRAMENTO_ESTABELECIMENTO = 1", QStringLiteral("000"), false},
    CasoRegra{"OutraClassificacao", REGRA "ID_CLASSIFICACAO_FISCAL = 6", QStringLiteral("000"), false},
    CasoRegra{"MesmoCfop", REGRA "CODIGO_NATUREZA_OPERACAO = 2102", QStringLiteral("000"), true},
    CasoRegra{"OutroCfop", REGRA "CODIGO_NATUREZA_OPERACAO = 1102", QStringLiteral("000"), false},
    CasoRegra{"OutraSituacao", REGRA "CODIGO_SITUACAO_TRIBUTARIA = '040'", QStringLiteral("000"), false},
    CasoRegra{"SituacaoNeutraNaRegra", REGRA "CODIGO_SITUACAO_TRIBUTARIA = '0'", QStringLiteral("040"), true},
    CasoRegra{"SituacaoVaziaNoItem", REGRA "CODIGO_SITUACAO_TRIBUTARIA = '040'", QString(), true},
    CasoRegra{"TerminouAntes", REGRA "DATA_FINAL = TO_DATE('09/12/2026','DD/MM/YYYY')", QStringLiteral("000"), false},
    CasoRegra{"TerminaNoDia", REGRA "DATA_FINAL = TO_DATE('10/12/2026','DD/MM/YYYY')", QStringLiteral("000"), true},
    CasoRegra{"ComecaNoDia", REGRA "DATA_INICIAL = TO_DATE('10/12/2026 20:00','DD/MM/YYYY HH24:MI')", QStringLiteral("000"), true},
    CasoRegra{"ComecaDepois", REGRA "DATA_INICIAL = TO_DATE('11/12/2026','DD/MM/YYYY')", QStringLiteral("000"), false},
    CasoRegra{"OutraOrigem", REGRA "UF_ORIGEM = 'SP'", QStringLiteral("000"), false},
    CasoRegra{"OutroDestino", REGRA "UF_DESTINO = 'MT'", QStringLiteral("000"), false},
    CasoRegra{"OutraCategoria", REGRA "SEQUENCIAL_CATEGORIA_ENTRADA = 20", QStringLiteral("000"), false},
    CasoRegra{"NotaUnificadaInativa", "UPDATE KALVO.CONFIG_KALVO SET ATIVA_NOTA_ENTRADA_UNIFICADA = 0", QStringLiteral("000"), false},
    CasoRegra{"SemInicioImpostoAutomatico", "UPDATE KALVO.CONFIG_KALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL", QStringLiteral("000"), false},
    CasoRegra{"SemConfiguracao", "DELETE FROM KALVO.CONFIG_KALVO", QStringLiteral("000"), false}),
    [](const auto& info) { return std::string(info.param.nome); });
#undef REGRA

// The rule without a form still wins the lookup. The answer is empty and does not fall through to
// the exception 'E', which material 100 would otherwise give.
TEST_F(FormaDifal, NullFormOfTheWinningRowGivesAnEmptyText)
{
    regra(1, std::nullopt, std::nullopt, std::nullopt, "R");
    conn().execute("UPDATE KALVO_FIS.PARAMETRO_IMP_ENT_ICMS SET DIFAL_FORMA_CALCULO = NULL");
    EXPECT_EQ(forma(), "");
}

// ---- DIFAL base and value ----

TEST_F(RegrasTest, RateDifferenceIsAbsoluteWithNullsAsZero)
{
    // 18 against 12 gives 6 and 7 against 12 gives 5, so the sign is lost and the result alone
    // does not tell which rate was higher.
    EXPECT_DOUBLE_EQ(R::DiferencialAliquota(18, 12), 6);
    EXPECT_DOUBLE_EQ(R::DiferencialAliquota(7, 12), 5);
    EXPECT_DOUBLE_EQ(R::DiferencialAliquota(0, 0), 0);
}

struct CasoDifal {
    const char* nome;
    const char* forma;
    // libera decides whether baseDigitada counts: with 1 it replaces the computed base, with 0 it
    // is passed along and ignored.
    double valor, origem, interno, libera, baseDigitada;
    double base, difal;
};
void PrintTo(const CasoDifal& c, std::ostream* os) { *os << c.nome; }

class Difal : public RegrasTest, public ::testing::WithParamInterface<CasoDifal> {};

// Base and value are checked through the two single routines and again through the combined one,
// which must agree with them.
TEST_P(Difal, PackageComputesTheBaseAndTheValueOnThatBase)
{
    const CasoDifal& c = GetParam();
    const QString f = QString::fromLatin1(c.forma);
    const double d = R::DiferencialAliquota(c.interno, c.origem);
    EXPECT_DOUBLE_EQ(R::CalculaBaseDifAliquota(f, c.valor, d, c.origem, c.interno, c.libera, c.baseDigitada), c.base);
    // Gets the expected base of the case, so an error in the base routine does not spread to this
    // check.
    EXPECT_DOUBLE_EQ(R::CalculaValorDifAliquota(f, c.valor, d, c.origem, c.interno, c.base), c.difal);
    // Set to -1 so that the combined routine is seen to write both, also where the expected
    // difference is 0.
    double difal = -1, base = -1;
    R::CalculaDifAliquota(f, difal, base, c.valor, d, c.origem, c.interno, c.libera, c.baseDigitada);
    EXPECT_DOUBLE_EQ(base, c.base);
    EXPECT_DOUBLE_EQ(difal, c.difal);
}

// With a released base, form "U" gives 500 x 6 % = 30 and form "D" gives 1100 x 18 % - 120 = 78.
// In the last case the internal rate is the lower one: (1000 - 120) / 0.93 = 946.24, and 7 % of
// that is less than 120, so the value is 0 and not negative, although the absolute difference
// passed in is 5.
INSTANTIATE_TEST_SUITE_P(Casos, Difal, ::testing::Values(
    // Single base: the goods value times the difference; a typed base that is not released is
    // ignored (the value comes from the package's base, not from the typed one).
    CasoDifal{"BaseUnica", "U", 1000, 12, 18, 0, 500, 1000, 60},
    CasoDifal{"BaseUnicaLiberada", "U", 1000, 12, 18, 1, 500, 500, 30},
    CasoDifal{"FormaVaziaComoUnica", "", 1000, 7, 17, 0, 0, 1000, 100},
    // Double base: (1000 - 120) / 0.82 = 1073.17; 1073.17 x 18 % = 193.17; less 120.
    CasoDifal{"BaseDupla", "D", 1000, 12, 18, 0, 0, 1073.17, 73.17},
    CasoDifal{"BaseDuplaLiberada", "D", 1000, 12, 18, 1, 1100, 1100, 78},
    CasoDifal{"InternaNaoMaiorQueInterestadual", "U", 1000, 12, 12, 0, 0, 1000, 0},
    CasoDifal{"InternaMenor", "D", 1000, 12, 7, 0, 0, 946.24, 0}),
    [](const auto& info) { return std::string(info.param.nome); });

// A caller that catches the error must not go on with amounts from an earlier calculation, so the
// outputs are cleared before the database is asked.
TEST_F(RegrasTest, CalculaDifAliquotaZeroesBothOutValuesBeforeAskingThePackage)
{
    double difal = -1, base = -1;
    // Dropping the connection makes the following call fail at the package, after the point where
    // the outputs should have been set.
    db.release();   // the package cannot be asked
    EXPECT_ANY_THROW(R::CalculaDifAliquota(QStringLiteral("U"), difal, base, 1000, 6, 12, 18, 0, 0));
    EXPECT_EQ(difal, 0);
    EXPECT_EQ(base, 0);
}

// ---- Database errors ----

TEST_F(RegrasTest, DatabaseErrorsLeaveAsExceptionsWithTheQueriesFreed)
{
    conn().execute("DROP TABLE KALVO_MAT.NATUREZA_OPERACAO");
    // The number of datasets registered with the database before the failing calls. It has to be
    // the same after each one, which shows that an exception does not leave a query behind.
    const size_t antes = db.dataSets().size();
    EXPECT_ANY_THROW(R::ValidaCFOPEntrada(1102));
    EXPECT_EQ(db.dataSets().size(), antes);
    // A second routine is tried with its own table removed, because it also handles controls and
    // could fail halfway through them.
    conn().execute("DROP TABLE KALVO_FIS.SITUACAO_TRIBUTARIA_IPI");
    marca();
    EXPECT_ANY_THROW(R::ValidaTributacaoIPI(QStringLiteral("00"), true, aliquota, valor, libera));
    EXPECT_EQ(db.dataSets().size(), antes);
    // The rate edit still has its marks, so the failing query comes before any change to it.
    EXPECT_TRUE(marcado(aliquota));
}

// ---- The demo database ----

class RegrasDemo : public kalvotest::CompanyTest {
protected:
    // Same order as in RegrasTest: the application object has to exist before the members that
    // follow.
    bool aplicacao = (kalvotest::app(), true);
    plat::ui::ScopedScriptedDialogs dialogs;
};

TEST_F(RegrasDemo, PackagingFromGoiasUsesTheDoubleBaseWhereTheRuleHolds)
{
    // The rule is looked up for the current day, so the demo rows must hold a rule whose validity
    // covers whatever day the test runs on.
    const DateTime hoje = DateTime::today();
    // The same item is asked twice and the destination state alone changes from MS to MT. The
    // answer moves from "D" to "U", so the double base comes from the rule for that route and not
    // from the material or supplier.
    EXPECT_EQ(R::FormaCalculoDifal(QStringLiteral("000"), QStringLiteral("GO"), QStringLiteral("MS"), 2003, 8001, 20,
                                   0, 0, 30, 2556, hoje),
              "D");
    EXPECT_EQ(R::FormaCalculoDifal(QStringLiteral("000"), QStringLiteral("GO"), QStringLiteral("MT"), 2003, 8001, 20,
                                   0, 0, 30, 2556, hoje),
              "U");
    EXPECT_TRUE(R::ValidaCFOPEntrada(2102));
    // All edits and boxes are null in this call. In interactive mode the routine must accept a
    // missing control and still report whether the code is valid.
    EXPECT_TRUE(R::ValidaTributacaoPisCofins(QStringLiteral("50"), false, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr));
}

} // namespace
