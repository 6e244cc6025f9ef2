// The parameter and status checks of the trip-monitoring screen, as one table of layout, status
// and action, and the actions that they stop before any request.
#include <gtest/gtest.h>
#include <QTextBlock>
#include <QTextDocument>
#include "fiscal_documents/api/TelaEDocBoletos.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "tests/trip_monitoring/Viagem.h"
#include "tests/support/Text.h"

namespace viagemtest {
namespace {

using kalvotest::u;

// Shared by the rows of layouts T, P and X. The screen's lines are compared whole, so a change of
// wording there has to be made here too.
const char* const kSemApi = "Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
                            "Parâmetros Comerciais, aba Sistema Monitoramento";

// One row: the state of manifest 4710 and of company 1's parameters, the button pressed, and the
// lines that must come out.
struct Caso {
    const char* nome;
    const char* layout;
    // A negative number stands for a manifest whose status is null.
    int status;
    const char* acao;
    const char* parametros;      // an UPDATE of KALVO_VEN.PARAMETROS's SET list, or ""
    const char* pedidos;         // an UPDATE of the manifest's orders' SET list, or ""
    // In the order the screen writes them; an empty list means that the validation passes.
    std::vector<const char*> mensagens;
    const char* recurso;         // vRecurso after a failure ("" when all passed)
};

// Google Test finds this through the namespace of Caso, so it has to stay beside the type. Without
// it a failed row would be printed as raw bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class TripValidation : public ViagemTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(TripValidation, WritesTheFailedChecksInTheirOrder)
{
    const Caso& c = GetParam();
    // Gives all rows the same start, with the API ids of the layouts other than T filled in. It
    // has to run before the row's own update, which sets one of them to NULL in some rows.
    sql(QStringLiteral("UPDATE KALVO_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :p1, ID_API_CARGA_PATHFIND = 10, ID_API_RAVEX = 10,"
                       " ID_API_APISUL = 10 WHERE CODIGO_EMPRESA = 1"),
        {QString::fromLatin1(c.layout)});
    // The row holds only the assignments; the condition added here keeps them to company 1. The
    // orders' update below is limited to the manifest in the same way.
    if (*c.parametros) sql(QStringLiteral("UPDATE KALVO_VEN.PARAMETROS SET ") + QString::fromLatin1(c.parametros) + QStringLiteral(" WHERE CODIGO_EMPRESA = 1"));
    if (*c.pedidos) sql(QStringLiteral("UPDATE KALVO_VEN.PEDIDO SET ") + QString::fromLatin1(c.pedidos) + QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = 4710"));
    sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :p1 WHERE SEQUENCIAL_ROMANEIO = 4710"),
        {c.status < 0 ? QString() : QString::number(c.status)});
    // Opened only after all the updates, because the API id and the layout passed to the
    // validation come from those parameters.
    abrir(4710);
    tela->actionButton = u(c.acao);
    // A marker that shows whether a failed check named its source. The rows for layouts A and Z
    // expect it back, since their status check leaves vRecurso alone.
    tela->vRecurso = QStringLiteral("anterior");
    const bool resultado = tela->ValidaParametrizacao(tela->vIdApi, tela->layoutIntegracao());

    QStringList esperadas;
    for (const char* m : c.mensagens) esperadas << u(m);
    EXPECT_EQ(linhas(), esperadas);
    // The return value and vErro must tell the same story as the lines: true and no error only
    // when nothing was written.
    EXPECT_EQ(resultado, c.mensagens.empty());
    EXPECT_EQ(tela->vErro, !c.mensagens.empty());
    // These fields are held to a value only after a failure; a passing row says nothing about
    // them.
    if (!c.mensagens.empty()) {
        EXPECT_EQ(tela->vStatusCode, 999);
        EXPECT_EQ(tela->vRecurso, u(c.recurso));
        EXPECT_TRUE(tela->vJsonEnvio.isEmpty());
    }
}

// The rows with two things wrong show how the checks depend on each other. In T a missing API
// hides the missing PGR code but not the status check, so two lines come out and vRecurso names
// the later one. In P a missing API ends the validation, and an order without a route id ends it
// before the POI is looked at. The same status may pass under another layout: 3 with Envia stops T
// and P but not A. The names become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    LayoutStatusAction, TripValidation,
    ::testing::Values(
        Caso{"T_0_Envia_passes", "T", 0, "Envia", "", "", {}, ""},
        Caso{"T_null_Envia_passes", "T", -1, "Envia", "", "", {}, ""},
        Caso{"T_1_Envia_scheduled", "T", 1, "Envia", "", "", {"Atenção Viagem Agendada, utilize a opção resolve!"}, "Validação Romaneio Trafegus"},
        Caso{"T_2_Envia_sent", "T", 2, "Envia", "", "", {"Atenção Viagem Enviada!"}, "Validação Romaneio Trafegus"},
        Caso{"T_3_Envia_cancelled", "T", 3, "Envia", "", "", {"Atenção Viagem Cancelada"}, "Validação Romaneio Trafegus"},
        Caso{"T_3_Cancela", "T", 3, "Cancela", "", "", {"Atenção, Viagem Cancelada"}, "Validação Romaneio Trafegus"},
        Caso{"T_0_Cancela_passes", "T", 0, "Cancela", "", "", {}, ""},
        Caso{"T_0_Resolve", "T", 0, "Resolve", "", "", {"Atenção, viagem não enviada, utilize o botão Envia"}, "Validação Romaneio Trafegus"},
        Caso{"T_3_Resolve", "T", 3, "Resolve", "", "", {"Atenção Viagem Cancelada"}, "Validação Romaneio Trafegus"},
        Caso{"T_1_Resolve_passes", "T", 1, "Resolve", "", "", {}, ""},
        Caso{"T_no_api_no_pgr_only_api", "T", 0, "Envia", "ID_API_CARGA_TRAFEGUS = NULL, CODIGO_PGR_PADRAO = NULL", "", {kSemApi}, "Parametrização"},
        Caso{"T_no_pgr", "T", 0, "Envia", "CODIGO_PGR_PADRAO = NULL", "",
             {"Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
              "Parâmetros Comerciais, aba Sistema Monitoramento"}, "Parametrização"},
        Caso{"T_no_api_and_scheduled_both", "T", 1, "Envia", "ID_API_CARGA_TRAFEGUS = NULL", "",
             {kSemApi, "Atenção Viagem Agendada, utilize a opção resolve!"}, "Validação Romaneio Trafegus"},
        Caso{"P_no_api_skips_release_check", "P", 0, "Cancela", "ID_API_CARGA_PATHFIND = NULL", "ROTA_MONITORAMENTO_POI = 'CD1'", {kSemApi}, "Parametrização"},
        Caso{"P_1_Cancela_not_released", "P", 1, "Cancela", "", "ROTA_MONITORAMENTO_POI = 'CD1'", {"Atenção viagem não liberada!"}, "Validação Romaneio "},
        Caso{"P_3_Envia_released", "P", 3, "Envia", "", "ROTA_MONITORAMENTO_POI = 'CD1'", {"Viagem Liberada"}, "Validação Romaneio Pathfind"},
        Caso{"P_2_Envia_releasing", "P", 2, "Envia", "", "ROTA_MONITORAMENTO_POI = 'CD1'", {"Viagem em Liberação, utilize a opção Resolve"}, "Validação Romaneio Pathfind"},
        Caso{"P_0_Resolve", "P", 0, "Resolve", "", "ROTA_MONITORAMENTO_POI = 'CD1'", {"Atenção, viagem não enviada, utilize o botão Envia"}, "Validação Romaneio Pathfind"},
        Caso{"P_order_without_route_no_poi_check", "P", 0, "Envia", "", "ROTA_MONITORAMENTO_ID = DECODE(SEQUENCIAL_PEDIDO, 4715, NULL, 31)",
             {"Atenção, pedido 4715 não possui id de monitoramento informado "}, "Validação Romaneio"},
        Caso{"P_no_poi", "P", 0, "Envia", "", "", {"Atenção, pedido 4710 não possui poi de monitoramento informado "}, "Validação Romaneio"},
        Caso{"P_all_set_passes", "P", 0, "Envia", "", "ROTA_MONITORAMENTO_POI = 'CD1'", {}, ""},
        Caso{"X_no_api", "X", 0, "Envia", "ID_API_RAVEX = NULL", "", {kSemApi}, "Parametrização"},
        Caso{"X_0_Resolve_passes", "X", 0, "Resolve", "", "", {}, ""},
        Caso{"A_0_Resolve_not_sent", "A", 0, "Resolve", "", "", {"Atenção, viagem não enviada, utilize o botão Envia"}, "anterior"},
        Caso{"A_3_Envia_passes", "A", 3, "Envia", "", "", {}, ""},
        Caso{"other_letter_0_Resolve", "Z", 0, "Resolve", "", "", {"Atenção, viagem não enviada, utilize o botão Envia"}, "anterior"}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

TEST_F(ViagemTest, ScheduledTripRefusesSendWithoutAnyRequest)
{
    // Manifest 4711 is already scheduled in the test data, so no update is needed before the
    // click.
    abrir(4711);
    tela->btn_EnviaClick();
    // The authentication line is absent, which shows that the validation comes before that step
    // and ends the click.
    EXPECT_EQ(linhas(), QStringList({u("Atenção Viagem Agendada, utilize a opção resolve!")}));
    EXPECT_TRUE(sim->log().empty());
    // A refused send leaves no row in the log table either, only the line on the screen.
    EXPECT_EQ(linhasLog(), 0);
    EXPECT_FALSE(tela->vViagemFaturada);
}

TEST_F(ViagemTest, CancelOfAnUnsentTripWritesNothingAfterTheAuthentication)
{
    // The answer has to be lined up before the click, because the question comes up while the
    // click is still running.
    dialogs->expect(plat::ui::MsgType::Confirmation, u("Atenção! Confirma o cancelamento?!"), plat::ui::Result::Yes);
    tela->btnCancelaClick();
    // The line alone doesn't mean that a request went out: the simulator's log is still empty
    // afterwards.
    EXPECT_EQ(linhas(), QStringList({u("Executando Autenticação")}));
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(ViagemTest, CancelAnsweredNoDoesNothing)
{
    dialogs->expect(plat::ui::MsgType::Confirmation, u("Atenção! Confirma o cancelamento?!"), plat::ui::Result::No);
    tela->btnCancelaClick();
    EXPECT_TRUE(linhas().isEmpty());
    // The button's name is set only after a Yes, so a No leaves the screen as if nothing had been
    // pressed.
    EXPECT_TRUE(tela->actionButton.isEmpty());
}

TEST_F(ViagemTest, StartUpNamesTheProviderInTheCaptionAndKeepsItForOtherLetters)
{
    EXPECT_EQ(tela->caption(), u("Integração Monioramento de Viagem - Trafegus"));
    // The id belongs to the provider named in the caption, so both change with the layout; the
    // second form below shows the other outcome.
    EXPECT_EQ(tela->vIdApi, 10);
    EXPECT_EQ(tela->dbRomaneio->text(), QStringLiteral("4710"));
    EXPECT_EQ(tela->dbPlaca->text(), QStringLiteral("RCL3F07"));
    EXPECT_EQ(tela->btnCancela->text(), QStringLiteral("Cancela"));
    EXPECT_TRUE(tela->btnEnviaCarga->isHidden());

    // A second form, because the fixture's one has already started with the provider's layout. It
    // has no parent, so the case deletes it at the end.
    auto* outra = plat::ui::createForm<tm::TF_IntegracaoMonitoramentoViagens>(static_cast<QWidget*>(nullptr));
    sql(QStringLiteral("UPDATE KALVO_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'Z' WHERE CODIGO_EMPRESA = 1"));
    // Company and manifest have to be set before FormShow, which loads the screen from them.
    outra->vCodigoEmpresa = 1;
    outra->vSequencialRomaneio = 4710;
    outra->FormShow();
    // An unknown letter is not an error at start-up: the caption stays without a provider and the
    // API id is 0.
    EXPECT_EQ(outra->caption(), u("Integração Monioramento de Viagem"));
    EXPECT_EQ(outra->vIdApi, 0);
    // Send runs only the validation and the authentication step.
    outra->btn_EnviaClick();
    // Stops the case when the memo is empty, as first() needs a line.
    ASSERT_FALSE(outra->memoRetorno->lines().isEmpty());
    EXPECT_EQ(outra->memoRetorno->lines().first(), u("Executando Autenticação"));
    EXPECT_TRUE(sim->log().empty());
    delete outra;
}

} // namespace
} // namespace viagemtest

namespace viagemtest {
namespace {

// The Manager screen as the trip screen sees it: whether it shows, and its log.
class ManagerFalso : public U_ControleTipoDocumento::ITelaEDocBoletos {
public:
    // Switched by the case to show and hide the Manager without replacing the object.
    bool mostra = true;
    // Text and colour number as they arrive, so the case can tell that the screen passes the
    // colour on unchanged.
    std::vector<std::pair<QString, unsigned>> linhas;
    bool exibindo() const override { return mostra; }
    bool paginaNFeVisivel() const override { return true; }
    bool paginaNFSeVisivel() const override { return false; }
    void exibirLog(const QString& texto, unsigned cor) override { linhas.emplace_back(texto, cor); }
    // The progress lines need no data, so the data sets and the rich text control are null.
    plat::db::DataSet* Q_ParametrosPlugBoleto() override { return nullptr; }
    plat::db::DataSet* Q_Obs_Bancos() override { return nullptr; }
    plat::db::DataSet* Q_SolicitaPlugBoleto() override { return nullptr; }
    QObject* RichProgresso() override { return nullptr; }
};

TEST_F(ViagemTest, ProgressGoesToTheShownManagerElseToTheMemoInItsColours)
{
    ManagerFalso manager;
    U_ControleTipoDocumento::telaManagerBoletos() = &manager;
    tela->exibirLog(QStringLiteral("um"), tm::clGreen);
    // The Manager stays registered and only stops showing. The next line must go to the memo, so
    // the choice is made anew for each line.
    manager.mostra = false;
    tela->exibirLog(QStringLiteral("dois"), tm::clRed);
    tela->exibirLog(QStringLiteral("tres"), tm::clBlack);
    tela->exibirLog(QStringLiteral("quatro"), tm::clHighlight());
    // Taken out before the first stopping assertion: a case that ended early would otherwise leave
    // a pointer to a local object behind for later cases.
    U_ControleTipoDocumento::telaManagerBoletos() = nullptr;
    // One line only, so the three later ones didn't go to both places.
    ASSERT_EQ(manager.linhas.size(), 1u);
    EXPECT_EQ(manager.linhas[0], std::make_pair(QStringLiteral("um"), tm::clGreen));
    EXPECT_EQ(linhas(), QStringList({"dois", "tres", "quatro"}));
    // Each line is a text block of its own, so next() walks from "dois" to "quatro".
    QTextBlock b = tela->memoRetorno->document()->begin();
    // A line has one format throughout, so its first fragment speaks for all of it.
    const auto formato = [](const QTextBlock& bloco) { return bloco.begin().fragment().charFormat(); };
    EXPECT_EQ(formato(b).foreground().color(), QColor(255, 0, 0));
    // Colour decides the weight as well: the red and the highlighted line are bold, the black one
    // is normal.
    EXPECT_EQ(formato(b).fontWeight(), QFont::Bold);
    b = b.next();
    EXPECT_EQ(formato(b).foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(formato(b).fontWeight(), QFont::Normal);
    b = b.next();
    // The colour numbers keep blue in the high byte and red in the low one, so they go through the
    // conversion before they are compared with a QColor.
    EXPECT_EQ(formato(b).foreground().color(), plat::ui::colorFromBgr(tm::clHighlight()));
    EXPECT_EQ(formato(b).fontWeight(), QFont::Bold);
}

} // namespace
} // namespace viagemtest
