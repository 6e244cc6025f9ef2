// The occurrences of a payable title in its detail: the complement each type asks for, the
// user's rights, the delete rules, the title carried along by the database and read again, and
// the observation view.
#include <gtest/gtest.h>

#include <QDate>
#include <QTableView>
#include "TituloPagarDetalheFixture.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Ocorrencia.h"
#include "platform/core/DateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/core/Utf8.h"

namespace {

using namespace payablestest;
using plat::ui::MsgType;
using plat::ui::Result;
using U_Titulo_Pagar_Detalhe_Ocorrencia::TF_Titulo_Pagar_Detalhe_Ocorrencia;

using plat::u;

class OcorrenciasTest : public TituloPagarDetalheTest {
protected:
    static constexpr int kTitulo = 7101;
    OcorrenciasTest() { titulo(kTitulo, "D"); }

    // An occurrence stored before the screen opens, `dias` days ago.
    void ocorrencia(int id, int tipo, const char* complemento, double dias, const char* observacao = "")
    {
        host->execute("INSERT INTO KALVO_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR,"
                      " DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO) VALUES (:1, :2, :3, TRUNC(SYSDATE - :4), 'FISCAL', :5, :6, SYSDATE - :4)",
                      {id, tipo, kTitulo, dias, std::string(complemento), std::string(observacao)});
    }

    // Adds an occurrence through the dialog: the type code typed and left, the complement typed
    // when given, then saved; acaoNoDialogo runs on the shown dialog before the save.
    void adiciona(TF_Titulo_Pagar_Detalhe& d, const QString& tipo, const QString* complemento,
                  const std::function<void(TF_Titulo_Pagar_Detalhe_Ocorrencia&)>& acaoNoDialogo = {})
    {
        modal->then([&](plat::ui::Form& f) {
            auto& o = dynamic_cast<TF_Titulo_Pagar_Detalhe_Ocorrencia&>(f);
            o.setActiveControl(o.DBEdit1);
            o.DBEdit1->setText(tipo);
            o.DBEdit1->textEdited(tipo);
            plat::ui::runHandler([&] { o.setActiveControl(o.DBMemo1); });
            if (complemento) o.AdrockMaskEdit1->setText(*complemento);
            if (acaoNoDialogo) acaoNoDialogo(o);
            if (o.isVisible()) o.B_Grava->click();
            // A refused save keeps the dialog open with what was typed: leave it unsaved.
            if (o.isVisible()) {
                o.Cancela();
                o.B_Sair->click();
            }
        }, QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia"));
        d.b_add_ocorrencia->click();
    }

    // Makes the occurrence of that key current and clicks Exclui.
    void exclui(TF_Titulo_Pagar_Detalhe& d, int id)
    {
        ASSERT_TRUE(d.Q_HistoricoOcorrencia->locate(QStringLiteral("ID_HISTORICO_OCORRENCIA"), id));
        d.b_del_ocorrencia->click();
    }

    engine::Value complemento(int tipo)
    {
        return host->scalar("SELECT MAX(COMPLEMENTO) FROM KALVO_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :1 AND ID_OCORRENCIA_PAGAR = :2",
                            {kTitulo, tipo});
    }
    long long ocorrencias()
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :1", {kTitulo}).asInteger();
    }
};

// ---- the complement of each kind ----

struct CasoComplemento {
    const char* nome;
    int tipo;
    const char* digitado;        // typed in the complement (null: nothing typed)
    const char* inicial;         // what the complement shows after the type is chosen (null: not checked)
    bool habilitado;             // whether the complement may be typed
    const char* gravado;         // the stored complement (null: the save is refused)
};

class ComplementoTest : public OcorrenciasTest, public ::testing::WithParamInterface<CasoComplemento> {};

TEST_P(ComplementoTest, StoresTheComplementOfTheTypesKind)
{
    const CasoComplemento& k = GetParam();
    if (!k.gravado) dialogs->expect(MsgType::Warning, QStringLiteral("Por Favor informe o Complemento!"));
    const QString digitado = k.digitado ? u(k.digitado) : QString();
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        adiciona(d, QString::number(k.tipo), k.digitado ? &digitado : nullptr, [&](TF_Titulo_Pagar_Detalhe_Ocorrencia& o) {
            if (k.inicial) EXPECT_EQ(o.AdrockMaskEdit1->text(), u(k.inicial));
            EXPECT_EQ(o.AdrockMaskEdit1->isEnabled(), k.habilitado);
            EXPECT_FALSE(o.AdrockDBDateTimeEdit1->isEnabled());
        });
    });
    if (k.gravado) EXPECT_EQ(complemento(k.tipo).asText(), k.gravado);
    else EXPECT_EQ(ocorrencias(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, ComplementoTest,
    ::testing::Values(
        // A date typed dd/mm/yyyy is kept without its slashes.
        CasoComplemento{"DateKeepsOnlyTheDigits", 2, "15/01/2027", nullptr, true, "15012027"},
        // The title's number to start from, which the user may change.
        CasoComplemento{"TitleNumberToStartFrom", 12, nullptr, "T-7101", true, "T-7101"},
        CasoComplemento{"TitleNumberChanged", 12, "T-7101A", nullptr, true, "T-7101A"},
        // The bank number of a title that has none: nothing to store, the save is refused.
        CasoComplemento{"EmptyBankNumberIsRefused", 13, nullptr, "", true, nullptr},
        CasoComplemento{"FixedDotOfKindG", 14, nullptr, ".", false, "."},
        CasoComplemento{"DotOfKindV", 15, nullptr, nullptr, false, "."},
        CasoComplemento{"DotWithoutComplement", 16, nullptr, nullptr, false, "."},
        CasoComplemento{"FreeText", 3, nullptr, nullptr, false, "."}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(OcorrenciasTest, RefusesATypeTheUserMayNotRecordWhenLeftAndWhenSaved)
{
    // The protest is finance's: the schema owner may not record it, and the search leaves it out.
    const QString m1 = U_Titulo_Pagar_Detalhe_Ocorrencia::MensagemSemPermissao(QStringLiteral("KALVO"), u("PROTESTO DO TÍTULO"));
    EXPECT_EQ(m1, u("Operação não permitida! Usuário: \"KALVO\", não tem permissão na oocorrencia a pagar: \"PROTESTO DO TÍTULO\".  "
                    "Por favor, verifique!"));
    dialogs->expect(MsgType::Error, m1);   // leaving the code
    dialogs->expect(MsgType::Error, m1);   // saving
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        const QString texto = QStringLiteral("Protestar no cartório");
        adiciona(d, QStringLiteral("11"), &texto, [&](TF_Titulo_Pagar_Detalhe_Ocorrencia& o) {
            EXPECT_EQ(o.activeControl(), o.DBEdit1);
        });
    });
    EXPECT_EQ(ocorrencias(), 0);
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.OCORRENCIA_PAGAR WHERE KALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(ID_OCORRENCIA_PAGAR) = 0").asInteger(), 1);
    host->session().user = "FISCAL";
    EXPECT_EQ(host->scalar("SELECT KALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(11) FROM DUAL").asInteger(), 1);
}

// ---- the title carried along and read again; newest first ----

TEST_F(OcorrenciasTest, DeletesTitleUpdatingOccurrencesNewestFirstAndRereadsTheTitle)
{
    ocorrencia(201, 3, ".", 3);        // a contact, oldest
    ocorrencia(202, 1, "100", 2);      // rebate A
    ocorrencia(203, 1, "50", 1);       // rebate B, newest
    ASSERT_EQ(guardado("ABATIMENTO", kTitulo).asReal(), 150);
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_EQ(campo("ABATIMENTO").asFloat(), 150);
        // The older rebate waits for the newer one.
        dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
        dialogs->expect(MsgType::Error, u("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo"));
        exclui(d, 202);
        EXPECT_EQ(ocorrencias(), 3);
        // Other types go in any order.
        dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
        exclui(d, 201);
        dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
        exclui(d, 203);
        EXPECT_EQ(campo("ABATIMENTO").asFloat(), 100);
        dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
        exclui(d, 202);
        EXPECT_EQ(campo("ABATIMENTO").asFloat(), 0);
        // A new rebate and a due-date extension reach the title on the screen.
        const QString valor = QStringLiteral("40");
        adiciona(d, QStringLiteral("1"), &valor);
        EXPECT_EQ(campo("ABATIMENTO").asFloat(), 40);
        const QString data = QStringLiteral("15/01/2027");
        adiciona(d, QStringLiteral("2"), &data);
        EXPECT_EQ(campo("DATA_VENCIMENTO").asDateTime().days(), double(QDate(1899, 12, 30).daysTo(QDate(2027, 1, 15))));
        EXPECT_EQ(d.Q_HistoricoOcorrencia->recordCount(), 2);
        EXPECT_EQ(lista->Q_TituloPagar->state(), plat::db::DataSetState::Edit);
        // The extension goes again: the original due date comes back.
        dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
        d.Q_HistoricoOcorrencia->last();
        d.b_del_ocorrencia->click();
        EXPECT_EQ(campo("DATA_VENCIMENTO").asDateTime().days(), campo("DATA_VENCIMENTO_ORIGINAL").asDateTime().days());
    });
    EXPECT_EQ(guardado("ABATIMENTO", kTitulo).asReal(), 40);
}

// ---- what may not be deleted here ----

struct CasoRecusa {
    const char* nome;
    int titulo;
    int ocorrencia;
    const char* usuario;
    bool confirma;               // the base confirmation comes before the refusal
    MsgType tipo;
    const char* mensagem;
};

class RecusaExclusaoTest : public TituloPagarDetalheTest, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(RecusaExclusaoTest, KeepsTheOccurrence)
{
    const CasoRecusa& k = GetParam();
    host->session().user = k.usuario;
    if (k.confirma) dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
    dialogs->expect(k.tipo, u(k.mensagem));
    abre(k.titulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        ASSERT_TRUE(d.Q_HistoricoOcorrencia->locate(QStringLiteral("ID_HISTORICO_OCORRENCIA"), k.ocorrencia));
        d.b_del_ocorrencia->click();
    });
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = :1", {k.ocorrencia}).asInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, RecusaExclusaoTest,
    ::testing::Values(
        CasoRecusa{"UserWithoutEmployeeRow", 1005, 1, "VISITANTE", false, MsgType::Information,
                   "Usuário não possui permissão para excluir a Ocorrência !"},
        CasoRecusa{"EmployeeWithoutTheRight", 1005, 1, "EXPEDICAO", false, MsgType::Information,
                   "Usuário não possui permissão para excluir a Ocorrência !"},
        CasoRecusa{"OfALogisticsOccurrence", 1006, 11, "FISCAL", false, MsgType::Information,
                   "Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (41). Por favor, efetue a exclusão "
                   "pela tela de Ocorrência de Logística."},
        CasoRecusa{"OfTheFixedDayDueDateRule", 1003, 12, "FISCAL", true, MsgType::Error,
                   "Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de Vencimento em dias Fixo."}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(OcorrenciasTest, InsInTheGridAddsAnOccurrenceNotANewTitle)
{
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        d.PageControl1->setActivePage(d.TabSheet5);
        modal->then([&](plat::ui::Form& f) {
            auto& o = dynamic_cast<TF_Titulo_Pagar_Detalhe_Ocorrencia&>(f);
            o.Cancela();
            o.B_Sair->click();
        }, QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia"));
        plat::ui::pressKey(d.gridOcorrencia->view(), Qt::Key_Insert);
    });
    EXPECT_EQ(ocorrencias(), 0);
}

// ---- the observation ----

TEST_F(OcorrenciasTest, ShowsTheObservationOfTheDescriptionCell)
{
    const std::string longa(300, 'x');
    ocorrencia(211, 3, ".", 2, "");
    ocorrencia(212, 3, ".", 1, longa.c_str());
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        plat::ui::grid::DataGrid& g = *d.gridOcorrencia;
        ASSERT_EQ(g.column(4).fieldName, QStringLiteral("DESCRICAO_OCORRENCIA"));
        // No observation: nothing opens (an unexpected form fails the test).
        g.clickCell(0, 4);
        // The observation column itself opens nothing either.
        g.clickCell(1, 6);
        modal->then([&](plat::ui::Form& f) {
            auto& v = dynamic_cast<U_Titulo_Pagar_Ocorrencia::TF_Titulo_Pagar_Ocorrencia&>(f);
            EXPECT_EQ(v.caption(), u("Observação"));
            EXPECT_EQ(v.mObservacao->lines(), QStringList{QString(250, u'x')});
            EXPECT_TRUE(v.mObservacao->isReadOnly());
            v.B_Sair->click();
        }, QStringLiteral("F_Titulo_Pagar_Ocorrencia"));
        g.clickCell(1, 4);
    });
    EXPECT_EQ(U_Titulo_Pagar_Ocorrencia::F_Titulo_Pagar_Ocorrencia, nullptr);
}

} // namespace
