// The component screen's tabs and state: the buttons, print label and print column of each page,
// the trip tab of a shipping list with trip CT-e, the communication-failure panel, the
// certificate banner, the billing-date checks, and the small checks of the document operations.
#include <gtest/gtest.h>
#include <QDate>
#include "frame/U_KALVO.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/fiscal_components/NativoFixture.h"
#include "tests/platform_edoc/EdocTestSupport.h"

namespace {

using namespace nativotest;
using plat::ui::MsgType;

// Adds the two inputs these tests vary most: which shipping lists the screen selects, and dates
// counted from today, since the demo database's billing days move with the current date.
class AbasNativo : public NativoTest {
protected:
    void listasDeRomaneio(std::initializer_list<int> romaneios)
    {
        // Replaces all rows under key 14, so a call is not added to an earlier one. An open
        // Q_Romaneio has to be reopened to see the new selection.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
        for (int r : romaneios) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, :r)", {r});
    }
    // dia(0) is today, dia(-1) yesterday and dia(10) ten days ahead, in the day-first text form
    // that the screen's methods take.
    static QString dia(int deslocamento) { return QDate::currentDate().addDays(deslocamento).toString(QStringLiteral("dd/MM/yyyy")); }
};

// ---- tabs ----

struct Aba {
    QString pagina;
    QString rotulo;
    int esquerda;
    // Left edge of the print button. With the preview shown it is 353 = 273 + 75 + 5: the
    // preview's left edge, its width and the gap.
    int imprime;
    // Both lists must follow the order of botoes in the test, because they are compared as
    // sequences and not as sets.
    QStringList visiveis;
    QStringList ocultos;
    QString primeiroModo;
};

TEST_F(AbasNativo, EachPageSetsItsButtonsLabelAndPrintColumn)
{
    listasDeRomaneio({4052});
    TF_eDoc_Nativo& t = nova();
    const QStringList botoes = {QStringLiteral("btnComprovante"), QStringLiteral("btnDocumentos"), QStringLiteral("btnTermoCompromisso"),
                                QStringLiteral("btnEncerra"),     QStringLiteral("btnPreview"),    QStringLiteral("btnExporta"),
                                QStringLiteral("btnInutiliza"),   QStringLiteral("BtnCertificados")};
    // The order of the rows matters: the CT-e page is visited right after the shipping-list page,
    // so its expected values are those the previous page left.
    const Aba esperadas[] = {
        {QStringLiteral("TabSheetViagem"), QStringLiteral("DACTE"), 273, 353,
         {QStringLiteral("btnDocumentos"), QStringLiteral("btnPreview"), QStringLiteral("btnExporta"), QStringLiteral("btnInutiliza")},
         {QStringLiteral("btnComprovante"), QStringLiteral("btnTermoCompromisso"), QStringLiteral("btnEncerra"),
          QStringLiteral("BtnCertificados")},
         QStringLiteral("Normal")},
        {QStringLiteral("TabSheetRomaneio"), QStringLiteral("DANFE"), 273, 353,
         {QStringLiteral("btnComprovante"), QStringLiteral("btnDocumentos"), QStringLiteral("btnTermoCompromisso"),
          QStringLiteral("btnPreview"), QStringLiteral("btnExporta"), QStringLiteral("btnInutiliza")},
         {QStringLiteral("btnEncerra"), QStringLiteral("BtnCertificados")},
         QStringLiteral("Normal")},
        // Another page changes nothing.
        {QStringLiteral("TabSheetCTe"), QStringLiteral("DANFE"), 273, 353,
         {QStringLiteral("btnComprovante"), QStringLiteral("btnDocumentos"), QStringLiteral("btnTermoCompromisso"),
          QStringLiteral("btnPreview"), QStringLiteral("btnExporta"), QStringLiteral("btnInutiliza")},
         {QStringLiteral("btnEncerra"), QStringLiteral("BtnCertificados")},
         QStringLiteral("Normal")},
    };
    // motivo starts as true, the value the check refuses, so a reading that was never taken cannot
    // pass for a hidden panel.
    struct Visto {
        QString rotulo;
        int esquerda = 0, preview = 0, imprime = 0;
        QStringList visiveis, ocultos;
        QString modo;
        int modos = 0;
        bool motivo = true;
    };
    // Readings are collected while the screen is open and compared after it closes, when the trace
    // can name the page of each mismatch.
    std::vector<Visto> vistos;
    bool viagemVisivel = false;
    // Registered before gerenciarRomaneio, which opens the screen modally: the callback is what
    // acts on it and closes it, so that the call below can return.
    modal->then(
        [&](plat::ui::Form& f) {
            // Read before any tab is changed, so it shows what opening the list decided by itself.
            viagemVisivel = t.PageControl1->tabVisible(t.TabSheetViagem);
            // Forced visible, since the test needs to select this page whatever the list contains.
            t.PageControl1->setTabVisible(t.TabSheetCTe, true);
            for (const Aba& a : esperadas) {
                // As the user picks the tab.
                t.PageControl1->setCurrentIndex(t.PageControl1->indexOf(t.findChild<plat::ui::TabSheet*>(a.pagina)));
                Visto v;
                v.rotulo = t.LblDanfeDacte->text();
                v.esquerda = t.LblDanfeDacte->x();
                v.preview = t.btnPreview->x();
                v.imprime = t.btnImprime->x();
                // isHidden tells whether the button itself was hidden; isVisible would also turn
                // false because of a hidden parent page.
                for (const QString& b : botoes) (t.findChild<QWidget*>(b)->isHidden() ? v.ocultos : v.visiveis) << b;
                v.modo = t.comboModo->currentText();
                v.modos = t.comboModo->count();
                v.motivo = !t.GroupBoxMotivoContingencia->isHidden();
                vistos.push_back(v);
            }
            f.close();
        },
        QStringLiteral("F_eDoc_Nativo"));
    t.gerenciarRomaneio();
    EXPECT_TRUE(viagemVisivel) << "the shipping list's trip has a CT-e";
    // An assertion that stops the test, since the loop and the last check index both arrays by the
    // same position.
    ASSERT_EQ(vistos.size(), std::size(esperadas));
    for (size_t i = 0; i < vistos.size(); ++i) {
        SCOPED_TRACE(esperadas[i].pagina.toStdString());
        EXPECT_EQ(vistos[i].rotulo, esperadas[i].rotulo);
        EXPECT_EQ(vistos[i].esquerda, esperadas[i].esquerda);
        // The preview lines up with the label, hence the same expected value as for rotulo.
        EXPECT_EQ(vistos[i].preview, esperadas[i].esquerda);
        EXPECT_EQ(vistos[i].imprime, esperadas[i].imprime) << "5 pixels right of the preview";
        EXPECT_EQ(vistos[i].visiveis, esperadas[i].visiveis);
        EXPECT_EQ(vistos[i].ocultos, esperadas[i].ocultos);
        EXPECT_EQ(vistos[i].modo, esperadas[i].primeiroModo);
        EXPECT_FALSE(vistos[i].motivo) << "the component is in its normal mode";
    }
    // Row 0 is the trip and row 1 the shipping list; comparing counts shows that the list of modes
    // is refilled when the page changes.
    EXPECT_TRUE(vistos[0].modos > vistos[1].modos) << "the CT-e modes on the trip, the NF-e modes on the shipping list";
}

TEST_F(AbasNativo, PrintButtonTakesThePreviewsPlaceWhenItIsHidden)
{
    TF_eDoc_Nativo& t = nova();
    // The button's state has to be set before posicionarImpressao, which works out the positions
    // at the moment of the call.
    t.btnPreview->setVisible(false);
    t.posicionarImpressao("DAMDFE", 350);
    EXPECT_EQ(t.LblDanfeDacte->text(), QStringLiteral("DAMDFE"));
    EXPECT_EQ(t.LblDanfeDacte->x(), 350);
    EXPECT_EQ(t.btnPreview->x(), 350);
    // With the preview hidden, its width and the gap are left out: the print button lands on 350
    // itself.
    EXPECT_EQ(t.btnImprime->x(), 350);
    t.btnPreview->setVisible(true);
    t.posicionarImpressao("DACTE", 273);
    EXPECT_EQ(t.btnImprime->x(), 273 + t.btnPreview->width() + 5);
}

TEST_F(AbasNativo, ScrollingQueriesTheTripOnlyForAnotherShippingList)
{
    listasDeRomaneio({4001, 4051, 4052});
    TF_eDoc_Nativo& t = nova();
    // Hidden by hand so that the step onto a list with a trip is what brings it back.
    t.PageControl1->setTabVisible(t.TabSheetViagem, false);
    int consultas = 0;
    // Counts each opening of the trip query. It is hooked before Q_Romaneio opens, so a query made
    // by that opening would be counted too.
    t.Q_VerificaFat_NFe_CTe->beforeOpen = [&](plat::db::DataSet&) { ++consultas; };
    t.Q_Romaneio->close();
    t.Q_Romaneio->open();
    // consultas is a running total, not the number of queries made by the step.
    struct Passo {
        const char* nome;
        bool proximo;
        int romaneio;
        int consultas;
        bool viagem;
    };
    // Three moves inside 4001 make no query, then each change of list adds one. Going back to 4051
    // raises the total from 2 to 3 although that list was queried before: only a repeat of the
    // latest list is spared, and earlier answers are not kept.
    const Passo passos[] = {
        {"SameList", true, 4001, 0, false},       {"SameListAgain", true, 4001, 0, false},
        {"SameListLast", true, 4001, 0, false},   {"ListWithoutTrip", true, 4051, 1, false},
        {"ListWithTrip", true, 4052, 2, true},    {"BackWithoutTrip", false, 4051, 3, true},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        if (p.proximo) t.Q_Romaneio->next();
        else t.Q_Romaneio->prior();
        EXPECT_EQ(t.Q_Romaneio->field(QStringLiteral("SEQUENCIAL_ROMANEIO")).asInteger(), p.romaneio);
        EXPECT_EQ(consultas, p.consultas);
        EXPECT_EQ(t.PageControl1->tabVisible(t.TabSheetViagem), p.viagem) << "once shown, the trip tab stays";
    }
    // The cursor now stands on 4051, yet these still hold the trip of 4052: a list without a trip
    // does not clear the last one found, which fits the tab staying visible.
    EXPECT_EQ(t.v_sequencial_romaneio_viagem, 4052);
    EXPECT_EQ(t.v_id_viagem_romaneio, 4852);
    EXPECT_EQ(t.Q_Viagem->field(QStringLiteral("ID_CTE")).asInteger(), 4852);
    EXPECT_EQ(t.Q_Viagem->field(QStringLiteral("VALOR_TOTAL_CARGA")).displayFormat, QStringLiteral("#,0.00"));
}

TEST_F(AbasNativo, RetainedStControlQueryReadsTheCurrentShippingListsInvoice)
{
    listasDeRomaneio({4001});
    TF_eDoc_Nativo& t = nova();
    t.Q_Romaneio->close();
    t.Q_Romaneio->open();
    // No parameter is set here, so the query has to take its invoice from the current row of
    // Q_Romaneio, which must be open by then.
    t.Q_VerificaControle->close();
    t.Q_VerificaControle->open();
    EXPECT_EQ(t.Q_VerificaControle->field(0).asInteger(), 1) << "the control row of invoice 6101";
}

TEST_F(AbasNativo, ClosingWritesNoPrintingPreferences)
{
    struct Caso {
        const char* nome;
        int entidade;
        int preferencia;   // what the screen reads
    };
    // Entity 9501 owns the only preference row, with value 1; 9503 has none, and the screen must
    // read that as 0.
    for (const Caso& c : {Caso{"StoredRow", 9501, 1}, Caso{"NoRow", 9503, 0}}) {
        SCOPED_TRACE(c.nome);
        // Moves the logged-in user to another entity, so the same session covers both cases.
        host->execute("UPDATE KALVO_RH.FUNCIONARIO SET ID_ENTIDADE = :e WHERE USERNAME = USER", {c.entidade});
        listasDeRomaneio({4052});
        TF_eDoc_Nativo& t = nova();
        // -1 is neither expected value, so it shows up if the modal callback never ran.
        int lida = -1;
        modal->then(
            [&](plat::ui::Form& f) {
                lida = t.Q_UsuarioPreferencias->field(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).asInteger();
                f.close();
            },
            QStringLiteral("F_eDoc_Nativo"));
        t.gerenciarRomaneio();
        EXPECT_EQ(lida, c.preferencia) << "read for the printing";
        // One row before and after in both cases: opening the screen for 9503 must not leave an
        // inserted row behind, and the check below shows that the stored one is untouched.
        EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.USUARIO_PREFERENCIAS").asInteger(), 1) << "no row added";
        EXPECT_EQ(texto1("SELECT UTILIZA_IMPRESSAO_EDOC || '|' || IMPRESSORA FROM KALVO.USUARIO_PREFERENCIAS"),
                  texto("1|Expedição Laser").toStdString());
    }
}

// ---- failure panel and certificate ----

TEST_F(AbasNativo, FailureTextOfUpTo99CharactersIsLargeAndCentred)
{
    TF_eDoc_Nativo& t = nova();
    struct Caso {
        int tamanho;
        int pontos;
        bool negrito;
        Qt::Alignment alinhamento;
        const char* antes;
    };
    // The two sides of the limit: 99 characters still get the large, bold, centred form with two
    // line breaks in front, while 100 get the small, left-aligned form with no lead.
    for (const Caso& c : {Caso{99, 12, true, Qt::AlignHCenter, "\n\n"}, Caso{100, 8, false, Qt::AlignLeft, ""}}) {
        SCOPED_TRACE(c.tamanho);
        const QString falha = QString(c.tamanho, u'x');
        t.exibirFalhaComunicacao(true, falha);
        EXPECT_EQ(t.MemoMensagemFalhaComunicacao->toPlainText(), QString::fromLatin1(c.antes) + falha);
        EXPECT_EQ(t.MemoMensagemFalhaComunicacao->font().pointSize(), c.pontos);
        EXPECT_EQ(t.MemoMensagemFalhaComunicacao->font().bold(), c.negrito);
        EXPECT_EQ(t.MemoMensagemFalhaComunicacao->document()->defaultTextOption().alignment(), c.alinhamento);
        EXPECT_FALSE(t.pnlStatusComunicacaoManager->isHidden());
        EXPECT_TRUE(t.GroupBoxProgresso->isHidden());
        EXPECT_TRUE(t.GroupBoxEdoc->isHidden());
        // Asks what the screen requested for the button; Qt's isEnabled would also be false
        // because of a disabled parent.
        EXPECT_FALSE(C_eDoc::TF_eDocBase::habilitacaoPedida(t.btnEnvia));
        EXPECT_TRUE(C_eDoc::TF_eDocBase::habilitacaoPedida(t.btnDocumentos)) << "the auxiliary buttons stay";
    }
}

TEST_F(AbasNativo, ExpiryTextOfAReplyShowsTheWarningOtherTextsHideIt)
{
    TF_eDoc_Nativo& t = nova();
    const QString resposta = texto("EXCEPTION|EspdManCertificadoException|O certificado vencido em 01/01/2020 10:00:00 deve ser renovado");
    EXPECT_TRUE(t.verificarCertificadoVencido(resposta));
    // Rebuilds the expected text as a fixed cut of 43 characters from the phrase: 23 for
    // "certificado vencido em " with its blank, 10 for the date, 1 blank, 8 for the time and 1
    // more blank. The search runs on an upper-case copy, so the reply's case does not matter.
    const QString esperado = texto("Atenção! ") + resposta.mid(resposta.toUpper().indexOf(QLatin1String("CERTIFICADO VENCIDO EM")), 43);
    // The warning shares the communication-failure panel, and at 9 + 43 = 52 characters it falls
    // under the 99 limit, hence the two line breaks in front.
    EXPECT_EQ(t.MemoMensagemFalhaComunicacao->toPlainText(), QStringLiteral("\n\n") + esperado);
    // Pins the cut to a literal, trailing blank included, so a wrong length above cannot agree
    // with itself.
    EXPECT_EQ(esperado, texto("Atenção! certificado vencido em 01/01/2020 10:00:00 "));
    // An ordinary reply returns false and also takes the earlier warning down, giving the document
    // controls back.
    EXPECT_FALSE(t.verificarCertificadoVencido(QStringLiteral("AMBIENTE=Homologacao|MODOATUAL=Normal")));
    EXPECT_TRUE(t.pnlStatusComunicacaoManager->isHidden());
    EXPECT_FALSE(t.GroupBoxEdoc->isHidden());
    EXPECT_TRUE(C_eDoc::TF_eDocBase::habilitacaoPedida(t.btnEnvia));
}

TEST_F(AbasNativo, CertificateBannerByTheDaysLeft)
{
    TF_eDoc_Nativo& t = nova();
    struct Caso {
        int dias;
        int limite;
        const char* banner;
    };
    // The limit itself is outside the warning: 49 of 50 warns while 50 of 50 and 20 of 20 stay
    // silent. Day 0 and days already past have texts of their own.
    const Caso casos[] = {
        {10, 50, "Faltam 10 Dia(s) para vencer o Certificado Digital!"},
        {49, 50, "Faltam 49 Dia(s) para vencer o Certificado Digital!"},
        {50, 50, ""},
        {0, 50, "O Certificado Digital Vence Hoje!"},
        {-1, 50, "O Certificado Digital expirou!"},
        {20, 20, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dias);
        // The time of day is there to be ignored: today at 23:59:59 counts as 0 days left, not as
        // part of a day.
        t.exibirAvisoCertificado(dia(c.dias) + QStringLiteral(" 23:59:59"), c.limite);
        EXPECT_EQ(t.lblInfoCertificado->text(), texto(c.banner));
        // The date turns red exactly when there is a banner, so the two must change together.
        EXPECT_EQ(t.lblInfoDataCertificado->styleSheet().contains(QStringLiteral("red")), *c.banner != '\0');
    }
}

TEST_F(AbasNativo, CertificateOfEachKindFromItsComponent)
{
    // Valid for 10 days, which is where the 10 in the banners and the dia(10) below come from.
    edoc_test::TestCertificate cert(10);
    if (cert.pfx.isEmpty()) GTEST_SKIP() << cert.error.toStdString();
    // With no notice period stored, the 10-day warning must still appear, so a NULL here cannot be
    // treated as zero days.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET QTD_DIAS_NOTIFICACAO = NULL WHERE CODIGO_EMPRESA = 2");
    TF_eDoc_Nativo& t = nova();
    abrirNFe(t, 4651);
    // The casts give both components their common base type, which the braced list needs to deduce
    // one element type. The MDF-e component is left out on purpose for the not-found row.
    for (plat::edoc::Component* c : {static_cast<plat::edoc::Component*>(&t.spdNFe()), static_cast<plat::edoc::Component*>(&t.spdCTe())}) {
        c->setCertificatePath(cert.pfx);
        c->setCertificatePassword(cert.password);
    }
    struct Caso {
        const char* tipo;
        const char* banner;
    };
    const Caso casos[] = {
        {"nfe", "Faltam 10 Dia(s) para vencer o Certificado Digital!"},
        {"cte", "Faltam 10 Dia(s) para vencer o Certificado Digital!"},
        {"mdfe", "Data de Validade do Certificado não encontrada!"},   // no certificate configured
        {"nfse", "Data de Validade do Certificado não encontrada!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        // Cleared so that a date left by the previous kind cannot be taken for this one's.
        t.lblInfoDataCertificado->clear();
        t.VerificaVencimentoCertificado(QString::fromLatin1(c.tipo));
        EXPECT_EQ(t.lblInfoCertificado->text(), texto(c.banner));
    }
    // Run again after kinds that found no certificate, to show that the NF-e's date comes back.
    t.VerificaVencimentoCertificado(QStringLiteral("nfe"));
    EXPECT_EQ(t.lblInfoDataCertificado->text(), dia(10));

    // A certificate that cannot be read is reported and the screen goes on.
    const QString ruim = pasta.filePath(QStringLiteral("ruim.pfx"));
    ASSERT_TRUE(escrever(ruim, "nao e um certificado"));
    t.spdCTe().setCertificatePath(ruim);
    // The closing carriage return belongs to the expected message.
    dialogs->expect(MsgType::Error,
                    texto("Não foi possível localizar o certificado digital. Favor verifique o parâmetro \"caminho do certificado\"!\r"));
    EXPECT_NO_THROW(t.VerificaVencimentoCertificado(QStringLiteral("cte")));
}

// ---- billing date ----

TEST_F(AbasNativo, BillingDateMustBeOpenAndTheInvoicesOwn)
{
    TF_eDoc_Nativo& t = nova();
    struct Caso {
        const char* nome;
        int faturamento;
        int nota;
        QString mensagem;   // empty: passes
    };
    // The first three rows keep billing on today, which is open, so only the invoice's date can
    // refuse. The last three give both dates the same day, so only the state of the billing day
    // can: yesterday is closed, while tomorrow and the day after share the not-opened message.
    const Caso casos[] = {
        {"SameOpenDay", 0, 0, {}},
        {"InvoiceBefore", 0, -1,
         texto("Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela "
               "principal! (Data Saída Nota: ") + dia(-1) + texto(" Data de Faturamento: ") + dia(0) + QStringLiteral(")")},
        {"InvoiceAfter", 0, 1, texto("A Data Movimento ") + dia(1) + texto(" maior que a Data do Faturamento ") + dia(0)},
        {"Closed", -1, -1, texto("Operação não permitida! A Data de Faturamento escolhida está Fechada! ")},
        {"NotOpened", 1, 1, texto("Operação não permitida! A Data de Faturamento escolhida não foi aberta! ")},
        {"NoRow", 2, 2, texto("Operação não permitida! A Data de Faturamento escolhida não foi aberta! ")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.mensagem.isEmpty()) {
            EXPECT_NO_THROW(t.validarDataFaturamento(dia(c.faturamento), dia(c.nota), 2));
            continue;
        }
        dialogs->expect(MsgType::Error, c.mensagem);
        // The user sees the message in the dialog, and SilentAbort then only ends the operation,
        // so both have to be expected.
        EXPECT_THROW(t.validarDataFaturamento(dia(c.faturamento), dia(c.nota), 2), plat::SilentAbort);
        // Compares the complete text, as expect also accepts a part of it, which the shipping-list
        // test uses with "Fechada".
        EXPECT_EQ(dialogs->records().back().request.text, c.mensagem);
    }
}

TEST_F(AbasNativo, ShippingListCheckLooksOnlyAtNormalModeInvoicesWhenControlled)
{
    listasDeRomaneio({4052});
    TF_eDoc_Nativo& t = nova();
    t.Q_Romaneio->close();
    t.Q_Romaneio->open();
    struct Caso {
        const char* nome;
        int controle;
        int forma;
        bool recusa;
    };
    // The billing day is closed in all three rows, so a pass means that the invoice was not
    // checked: once because control is 0, once because form 4 is not the normal mode.
    for (const Caso& c : {Caso{"ControlOff", 0, 1, false}, Caso{"Contingency", 1, 4, false}, Caso{"NormalMode", 1, 1, true}}) {
        SCOPED_TRACE(c.nome);
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :f WHERE ID_NOTA_FISCAL = 4652", {c.forma});
        // Changed in the table behind the open query, which is why Q_Romaneio is reopened before
        // the check.
        t.Q_Romaneio->close();
        t.Q_Romaneio->open();
        // The closed day of yesterday: any invoice checked is refused.
        t.parametroControleDataFaturamento(c.controle, dia(-1), 2);
        if (!c.recusa) {
            EXPECT_NO_THROW(t.validarDataFaturamentoRomaneio());
            continue;
        }
        dialogs->expect(MsgType::Error, texto("Fechada"));
        EXPECT_THROW(t.validarDataFaturamentoRomaneio(), plat::SilentAbort);
    }
}

// ---- small checks ----

TEST_F(AbasNativo, AcquirerKeyPendingOnBuyerRemittances)
{
    TF_eDoc_Nativo& t = nova();
    struct Caso {
        const char* nome;
        const char* preparo;
        int romaneio;
        bool pendente;
    };
    // The preparations add up, as they are not undone between rows. NoClosing makes 4053 pending,
    // and deleting the sales-note row of order 5653 then clears it; 4054 is pending in NoKey until
    // its order 5654 is cancelled.
    const Caso casos[] = {
        {"KeyAndClosing", nullptr, 4053, false},
        {"NoKey", nullptr, 4054, true},
        {"NoClosing", "UPDATE KALVO_VEN.ROMANEIO SET DATA_FECHAMENTO_REMESSA = NULL WHERE SEQUENCIAL_ROMANEIO = 4053", 4053, true},
        {"CancelledOrder", "UPDATE KALVO_VEN.PEDIDO SET SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = 5654", 4054, false},
        {"NoSalesNoteRow", "DELETE FROM KALVO_VEN.NOTA_VENDA_ADQUIRENTE WHERE SEQUENCIAL_PEDIDO = 5653", 4053, false},
        {"CategoryWithoutTheRule", "UPDATE KALVO_VEN.CATEGORIA_PEDIDO SET EXIGIR_CHAVE_ADIQUIRENTE_ROMAN = NULL", 4054, false},
        {"NoOrders", nullptr, 4052, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.preparo) host->execute(c.preparo);
        EXPECT_EQ(t.romaneioPendenteChaveAdquirente(c.romaneio), c.pendente);
    }
    // Baseline for the error check below: the ordinary answers wrote nothing, so the single line
    // counted at the end comes from the failed query.
    EXPECT_TRUE(t.RichProgresso->lines().isEmpty());
    // Renaming a column that the check reads makes its query fail in the database.
    host->execute("ALTER TABLE KALVO_VEN.NOTA_VENDA_ADQUIRENTE RENAME COLUMN CHAVE_ACESSO_NOTA_VENDA TO CHAVE_ANTIGA");
    EXPECT_FALSE(t.romaneioPendenteChaveAdquirente(4054)) << "a database error is logged and gives false";
    EXPECT_EQ(t.RichProgresso->lines().size(), 1);
}

TEST_F(AbasNativo, ClosedSlaughterCalculationOfACattleOrder)
{
    TF_eDoc_Nativo& t = nova();
    struct Caso {
        const char* nome;
        // SQL text and not a value, since it is joined into the UPDATE: hence TRUNC(SYSDATE), a
        // bare NULL, and quotes inside the strings of situacao.
        const char* fechamento;
        const char* situacao;
        int ordem;
        bool fechada;
    };
    // A closing date is required, and situation A cancels it out; a NULL situation still counts as
    // closed. Order 702 shows that another order's closed calculation does not carry over.
    const Caso casos[] = {
        {"Closed", "TRUNC(SYSDATE)", "'F'", 701, true},
        {"ClosedWithoutSituation", "TRUNC(SYSDATE)", "NULL", 701, true},
        {"ClosedButInSituationA", "TRUNC(SYSDATE)", "'A'", 701, false},
        {"NotClosed", "NULL", "'F'", 701, false},
        {"OrderWithoutSettlements", "TRUNC(SYSDATE)", "'F'", 702, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both columns are written for each row, so these cases do not depend on their order.
        host->execute(std::string("UPDATE KALVO_PCP.SIGSIF_APURACAO_ABATE SET FECHAMENTO_DATA = ") + c.fechamento
                      + ", SITUACAO = " + c.situacao + " WHERE ID_SIGSIF_APURACAO_ABATE = 1");
        EXPECT_EQ(t.possuiApuracaoAbateFechada(c.ordem), c.fechada);
    }
}

TEST_F(AbasNativo, LookUpsOfShippingListsAndManifests)
{
    // Static look-ups that need no screen, which is why this test never calls nova.
    EXPECT_TRUE(TF_eDoc_Nativo::romaneioPossuiItensLote(4001));
    EXPECT_FALSE(TF_eDoc_Nativo::romaneioPossuiItensLote(4052)) << "no batch items: no reclassification notice";
    struct Caso {
        const char* nome;
        const char* preparo;
        double id;
        bool existe;
        double empresa;
        const char* modelo;
    };
    // A manifest stored without a model reports 58; one that does not exist gives false.
    const Caso casos[] = {
        {"Stored", nullptr, 501, true, 1, "58"},
        {"EmptyModel", "UPDATE KALVO_FIS.MDFE SET MODELO_CODIGO_DOCUMENTO = NULL WHERE ID_MDFE = 502", 502, true, 1, "58"},
        {"Missing", nullptr, 987654, false, 0, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.preparo) host->execute(c.preparo);
        // Starting values that no row expects: for the missing manifest the method must overwrite
        // them with 0 and an empty text, not merely leave them alone.
        double empresa = -1;
        QString modelo = QStringLiteral("?");
        EXPECT_EQ(TF_eDoc_Nativo::empresaModeloMDFe(empresa, modelo, c.id), c.existe);
        EXPECT_EQ(empresa, c.empresa);
        EXPECT_EQ(modelo, QString::fromLatin1(c.modelo));
    }
    // Callers can append a file name directly, because the folder ends in a separator.
    EXPECT_TRUE(TF_eDoc_Nativo::GetNomeDiretorioTemp().endsWith(QDir::separator()));
}

TEST_F(AbasNativo, RetainedStUnitsGoBackToTheOtherInvoicesControl)
{
    TF_eDoc_Nativo& t = nova();
    auto disponiveis = [&](int id) {
        return host->scalar("SELECT UNIDADES_DISPONIVEIS FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO WHERE ID_CONTROLE_ICMSST_RETIDO = :i", {id})
            .asInteger();
    };
    t.recalcularControleICMSSTRetido(QStringLiteral("9999"));
    EXPECT_EQ(disponiveis(2), 4880) << "an invoice without control rows changes nothing";
    t.recalcularControleICMSSTRetido(QStringLiteral("6101"));
    // Cancelling out invoice 6101 leaves its own control row alone and recomputes the other one
    // from the entry: 11880 - 3000 = 8880, up from 4880, so the 4000 units that 6101 had taken are
    // available again.
    EXPECT_EQ(disponiveis(2), 11880 - 3000) << "the entry's quantity less what the other invoice used";
    EXPECT_EQ(disponiveis(1), 7880);
    host->execute("DELETE FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO WHERE ID_CONTROLE_ICMSST_RETIDO = 1");
    // 1 serves as a marker: with the other control row deleted, a recalculation that still wrote
    // something would replace it.
    host->execute("UPDATE KALVO_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = 1 WHERE ID_CONTROLE_ICMSST_RETIDO = 2");
    t.recalcularControleICMSSTRetido(QStringLiteral("6102"));
    EXPECT_EQ(disponiveis(2), 1) << "no other invoice used the entry: nothing is written";
}

TEST_F(AbasNativo, AuditRowKeepsItsTextsAsTyped)
{
    TF_eDoc_Nativo::Registra_Log_Retorno(QStringLiteral("F_eDoc_Nativo"), QStringLiteral("Envio"),
                                         texto("Retorno 'rejeitado'; motivo \"x\""));
    EXPECT_EQ(texto1("SELECT FORM || '|' || ACTION || '|' || OBSERVACAO FROM KALVO.LOG_KALVO WHERE FORM = 'F_eDoc_Nativo'"),
              "F_eDoc_Nativo|Envio|Retorno 'rejeitado'; motivo \"x\"");
}

} // namespace
