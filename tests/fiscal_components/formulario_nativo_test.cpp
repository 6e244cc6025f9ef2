// The component screen of the demo's depot, which issues no NF-e: its shipping list's typing
// invoices printed on pre-printed forms with their category's layout (the limit of 50, printed
// ones refused, a category without layout, the number confirmation), the panel's buttons, and
// printed invoices cancelled through the component back-end's cancellation dialog.
#include <gtest/gtest.h>
#include <QPointer>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_dialogs/U_eDocValidaNumeroNota.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/C_eDoc_Formulario.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "platform/db/Field.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tests/support/LibraryTestSupport.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc_Nativo::TF_eDoc_Nativo;
namespace api = fiscal_dialogs::api;
namespace reg = fiscal_dialogs::api::DialogRegistry;

// Decodes the literal as UTF-8, so accented message texts compare equal to those the screens show.
QString u(const char* s) { return QString::fromUtf8(s); }

// The component back-end's cancellation dialog as the user confirms it.
struct DialogoCancelamentoFormulario : api::ITF_eDocNFeCancelamento {
    Resposta resposta;
    // Points at the fixture's list and is set by the registered factory. It has to be set before
    // setImprime is called, which dereferences it without a check.
    QList<int>* imprime = nullptr;
    int ShowModal() override
    {
                         // The answer goes back through the callback while the dialog still
                         // exists: the back-end reads the getters below from the object it is
                         // handed. Ok is returned after that, so the callback has finished by the
                         // time the caller sees the result.
                         resposta(*this);
                         return Result::Ok;
    }
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    QString justificativa() const override { return QStringLiteral("Formulario danificado na impressora"); }
    int vReimprime() const override { return 0; }
    int vCancelar() const override { return 1; }
    QString vMotivoCancelamento() const override { return QStringLiteral("1"); }
    int vRecepcaoFisica() const override { return 0; }
    int vPedidoDestino() const override { return 0; }
    // Records the value the back-end passes, so that a test can tell which kind of cancellation
    // was asked for and how many times the dialog was told.
    void setImprime(int i) override { *imprime << i; }
    bool vVariosDocumentosComLeitor() const override { return false; }
};

// Replaces the invoice printer, the custom form setter and the cancellation dialog with recording
// doubles. These are process-wide registrations whose lambdas capture the fixture, so the
// destructor has to take them out again before the fixture is gone.
class FormularioNativo : public librarytest::LibraryTest {
protected:
    FormularioNativo() : LibraryTest(true)
    {
        sync();
        // The setter returns the printer it replaces, which is kept for the destructor. One
        // document becomes one string, with the texts of a page joined by spaces and pages by " /
        // ", so the size of impressos counts invoices and not pages.
        anterior = C_eDoc_Formulario::setImpressoraNota([this](const plat::report::Document& d, const QString&) {
            QStringList paginas;
            for (int p = 0; p < d.pageCount(); ++p) paginas << d.texts(p).join(u' ');
            impressos << paginas.join(QStringLiteral(" / "));
        });
        // Stands in for the call that defines the paper size and notes it as name, width and
        // height, for example "Custom 18x18".
        reg::add(QString::fromLatin1(api::kSetCustomForm), api::TSetCustomForm([this](const QString& n, double l, double a) {
                     formularios << QStringLiteral("%1 %2x%3").arg(n).arg(l).arg(a);
                 }));
        reg::add(QString::fromLatin1(api::ITF_eDocNFeCancelamento::kNome),
                                        api::ITF_eDocNFeCancelamento::Fabrica(
                                            [this](U_ControleTipoDocumento::ITelaEDoc&, plat::db::DataSet&, plat::db::DataSet&, bool,
                                                   api::ITF_eDocNFeCancelamento::Resposta r) {
                                                auto d = std::make_unique<DialogoCancelamentoFormulario>();
                                                d->resposta = std::move(r);
                                                // The list belongs to the fixture, so what was
                                                // recorded outlives the dialog, which its caller
                                                // owns.
                                                d->imprime = &imprime;
                                                return std::unique_ptr<api::ITF_eDocNFeCancelamento>(std::move(d));
                                            }));
    }
    ~FormularioNativo() override
    {
        // Has to happen here: afterwards the printer lambda would hold a pointer to a destroyed
        // fixture.
        C_eDoc_Formulario::setImpressoraNota(anterior);
        for (const char* n : {api::kSetCustomForm, api::ITF_eDocNFeCancelamento::kNome}) reg::remove(QString::fromLatin1(n));
        processDeferredDeletes();
    }
    // quantos more typing invoices of the counter-sale category in the depot's shipment 4860.
    void romaneio(int quantos, int categoria = 31)
    {
        for (int i = 0; i < quantos; ++i) {
            // The id uses extras before the increment and the invoice number after it: the first
            // row is id 8101 with number 3004, the second 8102 with 3005. As extras lasts for the
            // whole test, a later call goes on from there. After romaneio(47) the next row is id
            // 8148 with number 3051, so nothing collides.
            const int id = 8101 + extras++;
            host->execute("INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, ESPECIE, SITUACAO, "
                          "FORMA_EMISSAO, EMITENTE, TIPO_DOCUMENTO, NOME_DEST, CNPJ_CPF_DEST, VALOR_TOTAL, DATA_CRIACAO) "
                          "VALUES (:id, 6, :n, '1', 'NF', 'D', 1, 1, 1, 'Cliente Balcao', '12345678909', 10.5, SYSDATE)",
                          {id, 3003 + extras});
            // The same id serves as key of the shipping note and as its link to the invoice. Ids
            // above 8100 therefore mark the added rows in both tables, which lets a test delete
            // them by that range.
            host->execute("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, ID_NOTA_FISCAL, "
                          "SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (:s, 6, :n, 'A', :id, 4860, :c)",
                          {id, 3003 + extras, id, categoria});
        }
    }
    // The depot's shipment on the component screen, the check run while it shows.
    void naTela(const std::function<void(TF_eDoc_Nativo&)>& checar)
    {
        // The shipment to show is passed in the rows of key 14. They are cleared first because a
        // test may call naTela several times, and a second row for 4860 would otherwise be added.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4860)");
        // The cast gives null when the factory builds another back-end's screen. The assertion
        // then leaves this helper but not the calling test, whose later checks still run.
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 6));
        ASSERT_NE(t, nullptr) << "the depot is on the component back-end";
        // Becomes null by itself if the screen is deleted while closing, so the delete at the end
        // cannot hit an object that is already gone.
        QPointer<TF_eDoc_Nativo> tela = t;
        bool mostrada = false;
        // Queued before gerenciarRomaneio, which shows the screen and lets this handler run. A
        // failed ASSERT inside checar returns from that lambda alone, so the form is still closed.
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(*t);
            f.close();
        }, QStringLiteral("F_eDoc_Nativo"));
        t->gerenciarRomaneio();
        // Without this, a screen that never opened would let the test pass with none of its checks
        // run.
        EXPECT_TRUE(mostrada);
        if (tela) delete tela.data();
    }
    // Every invoice of the shipment ticked as the user would; the confirmation typed with
    // the expected number.
    void imprimir(TF_eDoc_Nativo& t, const QString& numero = {})
    {
        // Queued before the click that opens the confirmation. With no number given, it types the
        // one the form itself expects, so the tests need not know the first invoice number. The
        // reference cast throws if another form turns up under that name.
        modal->then([numero](plat::ui::Form& f) {
            auto& c = dynamic_cast<U_eDocValidaNumeroNota::TF_eDocValidaNumeroNota&>(f);
            plat::ui::typeText(c.Edit1, numero.isEmpty() ? QString::number(c.v_numero_nota) : numero);
            c.SpeedButton2->click();
        }, QStringLiteral("F_eDocValidaNumeroNota"));
        // Changes no tick: what prints is the selection the list already has when the button is
        // clicked.
        t.btnImprimeNota->click();
    }
    std::string situacao(int id) { return host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id}).asText(); }
    // Counts over the whole company and not just the shipment, so a zero also shows that no other
    // invoice was marked.
    long long impressas() { return host->scalar("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = 6 AND SITUACAO = 'A'").asInteger(); }

    QStringList impressos, formularios;
    QList<int> imprime;
    int extras = 0;
    C_eDoc_Formulario::TImpressoraNota anterior;
};

TEST_F(FormularioNativo, TheShipmentsInvoicesPrintOnTheirLayoutAndAreMarkedPrinted)
{
    naTela([&](TF_eDoc_Nativo& t) {
        EXPECT_TRUE(t.Pnl_Impressao->isVisibleTo(&t)) << "the print panel of a company without NF-e";
        EXPECT_FALSE(t.Panel1->isVisibleTo(&t));
        EXPECT_TRUE(t.btnImprimeNota->isEnabled());
        imprimir(t);
    });
    // An assertion and not an expectation, because the checks below index the first and the third
    // entry.
    ASSERT_EQ(impressos.size(), 3);
    // Comparing the whole list shows that the paper size was set once for the run and not once for
    // each of the three invoices.
    EXPECT_EQ(formularios, QStringList{QStringLiteral("Custom 18x18")});
    // The layout's fields: the number, the recipient's document with its hyphen, the amount in
    // words with the order's currency and the items' description line.
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("3001"))) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("2173301800019-0"))) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("MIL DOSCIENTOS OCHENTA Y DOS REAL CON 00/100"))) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("4 UNID. Contrafilé bovino resfriado 40,00 KG."))) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[2].contains(QStringLiteral("3003")));
    for (int id : {4861, 4862, 4863}) EXPECT_EQ(situacao(id), "A") << id;
}

TEST_F(FormularioNativo, FiftyInvoicesPrintFiftyOneAndAPrintedOneAreRefused)
{
    // With the shipment's own three invoices this makes exactly 50, the highest number that still
    // prints.
    romaneio(47);
    naTela([&](TF_eDoc_Nativo& t) { imprimir(t); });
    EXPECT_EQ(impressos.size(), 50);
    EXPECT_EQ(impressas(), 50);

    // Puts the 50 printed invoices back in typing, so that the one added next makes 51 and the
    // limit is the reason for the refusal, not their situation.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE CODIGO_EMPRESA = 6");
    romaneio(1);
    impressos.clear();
    naTela([&](TF_eDoc_Nativo& t) {
        dialogs->expect(MsgType::Warning, u("Atenção! Envio não permitido, selecione no máximo 50 Notas"));
        // Clicked directly and not through imprimir, since the refusal comes before the number
        // confirmation and a queued handler would have no form to answer.
        t.btnImprimeNota->click();
    });
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_EQ(impressas(), 0);

    // One of the ticked invoices printed already ("A", which the list does not tick itself).
    host->execute("DELETE FROM KALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA > 8100");
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 4862");
    naTela([&](TF_eDoc_Nativo& t) {
        // Ticks the printed invoice as well, which puts 4862 between two that could be printed.
        t.b_SelecionarTodosClick();
        dialogs->expect(MsgType::Warning, u("Atenção! Somente é permitido imprimir Notas em Digitação!"));
        t.btnImprimeNota->click();
    });
    EXPECT_TRUE(impressos.isEmpty());
    // 4861 comes before the refused one and is still in typing, so the whole selection is checked
    // before the first invoice prints.
    EXPECT_EQ(situacao(4861), "D");
}

TEST_F(FormularioNativo, ACategoryWithoutLayoutStopsTheRunThereAndTheEarlierOnesStayPrinted)
{
    // Moves the last of the three to category 32, so two invoices with a layout come before the
    // failure.
    host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_CATEGORIA_PEDIDO = 32 WHERE SEQUENCIAL_NOTA_SAIDA = 4863");
    naTela([&](TF_eDoc_Nativo& t) {
        dialogs->expect(MsgType::Error, u("Layout não cadastrado na Categoria Remessa em Consignacao! Por favor, verifique!"));
        imprimir(t);
    });
    EXPECT_EQ(dialogs->pending(), 0u);
    // Unlike the check on the situation, a missing layout is found during the run: 4861 and 4862
    // are printed and keep their mark, and only 4863 stays in typing.
    EXPECT_EQ(impressos.size(), 2);
    EXPECT_EQ(situacao(4861), "A");
    EXPECT_EQ(situacao(4862), "A");
    EXPECT_EQ(situacao(4863), "D");
}

TEST_F(FormularioNativo, AWrongFirstNumberKeepsTheConfirmationOpenAndCancellingItPrintsNothing)
{
    naTela([&](TF_eDoc_Nativo& t) {
        // Handles the confirmation itself instead of using imprimir, because it has to look at the
        // form after the wrong number: 3002 is typed where 3001 is expected.
        modal->then([&](plat::ui::Form& f) {
            auto& c = dynamic_cast<U_eDocValidaNumeroNota::TF_eDocValidaNumeroNota&>(f);
            EXPECT_EQ(c.v_numero_nota, 3001);
            plat::ui::typeText(c.Edit1, QStringLiteral("3002"));
            dialogs->expect(MsgType::Error, u("não corresponde com a Sequencia correta de Numeração das Notas (3001)"));
            c.SpeedButton2->click();
            EXPECT_TRUE(c.isVisible());
            // Closing without a valid number is how the user gives up, and it also lets the
            // waiting click return.
            c.close();
        }, QStringLiteral("F_eDocValidaNumeroNota"));
        t.btnImprimeNota->click();
    });
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_EQ(impressas(), 0);
}

TEST_F(FormularioNativo, TheFormOnlyCancellationIsOfferedOnTheShippingListTabOnly)
{
    naTela([&](TF_eDoc_Nativo& t) {
        // The first two fields are the arguments of habilitaControlesImpressao, the other three
        // the expected state of the buttons. The field extras has nothing to do with the fixture's
        // counter.
        struct Caso {
            bool habilitar, excecao;
            bool integral, formulario, extras;
        };
        // The third row is the special one: with the controls off and the exception on, just
        // btnDocumentosPy stays enabled.
        const Caso casos[] = {{true, false, true, true, true}, {false, false, false, false, false}, {false, true, false, false, true}};
        for (const Caso& c : casos) {
            t.habilitaControlesImpressao(c.habilitar, c.excecao);
            EXPECT_EQ(t.BtnCancelaIntegral->isEnabled(), c.integral);
            EXPECT_EQ(t.BtnCancelaFormulario->isEnabled(), c.formulario);
            EXPECT_EQ(t.btnDocumentosPy->isEnabled(), c.extras);
        }
        t.PageControl1->setTabVisible(t.TabSheetNFe, true);
        t.PageControl1->setActivePage(t.TabSheetNFe);
        // The call is repeated after the change of tab because it is what sets the buttons,
        // looking at the active page at that moment.
        t.habilitaControlesImpressao(true, false);
        EXPECT_TRUE(t.BtnCancelaIntegral->isEnabled());
        EXPECT_FALSE(t.BtnCancelaFormulario->isEnabled()) << "not on another tab";
        t.PageControl1->setActivePage(t.TabSheetRomaneio);
        t.habilitaControlesImpressao(true, false);
    });
}

TEST_F(FormularioNativo, APrintedInvoiceIsCancelledAsAFormAndOneNotPrintedIsLeftAsItIs)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 4861");
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL IN (4862, 4863)");
    naTela([&](TF_eDoc_Nativo& t) {
        // The list opens with the invoices in typing ticked, so they are unticked before 4861 is
        // selected by hand.
        t.b_DesmarcarTodosClick();
        // If the row were not found, the edit below would tick whichever row is current.
        ASSERT_TRUE(t.Q_Romaneio->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(4861)));
        t.Q_Romaneio->edit();
        t.Q_Romaneio->field(QStringLiteral("SEL")).setAsInteger(1);
        t.Q_Romaneio->post();
        EXPECT_FALSE(t.BtnCancelaFormulario->isEnabled()) << "off until the print controls are enabled";
        t.habilitaControlesImpressao(true, false);
        dialogs->expect(MsgType::Confirmation, u("Deseja realmente Cancelar esta(s) Nota(s)?"), Result::Yes);
        t.BtnCancelaFormulario->click();
        EXPECT_EQ(dialogs->pending(), 0u);
        EXPECT_TRUE(t.BtnCancelaFormulario->isEnabled()) << "the buttons are back on";
        // An invoice that is not printed: the warning and nothing else.
        C_eDoc::respostaCancelamento.cancelamento_nota = true;
        dialogs->expect(MsgType::Warning, u("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!"));
        // Called directly, past the button and the dialog, which is why the answer is set by hand
        // above and why imprime still holds a single entry at the end.
        t.cancelarNotaImpressa(4862);
    });
    EXPECT_EQ(imprime, QList<int>{1}) << "the dialog is told the form only is cancelled";
    EXPECT_EQ(situacao(4861), "C");
    // The text comes from the dialog double, so it shows that the typed reason travels from the
    // dialog to the invoice.
    EXPECT_EQ(host->scalar("SELECT JUSTIFICATIVA_CANCELAMENTO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4861").asText(),
              "Formulario danificado na impressora");
    EXPECT_EQ(situacao(4862), "D");
}

TEST_F(FormularioNativo, AFailedCancellationIsRolledBackAndInCountry5860AlsoShown)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 4861");
    struct Caso {
        const char* pais;
        bool caixa;
    };
    for (const Caso& c : {Caso{"1058", false}, Caso{"5860", true}}) {
        SCOPED_TRACE(c.pais);
        // Set before the screen is created, so the new screen works with this country from the
        // start.
        host->execute(std::string("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = ") + c.pais);
        naTela([&](TF_eDoc_Nativo& t) {
            // The answer is static and shared, so it is reset first to keep values of an earlier
            // test or round out of this one.
            C_eDoc::respostaCancelamento = {};
            C_eDoc::respostaCancelamento.cancelamento_nota = true;
            // The session without a user: the database package refuses the cancellation.
            const std::string usuario = host->session().user;
            host->session().user.clear();
            if (c.caixa)
                dialogs->expect(MsgType::Error, u("Ocorreu um erro durante o cancelamento da Nota.\rVerifique a mensagem destacada em "
                                                  "vermelho no campo \"\"Progresso\"\" !"));
            // The exception is expected in both countries; the box comes on top of it in 5860. As
            // the macro catches the exception, the line that restores the user still runs.
            EXPECT_THROW(t.cancelarNotaImpressa(4861), std::runtime_error);
            host->session().user = usuario;
            EXPECT_EQ(dialogs->pending(), 0u);
        });
        // Also the precondition of the next round, which needs the invoice to be printed again.
        EXPECT_EQ(situacao(4861), "A") << "rolled back";
    }
}

} // namespace
