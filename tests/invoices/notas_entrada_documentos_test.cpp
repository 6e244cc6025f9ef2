// The invoice list's buttons on the invoice's NF-e: its events found at the e-document manager
// server and saved as files, the invoice's change history, and the export of the selected
// invoices' files through the export dialog.
#include <gtest/gtest.h>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include "engine/connection.h"
#include "frame/U_KALVO.h"
#include "invoices/U_Consultar_Eventos_NFe.h"
#include "invoices/U_ExportarDocumentos.h"
#include "invoices/U_HistoricoAlteracaoNFEntrada.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/core/Files.h"
#include "platform/edoc/XmlConverter.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/invoices/ListaNotas.h"
#include "tests/support/Environment.h"
#include "tests/support/LibraryTestSupport.h"
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"
#include "tests/support/Text.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); }

namespace {

using U_Consultar_Eventos_NFe::TF_Consultar_Eventos_NFe;
using U_NotasEntrada::TF_NotasEntrada;
using plat::ui::MsgType;
using plat::ui::Result;

using kalvotest::u;

// Access key stamped on the simulated events. The first event test reads CHAVE_ACESSO of invoice 4
// from the events screen and expects this same value, so the constant has to keep agreeing with
// that demo row.
const char* const kChave302 = "50261147318625000160550010000003021100000040";

template <class T>
T* filho(plat::ui::Form& f, const char* nome)
{
    T* c = f.findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

class DocumentosListaTest : public librarytest::LibraryTest {
protected:
    // The simulator is built from opcoes() in the initializer list and started in the body before
    // its port is bound into the settings row. User and company are set before the list opens,
    // since the list starts from them.
    DocumentosListaTest() : LibraryTest(true), sim(opcoes())
    {
        erpdb::registerInvoiceRoutines();
        erpdb::registerPermissionsRoutines();
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        sim.start();
        // Group, user and password repeat the account in opcoes(), and the two have to be changed
        // together. The failure cases further down blank single columns of this same row.
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET XML_HOST = '127.0.0.1', XML_PORTA = :porta, XML_GRUPO = 'GRUPO1', "
                      "XML_USUARIO = 'OPERADOR', XML_SENHA = 'teste', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
                      {sim.port()});
        // Records each launch as the program and its arguments joined by spaces, for example
        // "xdg-open /some/folder", and returns true so the caller sees a successful launch. The
        // lambda holds this, which is why the destructor has to replace it.
        plat::files::setLauncher([this](const QString& programa, const QStringList& args) {
            abertos << programa + u' ' + args.join(u' ');
            return true;
        });
        tela = invoicestest::abreListaNotas();
    }
    // The list goes first, while the launcher and the simulator it may use still exist. The
    // launcher is then reset because it points into this fixture, and the pending deletions run
    // last.
    ~DocumentosListaTest() override
    {
        delete tela;
        plat::files::setLauncher({});
        sim.stop();
        processDeferredDeletes();
    }
    // Static because it is called while the members are still being initialised, so it must not
    // depend on the object.
    static edocsim::Options opcoes()
    {
        edocsim::Options o;
        o.account = {"GRUPO1", "OPERADOR", "teste"};
        return o;
    }
    // Registers one event for invoice 4's key; the date, status and reason are the same for each.
    // Callers pass handle 0 throughout, and the tests still expect two such events to be stored as
    // two rows.
    void evento(long handle, const char* tipo, const char* protocolo, const char* xml = "<procEventoNFe/>")
    {
        edocsim::Event e;
        e.key = kChave302;
        e.handle = handle;
        e.dataHora = "2026-11-20 14:05:00";
        e.tipo = tipo;
        e.protocolo = protocolo;
        e.situacao = "135";
        e.motivo = "Evento registrado e vinculado a NF-e";
        e.xml = xml;
        sim.addEvent(e);
    }
    // Counts the rows in the database itself, so a test can tell events that were stored from
    // events that are merely shown in the screen's dataset.
    int eventosGravados() { return int(host->scalar("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL_EVENTOS WHERE ID_NOTA_FISCAL = 4").asInteger()); }
    // A failed ASSERT_TRUE returns from this helper alone: the missing sequential is reported, but
    // the calling test carries on.
    void naNota(int sequencial) { ASSERT_TRUE(tela->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), plat::Variant(sequencial))); }
    // The events screen of the grid's invoice, acted on while it is shown.
    void eventos(const std::function<void(TF_Consultar_Eventos_NFe&)>& acao)
    {
        // Queued before the button is clicked, and acao is captured by value so the callback keeps
        // its own copy. An ASSERT that fails inside acao leaves just acao, so B_Visualiza is still
        // clicked and the showing can end.
        modal->then([acao](plat::ui::Form& f) {
            auto& t = dynamic_cast<TF_Consultar_Eventos_NFe&>(f);
            acao(t);
            t.B_Visualiza->click();
        }, QStringLiteral("F_Consultar_Eventos_NFe"));
        tela->btnEventos->click();
        // Runs the pending deletions between showings, as some tests open the screen several times
        // in a row.
        processDeferredDeletes();
    }
    // Ticks the grid's invoices of these sequentials.
    void marca(std::initializer_list<int> sequenciais)
    {
        // Each mark is posted before the next locate, so no row is left in edit state when the
        // cursor moves on.
        for (int s : sequenciais) {
            naNota(s);
            tela->qryGrid->edit();
            tela->qryGrid->field(QStringLiteral("SELECAO")).setAsInteger(1);
            tela->qryGrid->post();
        }
    }

    edocsim::ManagerSimulator sim;
    TF_NotasEntrada* tela = nullptr;
    // One entry per launch, in call order; an empty list proves that nothing was opened.
    QStringList abertos;
    kalvotest::ScratchDir scratch;
};


// Opens the screen three times. The first search stores one event, the second finds that one again
// plus a new one and stores two in total, and the third adds nothing, so a repeated search must
// recognise what is already stored.
TEST_F(DocumentosListaTest, ManagerEventsAreStoredOnceAndTheSearchRunsOncePerShowing)
{
    EXPECT_TRUE(tela->btnEventos->isEnabled());
    // The XML travels inside a CDATA section; the stored bytes are later expected without that
    // wrapper.
    evento(0, "Carta de Correção", "150260000000077", "<![CDATA[<procEventoNFe versao=\"1.00\"/>]]>");
    naNota(4);
    eventos([this](TF_Consultar_Eventos_NFe& t) {
        EXPECT_EQ(t.Q_NFe->field(QStringLiteral("CHAVE_ACESSO")).asString(), QString::fromLatin1(kChave302));
        EXPECT_TRUE(t.Q_Eventos->isEmpty());
        ASSERT_TRUE(t.B_Imprime->isEnabled());
        t.B_Imprime->click();
        EXPECT_FALSE(t.B_Imprime->isEnabled()) << "one search per showing";
        ASSERT_EQ(t.Q_Eventos->recordCount(), 1);
        EXPECT_EQ(t.Q_Eventos->field(QStringLiteral("TIPO")).asString(), u("Carta de Correção"));
        EXPECT_EQ(t.Q_Eventos->field(QStringLiteral("PROTOCOLO")).asString(), QStringLiteral("150260000000077"));
        EXPECT_EQ(t.Q_Eventos->field(QStringLiteral("DATA_HORA")).asDateTime().toQDate(), QDate(2026, 11, 20));
        EXPECT_EQ(t.Q_Eventos->field(QStringLiteral("XML")).asBytes(), QByteArray("<procEventoNFe versao=\"1.00\"/>"));
        EXPECT_EQ(t.Q_Eventos->field(QStringLiteral("CHECK")).asInteger(), 0);
    });
    EXPECT_EQ(eventosGravados(), 1);
    // A second opening finds the same handle and a new one.
    evento(0, "Cancelamento", "150260000000078");
    eventos([](TF_Consultar_Eventos_NFe& t) {
        EXPECT_TRUE(t.B_Imprime->isEnabled()) << "enabled again when shown again";
        t.B_Imprime->click();
        EXPECT_EQ(t.Q_Eventos->recordCount(), 2);
    });
    EXPECT_EQ(eventosGravados(), 2);
    eventos([](TF_Consultar_Eventos_NFe& t) { t.B_Imprime->click(); });
    EXPECT_EQ(eventosGravados(), 2);
    // The cookie named the events account of the current company.
    const auto pedidos = sim.log();
    // The log must have an entry before back() is called. The last request belongs to the third
    // search, and the account in its cookie comes from XML_GRUPO and XML_USUARIO as the
    // constructor wrote them.
    ASSERT_FALSE(pedidos.empty());
    EXPECT_NE(pedidos.back().cookie.find("grupo=GRUPO1&usuario=OPERADOR"), std::string::npos) << pedidos.back().cookie;
    EXPECT_NE(pedidos.back().query.find("Visao=TspdVWEventos"), std::string::npos);
}

// Invoice 1 is a purchase, issued by the supplier. The refusal has to come before the screen is
// created, hence the check that no modal form was shown.
TEST_F(DocumentosListaTest, EventsOfAnNfeIssuedByAnotherAreRefused)
{
    naNota(1);
    dialogs->expect(MsgType::Warning, u("Atenção! somente é possível visualizar eventos de NF-e com emissão própria."));
    tela->btnEventos->click();
    EXPECT_TRUE(modal->shown().isEmpty());
}

// One way for the search to fail. nome becomes the suffix of the test name, so it may hold letters
// and digits but no spaces; an empty sql leaves the settings as the fixture wrote them.
struct Falha {
    const char* nome;
    const char* sql;        // the settings as they are then
    MsgType tipo;
    const char* mensagem;
    bool excecao = false;   // the server answers an error
};

// The list fixture is not a parameterised one itself, so WithParamInterface is added beside it to
// supply GetParam().
class FalhaEventosTest : public DocumentosListaTest, public ::testing::WithParamInterface<Falha> {};

// An event is waiting at the server in each case, so an empty dataset and a count of 0 show that
// the failure stopped the search, not that there was nothing to find.
TEST_P(FalhaEventosTest, SearchEndsWithItsMessageAndStoresNothing)
{
    evento(0, "Cancelamento", "150260000000078");
    if (*GetParam().sql) host->execute(GetParam().sql);
    if (GetParam().excecao) sim.failPath("/ManagerAPIWeb/nfe/consulta", edocsim::PathFailure{});
    naNota(4);
    eventos([this](TF_Consultar_Eventos_NFe& t) {
        // Registered inside the showing, just before the click that raises the message, so it
        // can't be used up by anything the opening does.
        dialogs->expect(GetParam().tipo, u(GetParam().mensagem));
        t.B_Imprime->click();
        EXPECT_TRUE(t.Q_Eventos->isEmpty());
    });
    EXPECT_EQ(eventosGravados(), 0);
}

// NoPassword clears the delimiter as well and still expects the password message, which fixes the
// order of the two checks. ErrorReply leaves the settings intact and gives just the start of the
// message, with its quote still open, because the server's own text follows.
INSTANTIATE_TEST_SUITE_P(
    Falhas, FalhaEventosTest,
    ::testing::Values(
        Falha{"NoHost", "UPDATE KALVO_NFE.PARAMETROS SET XML_HOST = NULL WHERE CODIGO_EMPRESA = 1", MsgType::Warning, "Atenção! Host não configurado!"},
        Falha{"NoPassword", "UPDATE KALVO_NFE.PARAMETROS SET XML_SENHA = NULL, EDOC_DELIMITADOR = NULL WHERE CODIGO_EMPRESA = 1",
              MsgType::Warning, "Atenção! Senha não configurada!"},
        Falha{"NoDelimiter", "UPDATE KALVO_NFE.PARAMETROS SET EDOC_DELIMITADOR = NULL WHERE CODIGO_EMPRESA = 1", MsgType::Warning,
              "Atenção! Delimitador não configurado!"},
        Falha{"ErrorReply", "", MsgType::Warning, "Ocorreu um erro ao executar consulta: \"EXCEPTION", true}),
    [](const ::testing::TestParamInfo<Falha>& i) { return std::string(i.param.nome); });

// No event is registered, so the reply is a valid but empty one. That is reported as information,
// unlike the configuration and server errors, which are warnings.
TEST_F(DocumentosListaTest, NoEventsAtTheServerIsSaid)
{
    naNota(4);
    eventos([this](TF_Consultar_Eventos_NFe& t) {
        dialogs->expect(MsgType::Information, u("Nenhum registro encontrado."));
        t.B_Imprime->click();
    });
    EXPECT_EQ(eventosGravados(), 0);
}

// Files are named key_type_id.xml. The slash in "Cancelamento/Substituição" has to become an
// underscore, giving key_Cancelamento_Substituição_id.xml, as it would otherwise point into a
// subfolder.
TEST_F(DocumentosListaTest, TickedEventsAreSavedByKeyTypeAndIdInsideTheFolder)
{
    evento(0, "Carta de Correção", "150260000000077", "<evento>1</evento>");
    evento(0, "Cancelamento/Substituição", "150260000000078", "<evento>2</evento>");
    evento(0, "Manifestação", "150260000000079", "<evento>3</evento>");
    const QString pasta = QString::fromStdString(scratch.path().string());
    naNota(4);
    eventos([&](TF_Consultar_Eventos_NFe& t) {
        t.B_Imprime->click();
        ASSERT_EQ(t.Q_Eventos->recordCount(), 3);
        t.Q_Eventos->setRecNo(3);
        // The new rows start unticked, so inverting ticks all three, clearing unticks them and
        // selecting ticks them again. The cursor was put on row 3 beforehand to show that these
        // passes restore it.
        t.btnInverterSelecao->click();
        t.btnDesmarcarTodos->click();
        t.btnSelecionarTodos->click();
        EXPECT_EQ(t.Q_Eventos->recNo(), 3) << "the current row is kept";
        // The third one's box cleared in the grid: the first two stay ticked.
        plat::ui::grid::DataGrid& g = *t.cxGridEventos;
        // Model rows count from 0, so index 2 is the third event. The change goes through the
        // grid's model with the check-state role, the way a click on the box does, not through the
        // dataset.
        g.model().setData(g.model().index(2, g.columnOf(QStringLiteral("CHECK"))), Qt::Unchecked, Qt::CheckStateRole);
        // The first answer is the folder to save in, the second the reply to the closing question.
        // Both are queued ahead of the click that consumes them.
        dialogs->answerValue(pasta);
        dialogs->expect(MsgType::Confirmation, u("Arquivos salvos na pasta selecionada. Deseja abrir a pasta?"), Result::Yes);
        t.B_Exportar->click();
    });
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files, QDir::Name);
    // The stored ids are expected to run on from the lowest: the first event has id and the second
    // id + 1. The third file is absent because its box was cleared.
    const int id = int(host->scalar("SELECT MIN(ID_NOTA_FISCAL_EVENTOS) FROM KALVO_NFE.NOTA_FISCAL_EVENTOS").asInteger());
    const QString chave = QString::fromLatin1(kChave302);
    EXPECT_EQ(arquivos, (QStringList{chave + u("_Cancelamento_Substituição_") + QString::number(id + 1) + QStringLiteral(".xml"),
                                     chave + u("_Carta de Correção_") + QString::number(id) + QStringLiteral(".xml")}));
    // Sorted by name, "Cancelamento" precedes "Carta", so index 1 is the first event's file.
    // value() gives an empty string instead of failing when the list is too short.
    EXPECT_EQ(plat::files::readFileToBlob(pasta + u'/' + arquivos.value(1)), QByteArray("<evento>1</evento>"));
    EXPECT_EQ(abertos, QStringList{QStringLiteral("xdg-open ") + QDir(pasta).absolutePath()});
}

// Invoice 2 has no recorded changes and invoice 1 has some, so moving the row must switch both the
// button and the menu item.
TEST_F(DocumentosListaTest, HistoryButtonFollowsTheInvoiceAndShowsItsChanges)
{
    naNota(2);
    EXPECT_FALSE(tela->btnHistorico->isEnabled());
    EXPECT_FALSE(tela->Histrico1->isEnabled());
    naNota(1);
    ASSERT_TRUE(tela->btnHistorico->isEnabled());
    EXPECT_TRUE(tela->Histrico1->isEnabled());
    QStringList usuarios;
    modal->then([&usuarios](plat::ui::Form& f) {
        auto& h = dynamic_cast<U_HistoricoAlteracaoNFEntrada::TF_HistoricoAlteracaoNFEntrada&>(f);
        EXPECT_EQ(h.caption(), u("Histórico de alterações Efetuadas..."));
        plat::db::Query& q = *h.Q_Historico;
        for (q.first(); !q.eof(); q.next()) usuarios << q.field(QStringLiteral("USUARIO")).asString();
        // A click on "Campo" orders by the column.
        h.DBGrid1->onTitleClick(*h.DBGrid1, h.DBGrid1->columnOf(QStringLiteral("NOME_CAMPO")));
        // The field names are appended to the same list after the sort. The final comparison thus
        // covers both passes: the users in the opening order, then FRETE before PLACA_VEICULO.
        for (q.first(); !q.eof(); q.next()) usuarios << q.field(QStringLiteral("NOME_CAMPO")).asString();
        h.B_Sair->click();
    }, QStringLiteral("F_HistoricoAlteracaoNFEntrada"));
    tela->Histrico1->onClick(*tela->Histrico1);
    EXPECT_EQ(usuarios, (QStringList{QStringLiteral("COMPRAS"), QStringLiteral("FISCAL"), QStringLiteral("FRETE"), QStringLiteral("PLACA_VEICULO")}));
}

// Covers both refusals, one through each button: nothing ticked on export, and a ticked invoice
// without XML on view. Invoice 1 still has its file, so a single missing one is enough to block
// the whole selection.
TEST_F(DocumentosListaTest, ExportNeedsASelectionWithStoredXml)
{
    dialogs->expect(MsgType::Warning, u("Selecione ao menos uma nota para continuar."));
    tela->btnExportar->click();
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = 2");
    marca({1, 2});
    dialogs->expect(MsgType::Warning, u("Existe(m) Nota(s) selecionada(s) sem arquivo XML, por favor verifique."));
    tela->btnVisualizar->click();
    // The run in the next test leaves two rows under this key. Zero here shows that the refusal
    // comes before the selection is written.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 25").asInteger(), 0);
    EXPECT_TRUE(modal->shown().isEmpty());
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(DocumentosListaTest, TwoSelectedXmlsAreArchivedInTheTypedFolder)
{
    marca({1, 2});
    const QString pasta = QString::fromStdString(scratch.path().string());
    // Temporary files of the export go to the scratch directory instead of the system's own.
    kalvotest::EnvVar tmp("TMPDIR", scratch.file(""));
    modal->then([&](plat::ui::Form& f) {
        auto& d = dynamic_cast<U_ExportarDocumentos::TF_ExportarDocumentos&>(f);
        EXPECT_EQ(d.rgTipoArquivo->itemIndex(), 0) << "XML by default";
        d.edtCaminho->setText(pasta);
        dialogs->expect(MsgType::Information, u("XML(s) exportado(s) com sucesso!"));
        d.btnExportar->click();
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        // The dialog stays open after an export, so it has to be closed here for the outer click
        // to return.
        d.B_Sair->click();
    }, QStringLiteral("F_ExportarDocumentos"));
    tela->btnExportar->click();
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/ArquivosCompactados - XML.zip")));
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 25").asInteger(), 2) << "kept after the run";
}

// The golden card sale as an authorized NF-e, which the DANFE can be drawn from.
QString nfeAutorizada()
{
    QFile f(QDir::cleanPath(QStringLiteral(KALVO_TEST_DATA_DIR "/../../golden/nfe_tx2/saida_v4_cartao.tx2")));
    // An unreadable file or an empty conversion returns an empty string, which the caller turns
    // into a test failure through its isEmpty check.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const auto docs = plat::edoc::convertTx2(plat::edoc::DocumentKind::NFe, QString::fromUtf8(f.readAll()));
    if (docs.isEmpty()) return {};
    // Wraps the converted invoice and a protocol into one nfeProc document. chNFe takes the key of
    // the same converted document so both halves agree, and cStat 100 is the NF-e status for an
    // authorised invoice.
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + QString::fromUtf8(docs[0].xml) +
           QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>") + docs[0].key +
           QStringLiteral("</chNFe><nProt>150260000046011</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>");
}

// Both invoices receive the same XML, so two DANFEs have to be merged. One recorded launch, not
// two, is the proof of that.
TEST_F(DocumentosListaTest, SelectedDanfesAreViewedAsOneMergedFile)
{
    const QString xml = nfeAutorizada();
    ASSERT_FALSE(xml.isEmpty());
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :x WHERE ID_NOTA_FISCAL IN (1, 2)", {xml.toStdString()});
    kalvotest::EnvVar tmp("TMPDIR", scratch.file(""));
    marca({1, 2});
    dialogs->expect(MsgType::Information, u("Donwload realizado com sucesso, abrindo arquivo ..."));
    tela->btnVisualizar->click();
    // Stops the test when nothing was opened, since the next check indexes the first entry. The
    // fourteen digits in the file name are matched by pattern because they are not known in
    // advance.
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_TRUE(abertos[0].contains(QRegularExpression(QStringLiteral("^xdg-open .*/Danfe\\d{14}\\.pdf$")))) << abertos[0].toStdString();
    EXPECT_TRUE(modal->shown().isEmpty()) << "no export dialog when viewing";
}

} // namespace
