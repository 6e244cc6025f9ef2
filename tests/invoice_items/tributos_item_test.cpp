// The material item editor's tax tabs on the week-old demo invoices: the fleet's fuel 7001
// (diesel "015", petrol "061", diesel "053", CFOP 1653 within MS) and the boxes from Sao Paulo on
// 7002 (CFOP 2102, DIFAL on the double base). The single-phase layout and figures, the DIFAL
// tab and its split, the CFOP's direction checks and credit parametrization, the PIS/COFINS rates
// a new situation brings by the supplier's kind, and the IVA view's recompute.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <QCoreApplication>
#include <QDateEdit>
#include "ItemEditorTest.h"
#include "tests/support/LibraryTestSupport.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace erpdb { void registerRoutines(); }

namespace {

using plat::Variant;
using plat::ui::DbCheckBox;
using plat::ui::DbEdit;
using plat::ui::Form;
using plat::ui::MsgType;
using plat::ui::Result;
using U_NotasEntrada::TF_NotasEntrada;
using U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe;
using U_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem;

constexpr int kCombustivel = 7001, kDiesel015 = 7001, kGasolina061 = 7002, kDiesel053 = 7003;
constexpr int kCaixasSP = 7002, kItemCaixas = 7004;

class TributosItemTest : public invoiceitemstest::ItemEditorTest {
protected:
    TributosItemTest() { colheErros(); }

    // Opens the item of the invoice in its editor and runs acao while the editor is shown; the
    // editor is left without saving.
    void abre(int nota, int item, const std::function<void(TF_NotasEntradaDetalheItem&)>& acao)
    {
        abreItem(nota, item, [&](TF_NotasEntradaDetalheItem& e, TF_NotasEntradaDetalhe&) {
            acao(e);
            e.MainTable->cancel();
            e.B_Sair->click();
        });
    }

    static QString texto(TF_NotasEntradaDetalheItem& f, const char* nome)
    {
        const Variant v = f.MainTable->field(QString::fromLatin1(nome)).value();
        return v.isEmptyOrNull() ? QString() : v.toString();
    }
    static void define(TF_NotasEntradaDetalheItem& f, const char* nome, const Variant& v)
    {
        f.MainTable->field(QString::fromLatin1(nome)).setValue(v);
    }
    // Runs an exit the way the form does: a silent abort ends it quietly.
    static void sai(TF_NotasEntradaDetalheItem& f, const std::function<void()>& saida) { plat::ui::runHandler(&f, saida); }
};

// ---- Saving ----

TEST_F(TributosItemTest, InterstateBoxesItemIsSaved)
{
    // Its PIS and COFINS are those of the NF-e; an ICMS value typed by hand shows the row stored.
    abreItem(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        plat::ui::click(f.chkLiberadoICMS);
        define(f, "VALOR_ICMS_NFE", Variant(1150.0));
        f.B_Grava->click();
        EXPECT_FALSE(f.isVisible()) << "the editor stays open";
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
    const std::string onde = " FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 7004";
    EXPECT_DOUBLE_EQ(host->scalar("SELECT VALOR_ICMS_NFE" + onde).asReal(), 1150);
    EXPECT_DOUBLE_EQ(host->scalar("SELECT VALOR_PIS_NFE" + onde).asReal(), 165);
    EXPECT_DOUBLE_EQ(host->scalar("SELECT VALOR_COFINS_NFE" + onde).asReal(), 760);
}

// ---- The list price ----

struct CasoPautaTributos {
    const char* nome;
    const char* pauta;        // the item's list price per unit, SQL
    int modalidade;           // of the ICMS base
    double base;
};

class PautaTest : public TributosItemTest, public ::testing::WithParamInterface<CasoPautaTributos> {};

TEST_P(PautaTest, ListPriceModalityGivesTheIcmsBase)
{
    // 2500 boxes worth 10000.00; a list price of 5.00 a box makes the base 12500.00.
    const CasoPautaTributos& c = GetParam();
    host->execute(std::string("UPDATE KALVO_MAT.ITEM_ENTRADA SET VALOR_UNITARIO_PAUTA = ") + c.pauta +
                  ", MODALIDADE_ICMS = " + std::to_string(c.modalidade) + " WHERE SEQUENCIAL_ITEM_ENTRADA = 7004");
    abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_EQ(f.ckbBaseICMSPauta->isChecked(), c.modalidade == 1);
        EXPECT_FALSE(f.ckbBaseICMSPauta->isEnabled());
        U_MotorImposto::Chaves k;
        k.atualiza_base = k.atualiza_valor_imposto = true;
        f.verifica_situacao(k);
        EXPECT_DOUBLE_EQ(campo(f, "BASE_CALCULO_ICMS"), c.base);
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), c.base * 0.12);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modalidades, PautaTest, ::testing::Values(
    CasoPautaTributos{"ListPrice", "5", 1, 12500},
    CasoPautaTributos{"OperationValue", "5", 3, 10000},
    CasoPautaTributos{"ListPriceWithoutAPrice", "NULL", 1, 10000}),
    [](const ::testing::TestParamInfo<CasoPautaTributos>& i) { return std::string(i.param.nome); });

// ---- Single-phase fuel ----

TEST_F(TributosItemTest, FuelItemsOpenWithTheSinglePhaseLayoutAndFigures)
{
    struct Caso {
        int item;
        double base, valor;
    };
    for (const Caso& c : {Caso{kDiesel015, 4300, 4816}, Caso{kGasolina061, 0, 0}, Caso{kDiesel053, 1000, 672}}) {
        abre(kCombustivel, c.item, [&](TF_NotasEntradaDetalheItem& f) {
            EXPECT_TRUE(f.V_TributacaoMonofasica);
            EXPECT_EQ(f.Label5->text(), QString::fromUtf8("Base ICMS Monofásico")) << c.item;
            EXPECT_EQ(f.Label24->text(), QStringLiteral("Valor ad rem"));
            EXPECT_FALSE(f.Label25->isVisibleTo(f.TabSheet3));
            EXPECT_TRUE(f.PageControl2->tabVisible(f.TbS_TributacaoMonofasica)) << c.item;
            EXPECT_FALSE(f.PageControl2->tabVisible(f.tbDifal)) << "CFOP 1653 is within the state";
            EXPECT_DOUBLE_EQ(campo(f, "BASE_CALCULO_ICMS"), c.base) << c.item;
            EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), c.valor) << c.item;
        });
    }
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(TributosItemTest, EnablingFollowsTheTwoDigitCode)
{
    // 15: reduction, retention rate and destination share open; deferral closed.
    abre(kCombustivel, kDiesel015, [&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_TRUE(f.DBEdit20->isEnabled());
        EXPECT_FALSE(f.edtIcmsDiferido->isEnabled());
        EXPECT_TRUE(f.BEdt_adRemICMSReten->isEnabled());
        EXPECT_TRUE(f.Edt_PercentualDestino->isEnabled());
        EXPECT_TRUE(f.RdG_MotivoReducaoAdRem->isEnabled());
        EXPECT_FALSE(f.Edt_adRemICMSRet->isEnabled());
        EXPECT_FALSE(f.DBEditbasedif->isEnabled());
        EXPECT_FALSE(f.BEdt_qBCMonoReten->isEnabled()) << "enabled only while released";
    });
    // 53: only the deferral; 61: the previous retention.
    abre(kCombustivel, kDiesel053, [&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_TRUE(f.edtIcmsDiferido->isEnabled());
        EXPECT_FALSE(f.DBEdit20->isEnabled());
        EXPECT_FALSE(f.BEdt_adRemICMSReten->isEnabled());
    });
    abre(kCombustivel, kGasolina061, [&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_TRUE(f.Edt_adRemICMSRet->isEnabled());
        EXPECT_TRUE(f.CkB_LiberaqBCMonoRet->isEnabled());
        EXPECT_FALSE(f.DBEdit4->isEnabled());
        EXPECT_DOUBLE_EQ(campo(f, "QBCMONORET"), 2000);
        EXPECT_DOUBLE_EQ(campo(f, "VICMSMONORET"), 2940);
    });
}

TEST_F(TributosItemTest, FuelGroupOfTheDocumentCheckingCategoryFillsTheRates)
{
    // A category that checks documents reads the rates of the diesel's ICMS group for the
    // customer's region; without a customer there is no region and so no row: everything 0.
    host->execute("UPDATE KALVO_MAT.CATEGORIA_NOTA_ENTRADA SET SOLICITAR_BOLETIM_OCORRENCIA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 40");
    host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = 1001 WHERE SEQUENCIAL_NOTA_ENTRADA = 7001");
    host->execute("UPDATE KALVO_FIN.CLIENTE SET UF = 'MS' WHERE CODIGO_CLIENTE = 1001");
    host->execute("UPDATE KALVO_VEN.ITEM_GRUPO_ICMS SET ALIQUOTA = 1.2, ADREMICMSRET = 1.3, REDUCAO = 10 WHERE SEQUENCIAL_ITEM_GRUPO_ICMS = 7001");
    // The detail of a document-checking category asks on leaving.
    dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
    abre(kCombustivel, kDiesel015, [&](TF_NotasEntradaDetalheItem& f) {
        f.BuscaGrupoIcmsMonofasico();
        EXPECT_DOUBLE_EQ(campo(f, "ICMS"), 1.08);   // 1.2 less 10 %
        EXPECT_DOUBLE_EQ(campo(f, "ADREMICMSRETEN"), 1.2);   // the group's rate is also the retention's
        EXPECT_DOUBLE_EQ(campo(f, "REDUCAO_ICMS"), 10);
        EXPECT_DOUBLE_EQ(campo(f, "QBCMONORET"), 0);
        f.CalculaIcmsMonofasico();
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), 4644);   // 1.08 x 4300
    });
}

// ---- DIFAL ----

TEST_F(TributosItemTest, DifalTabAndItsSplit)
{
    abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_TRUE(f.PageControl2->tabVisible(f.tbDifal));
        EXPECT_FALSE(f.PageControl2->tabVisible(f.TbS_TributacaoMonofasica));
        // Nothing computed yet: no question.
        f.btnCalculoDifal->click();
        EXPECT_EQ(texto(f, "FORMA_CALCULO_DIFAL"), QStringLiteral("D"));
        EXPECT_DOUBLE_EQ(campo(f, "DIFAL_BASE_ICMS_DESTINO"), 10864.20);
        EXPECT_DOUBLE_EQ(campo(f, "DIFAL_VALOR_ICMS_DESTINO"), 664.20);
        EXPECT_DOUBLE_EQ(campo(f, "DIFAL_VALOR_COMBATE_POBREZA"), 200);
        EXPECT_DOUBLE_EQ(campo(f, "DIFAL_VALOR_ICMS_INICIO"), 0);
        // With values on the tab the user is asked; No keeps them.
        define(f, "DIFAL_PERCENTUAL_PARTILHA", Variant(60.0));
        const QString pergunta = QStringLiteral("Deseja recalcular o DIFAL?");
        dialogs->expect(MsgType::Confirmation, pergunta, Result::No);
        f.btnCalculoDifal->click();
        EXPECT_DOUBLE_EQ(campo(f, "DIFAL_VALOR_ICMS_DESTINO"), 664.20);
        dialogs->expect(MsgType::Confirmation, pergunta, Result::Yes);
        f.btnCalculoDifal->click();
        EXPECT_DOUBLE_EQ(campo(f, "DIFAL_VALOR_ICMS_DESTINO"), 398.52);   // 60 % of 664.20
        EXPECT_DOUBLE_EQ(campo(f, "DIFAL_VALOR_ICMS_INICIO"), 265.68);
        // A destination rate of 100 % with the poverty fund: held at 99 %, never a division by 0.
        define(f, "DIFAL_ALIQUOTA_ICMS_DESTINO", Variant(100.0));
        dialogs->expect(MsgType::Confirmation, pergunta, Result::Yes);
        f.btnCalculoDifal->click();
        EXPECT_DOUBLE_EQ(campo(f, "DIFAL_BASE_ICMS_DESTINO"), 880000);
        // No interstate rate: the three values become 0.
        define(f, "DIFAL_ALIQUOTA_INTERESTADUAL", Variant(0.0));
        dialogs->expect(MsgType::Confirmation, pergunta, Result::Yes);
        f.btnCalculoDifal->click();
        for (const char* c : {"DIFAL_VALOR_ICMS_INICIO", "DIFAL_VALOR_ICMS_DESTINO", "DIFAL_VALOR_COMBATE_POBREZA"})
            EXPECT_DOUBLE_EQ(campo(f, c), 0) << c;
    });
    EXPECT_EQ(dialogs->records().size(), 4u);
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// ---- CFOP ----

TEST_F(TributosItemTest, CfopDirectionChecks)
{
    struct Caso {
        int nota, item;
        double cfop;
        const char* mensagem;   // nullptr: accepted
    };
    const Caso casos[] = {
        {kCombustivel, kDiesel015, 2102, "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
        {kCaixasSP, kItemCaixas, 1102, "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
        {kCaixasSP, kItemCaixas, 3102, "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
        {kCaixasSP, kItemCaixas, 2101, nullptr},
    };
    for (const Caso& c : casos) {
        abre(c.nota, c.item, [&](TF_NotasEntradaDetalheItem& f) {
            if (c.mensagem) dialogs->expect(MsgType::Error, QString::fromUtf8(c.mensagem));
            define(f, "CODIGO_NATUREZA_OPERACAO", Variant(c.cfop));
            sai(f, [&] { f.DBEdit22Exit(f.DBEdit22); });
            EXPECT_EQ(dialogs->pending(), 0u) << c.cfop;
            if (!c.mensagem) {
                EXPECT_EQ(texto(f, "DESCRICAO_NATUREZA_OPERACAO"), QString::fromUtf8("Compra para industrialização ou produção rural"));
                // Another CFOP brings its own credit base and type; the DIEF operation without ST.
                EXPECT_DOUBLE_EQ(campo(f, "CODIGO_BASE_CREDITO"), 2);
                EXPECT_DOUBLE_EQ(campo(f, "CODIGO_TIPO_CREDITO"), 101);
                EXPECT_DOUBLE_EQ(campo(f, "OPERACAO_ST_DIEF"), 2);
                EXPECT_EQ(f.qryDief->recordCount(), 5);   // the blank choice and codes 2 to 5
            }
            // Refused or not, the DIFAL tab follows the CFOP typed.
            EXPECT_EQ(f.PageControl2->tabVisible(f.tbDifal), c.cfop >= 2000) << c.cfop;
        });
    }
}

// A new ST value on the item brings the DIEF operations of its CFOP with it: with ST only
// operation 1, without it the others.
TEST_F(TributosItemTest, StValueChangeReloadsTheDiefOperations)
{
    abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
        auto codigos = [&f] {
            QStringList c;
            for (f.qryDief->first(); !f.qryDief->eof(); f.qryDief->next()) c << f.qryDief->field(QStringLiteral("CODIGO")).asString();
            return c.join(u',');
        };
        const QString semSt = codigos();
        ASSERT_FALSE(semSt.contains(u'1')) << semSt.toStdString();
        define(f, "VALOR_ICMS_ST", Variant(12.5));
        EXPECT_DOUBLE_EQ(f.qryDief->param(QStringLiteral("P_VALOR")).value().toDouble(), 12.5);
        EXPECT_EQ(codigos(), QStringLiteral(",1"));
        define(f, "VALOR_ICMS_ST", Variant(0.0));
        EXPECT_EQ(codigos(), semSt);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(TributosItemTest, CfopWithoutCreditTypeClearsTheCreditAndNamesTheCfop)
{
    host->execute("DELETE FROM KALVO_FIS.TIPO_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = 2101");
    abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
        dialogs->expect(MsgType::Error,
                        QString::fromUtf8("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de "
                                          "Operação, para o CFOP 2101! Por favor, verifique!"));
        define(f, "CODIGO_NATUREZA_OPERACAO", Variant(2101.0));
        sai(f, [&] { f.DBEdit22Exit(f.DBEdit22); });
        EXPECT_EQ(dialogs->pending(), 0u);
        for (const char* c : {"CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO"})
            EXPECT_TRUE(f.MainTable->field(QString::fromLatin1(c)).value().isEmptyOrNull()) << c;
    });
}

TEST_F(TributosItemTest, FuelCfopTicksTheCreditBoxesFromItsObservations)
{
    abre(kCombustivel, kDiesel015, [&](TF_NotasEntradaDetalheItem& f) {
        f.cbPis->setChecked(false);
        f.cbCofins->setChecked(false);
        sai(f, [&] { f.DBEdit22Exit(f.DBEdit22); });
        EXPECT_TRUE(f.cbPis->isChecked());
        EXPECT_TRUE(f.cbCofins->isChecked());
        EXPECT_DOUBLE_EQ(campo(f, "CREDITA_PIS"), 1);
        EXPECT_DOUBLE_EQ(campo(f, "OPERACAO_ST_DIEF"), 4);
    });
}

// ---- PIS/COFINS ----

TEST_F(TributosItemTest, NewPisCofinsSituationBringsTheRatesOfTheSuppliersKind)
{
    host->execute("UPDATE KALVO_FIS.CLASSIFICACAO_FISCAL_PC SET ALIQUOTA_PIS = 2.1, ALIQUOTA_COFINS = 9.65");
    // The supplier of the boxes as a legal entity.
    host->execute("INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO, ATIVA, TIPO_ENTIDADE) VALUES (7001, 'Papelão Bandeirante', 'F', 1, 'J')");
    host->execute("UPDATE KALVO_MAT.FORNECEDOR SET ID_ENTIDADE = 7001 WHERE CODIGO_FORNECEDOR = 7001");
    struct Caso {
        const char* nome;
        const char* preparo;   // SQL run before opening, or nullptr
        const char* codigo;
        double pis, cofins;
    };
    const Caso casos[] = {
        {"legal entity, classification row", nullptr, "50", 2.1, 9.65},
        {"natural person, classification row", "UPDATE KALVO_VEN.ENTIDADE SET TIPO_ENTIDADE = 'F' WHERE ID_ENTIDADE = 7001", "50", 0.99, 4.56},
        {"no row for the code: non-cumulative defaults", nullptr, "51", 1.65, 7.6},
        {"supplier without an entity: the defaults", "UPDATE KALVO_MAT.FORNECEDOR SET ID_ENTIDADE = NULL WHERE CODIGO_FORNECEDOR = 7001", "50", 1.65, 7.6},
        {"cumulative company", "UPDATE KALVO_FIS.EMPRESA SET INCIDENCIA_TRIB_PIS_COFINS = 2 WHERE CODIGO_EMPRESA = 1", "51", 0.65, 3},
    };
    for (const Caso& c : casos) {
        if (c.preparo) host->execute(c.preparo);
        abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
            f.sit_trib_pis_cofins.Old = Variant(QStringLiteral("73"));   // entered with another code
            define(f, "SITUACAO_TRIBUTARIA_PIS", Variant(QString::fromLatin1(c.codigo)));
            f.DBEdit51->setText(QString::fromLatin1(c.codigo));
            sai(f, [&] { f.DBEdit51Exit(); });
            EXPECT_DOUBLE_EQ(campo(f, "ALIQUOTA_PERCENTUAL_PIS"), c.pis) << c.nome;
            EXPECT_DOUBLE_EQ(campo(f, "ALIQUOTA_PERCENTUAL_COFINS"), c.cofins) << c.nome;
            // "50" and "51" credit the basic rate off the average cost: both boxes ticked and disabled.
            EXPECT_TRUE(f.cbPis->isChecked()) << c.nome;
            EXPECT_TRUE(f.cbCofins->isChecked()) << c.nome;
            EXPECT_FALSE(f.cbPis->isEnabled()) << c.nome;
            EXPECT_FALSE(f.cbCofins->isEnabled()) << c.nome;
        });
    }
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// A refused situation is said once (the release boxes the exit resets check the code too, without
// a word) and its page is shown.
TEST_F(TributosItemTest, RefusedSituationIsSaidOnceOnItsPage)
{
    const QString saidaIpi = QString::fromUtf8("Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!");
    const QString ipiNaoCadastrado = QString::fromUtf8("Código Situação Tributária de IPI não cadastrado. Por Favor verifique!");
    const QString pisNaoCadastrado = QString::fromUtf8("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!");
    struct Caso {
        const char* nome;
        bool pis;
        const char* codigo;
        QString mensagem;
        bool caixasMarcadas;
    };
    const Caso casos[] = {
        {"IPI code of an exit", false, "50", saidaIpi, false},
        {"IPI code unknown, its box ticked", false, "77", ipiNaoCadastrado, true},
        {"PIS/COFINS code unknown", true, "08", pisNaoCadastrado, false},
        {"PIS/COFINS code unknown, both boxes ticked", true, "08", pisNaoCadastrado, true},
    };
    for (const Caso& c : casos) {
        abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
            dialogs->expect(MsgType::Error, c.mensagem);
            const char* coluna = c.pis ? "SITUACAO_TRIBUTARIA_PIS" : "SITUACAO_TRIBUTARIA_IPI";
            (c.pis ? f.sit_trib_pis_cofins : f.sitTribIPI).Old = Variant(QStringLiteral("49"));   // entered with another code
            if (c.caixasMarcadas)
                for (DbCheckBox* b : c.pis ? std::vector<DbCheckBox*>{f.chkLiberadoPIS, f.chkLiberadoCOFINS}
                                           : std::vector<DbCheckBox*>{f.chkLiberadoIPI}) {
                    b->setEnabled(true);
                    b->setChecked(true);
                }
            define(f, coluna, Variant(QString::fromLatin1(c.codigo)));
            DbEdit* edit = c.pis ? f.DBEdit51 : f.DBEdit38;
            edit->setText(QString::fromLatin1(c.codigo));
            sai(f, [&] { c.pis ? f.DBEdit51Exit() : f.DBEdit38Exit(); });
            EXPECT_EQ(f.PageControl2->activePage(), c.pis ? f.TabSheet6 : f.TabSheet5) << c.nome;
            EXPECT_EQ(dialogs->pending(), 0u) << c.nome;
            QCoreApplication::processEvents();   // the focus goes back to the code
        });
    }
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(TributosItemTest, IpiCodeOfAnEntryBringsItsDescription)
{
    abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
        define(f, "SITUACAO_TRIBUTARIA_IPI", Variant(QStringLiteral("49")));
        f.DBEdit38->setText(QStringLiteral("49"));
        sai(f, [&] { f.DBEdit38Exit(); });
        EXPECT_EQ(texto(f, "DESCRICAO_SITUACAO_IPI"), QStringLiteral("Outras entradas"));
    });
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(TributosItemTest, BoxCountFromZeroLeavesTheReleasedValues)
{
    abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
        f.chkLiberadoPIS->setChecked(true);
        define(f, "VALOR_PIS_NFE", Variant(99.0));
        // 0 to 5: nothing is reset nor recomputed.
        f.qtde_caixas.Old = Variant(0);
        define(f, "QUANTIDADE_CAIXA", Variant(5));
        f.DBEdit19Exit();
        EXPECT_TRUE(f.chkLiberadoPIS->isChecked());
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_PIS_NFE"), 99);
        // 5 to 6: every release box is reset and the PIS value comes back from its base and rate.
        f.qtde_caixas.Old = Variant(5);
        define(f, "QUANTIDADE_CAIXA", Variant(6));
        f.DBEdit19Exit();
        EXPECT_FALSE(f.chkLiberadoPIS->isChecked());
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_PIS_NFE"), 165);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// ---- IVA ----

TEST_F(TributosItemTest, IvaRateChangeRecomputesBaseAndValue)
{
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 5860");
    abre(kCaixasSP, kItemCaixas, [&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_EQ(f.PageControl2->activePage(), f.TabIVA);
        f.aliq.Old = Variant(12.0);
        define(f, "ICMS", Variant(5.0));
        sai(f, [&] { f.DBEditAliquotaIVAExit(); });
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), 500);
        // Unchanged: the engine only refreshes the controls.
        define(f, "VALOR_ICMS_NFE", Variant(1.0));
        f.aliq.Old = Variant(5.0);
        sai(f, [&] { f.DBEditAliquotaIVAExit(); });
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), 1);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

} // namespace
