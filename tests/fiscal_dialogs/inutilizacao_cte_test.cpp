// The voiding of CT-e number ranges through the manager simulator: the company's own carrier as
// the default issuer, an issuer that is no CT-e carrier, the two stops before anything is sent
// and the request the manager receives.
#include <functional>
#include <memory>
#include <QApplication>
#include <QKeyEvent>
#include <QUrl>
#include "fiscal_dialogs/U_Inutilizacao_CTe.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/Rotinas.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "tests/fiscal_dialogs/CancelamentoFixture.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_Inutilizacao_CTe::TF_Inutilizacao_CTe;
namespace api = fiscal_dialogs::api;

using kalvotest::u;

// Text and not numbers, because the values are typed into the fields one character at a time.
struct Faixa {
    const char* serie;
    const char* inicial;
    const char* final_;
    const char* motivo;
};

// Drives the dialog against the test database and the manager simulator, whose log shows what was
// really sent.
class InutilizacaoCTeTest : public edoctest::EDocTest {
protected:
    // The company is session state in the database and must be set before the dialog opens, which
    // takes it as its selected company.
    InutilizacaoCTeTest() { host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;"); }

    // Sends one key press per character, so the text passes through the field's own key handling
    // as typing does, which setText would skip. It adds to what the field already holds. Taking
    // the focus first also makes the previous field run its exit handling.
    static void digitar(QWidget* w, const QString& texto)
    {
        w->setFocus();
        for (QChar c : texto) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    static void preencher(TF_Inutilizacao_CTe& t, const Faixa& f)
    {
        digitar(t.DBEdit1, u(f.serie));
        digitar(t.DBEdit2, u(f.inicial));
        digitar(t.DBEdit3, u(f.final_));
        digitar(t.DBEdit4, u(f.motivo));
    }
    // The click raises the confirmation and then a result message, so both must be queued before
    // this is called: confirma first, then the expectation.
    static void inutilizar(TF_Inutilizacao_CTe& t, const Faixa& f)
    {
        preencher(t, f);
        t.B_Grava->click();
    }

    // Opens the dialog, runs `passos` on it and closes it.
    void abrir(const std::function<void(TF_Inutilizacao_CTe&)>& passos)
    {
        const auto* f = api::DialogRegistry::get<api::ITF_Inutilizacao_CTe::Fabrica>(QString::fromLatin1(api::ITF_Inutilizacao_CTe::kNome));
        ASSERT_NE(f, nullptr);
        auto d = (*f)(tela);
        // Has to be queued before ShowModal, which returns once B_Sair closes the form. Messages
        // left unanswered are checked after that, for each dialog opened.
        modal->then([&](plat::ui::Form& form) {
            auto& t = dynamic_cast<TF_Inutilizacao_CTe&>(form);
            passos(t);
            t.B_Sair->click();
        });
        d->ShowModal();
        EXPECT_EQ(dialogs->pending(), 0u);
    }
    void confirma() { dialogs->answer(Result::Yes, u("Deseja realmente Inutilizar essa faixa de numeração?")); }
    // Counts the whole table, which already holds one range before a test starts: 2 means one was
    // added, 1 means none.
    int faixas() { return int(host->scalar("SELECT COUNT(*) FROM KALVO_FIS.CTE_INUTILIZACAO").asInteger()); }
    // The simulator logs each request it gets, so the list is narrowed to the path of the voiding
    // service.
    std::vector<edocsim::LoggedRequest> pedidos() const
    {
        std::vector<edocsim::LoggedRequest> r;
        for (const auto& p : sim.log())
            if (p.path == "/ManagerAPIWeb/cte/inutiliza") r.push_back(p);
        return r;
    }

    canceltest::TelaFalsa tela;
};

TEST_F(InutilizacaoCTeTest, TheCompanysOwnCarrierIsTheIssuerAndItsRangeIsVoided)
{
    abrir([&](TF_Inutilizacao_CTe& t) {
        EXPECT_EQ(t.empresaSelecionada(), 1);
        // Nothing was typed yet: the issuer is proposed from the company's own carrier, and the
        // list already shows that issuer's one stored range.
        EXPECT_EQ(t.edtEmitente->value(), 8841);
        EXPECT_EQ(t.lblEmitente->text(), u("Rio Clarete Frota Própria"));
        EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 1);
        confirma();
        dialogs->expect(MsgType::Information, u("Inutilizacao de numero homologado, Faixa 60 a 61 da serie 1"));
        inutilizar(t, {"1", "60", "61", "CT-e pulados na emissao"});
        EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 2);
        EXPECT_TRUE(t.DBEdit1->text().isEmpty());
        // The next range needs the issuer again.
        confirma();
        // A successful voiding empties the issuer along with the range fields. The confirmation
        // still comes first; the issuer is checked after the user says yes.
        dialogs->expect(MsgType::Error, u("O Emitente deve ser preenchido!"));
        inutilizar(t, {"1", "70", "70", "CT-e pulados na emissao"});
    });
    const auto p = pedidos();
    ASSERT_EQ(p.size(), 1u);
    // The year comes from the database clock, in two digits, so the expected text does not depend
    // on the clock of the machine running the test.
    const QString ano = QString::fromStdString(host->scalar("SELECT TO_CHAR(SYSDATE, 'YY') FROM DUAL").asText());
    const QString linhas = QStringLiteral("Ano=") + ano
                         + QStringLiteral("\r\ncnpj=47318625000160\r\nSerie=1\r\nCTIni=60\r\nCTFin=61\r\nJustificativa=CT-e pulados na emissao\r\n");
    // The request carries the data twice: as separate form fields and again in "arquivo", holding
    // the CRLF lines above. Those lines are encoded two times, first by CodificaURL and then as a
    // form value, so dropping either step changes the body.
    const QString corpo = QStringLiteral("Ano=") + ano + QStringLiteral("&cnpj=47318625000160&Serie=1&CTIni=60&CTFin=61")
                        + QStringLiteral("&Justificativa=CT-e%20pulados%20na%20emissao&arquivo=")
                        + QString::fromLatin1(QUrl::toPercentEncoding(Rotinas::CodificaURL(linhas)));
    EXPECT_EQ(QString::fromStdString(p[0].body), corpo);
    EXPECT_EQ(faixas(), 2);
    // The columns are joined into one text so that a single comparison covers the row: series 1,
    // numbers 60 to 61, company 1, issuer 8841.
    EXPECT_EQ(QString::fromStdString(host->scalar("SELECT SERIE || '|' || NUMERO_INICIAL || '|' || NUMERO_FINAL || '|' || CODIGO_EMPRESA"
                                                  " || '|' || ID_ENTIDADE_EMIT FROM KALVO_FIS.CTE_INUTILIZACAO WHERE NUMERO_INICIAL = 60")
                                         .asText()),
              QStringLiteral("1|60|61|1|8841"));
}

TEST_F(InutilizacaoCTeTest, ACodeThatIsNoCTeCarrierLeavesNoIssuer)
{
    abrir([&](TF_Inutilizacao_CTe& t) {
        t.edtEmitente->setFocus();
        t.edtEmitente->setText(QStringLiteral("2001"));
        // Moving the focus away makes the issuer field look up its code, so this must come before
        // the checks. With no issuer found, both the name and the list of ranges are empty.
        t.DBEdit1->setFocus();
        EXPECT_TRUE(t.lblEmitente->text().isEmpty());
        EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 0);
        confirma();
        dialogs->expect(MsgType::Error, u("O Emitente deve ser preenchido!"));
        inutilizar(t, {"1", "60", "61", "CT-e pulados na emissao"});
    });
    EXPECT_TRUE(pedidos().empty());
}

TEST_F(InutilizacaoCTeTest, NoManagerBackEndOrNoParametersStopsBeforeSending)
{
    struct Caso {
        const char* preparo;
        const char* mensagem;
    };
    // The changes build up, as both cases work on the same parameters row: the first alters it and
    // the second deletes it. In reverse order the update would find no row.
    const Caso casos[] = {
        {"UPDATE KALVO_NFE.PARAMETROS SET MENSAGEIRO = 'C' WHERE CODIGO_EMPRESA = 1",
         "A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço de "
         "Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001"},
        {"DELETE FROM KALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1", "Parâmetros não cadastrados para empresa 1! Por Favor verifique!"},
    };
    for (const Caso& c : casos) {
        host->execute(c.preparo);
        abrir([&](TF_Inutilizacao_CTe& t) {
            confirma();
            dialogs->expect(MsgType::Error, u(c.mensagem));
            inutilizar(t, {"1", "60", "61", "CT-e pulados na emissao"});
            // A stop keeps what was typed, unlike a successful voiding, which empties the fields.
            EXPECT_EQ(t.DBEdit2->text(), QStringLiteral("60"));
        });
    }
    // Covers both cases together: no request reached the simulator, and the table still has just
    // the range it started with.
    EXPECT_TRUE(pedidos().empty());
    EXPECT_EQ(faixas(), 1);
}

} // namespace
