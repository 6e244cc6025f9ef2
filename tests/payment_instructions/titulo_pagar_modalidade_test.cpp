// The payment-instruction editor on the demo titles: the tab, sub-tab, panels, captions and options
// each paying bank and modality shows, the codes the selectors store, the unknown paying bank,
// the Santander warnings, the lists of the banks kept in the database, the Banrisul save checks
// and the write-back of the account to the supplier.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include "tests/support/LibraryTestSupport.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Tela.h"
#include "tests/payables/TituloPagarListaFixture.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"
#include "platform/core/Utf8.h"

namespace {

using plat::db::DataSetState;
using plat::db::Query;
using plat::ui::MsgType;
using plat::ui::Result;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
using namespace U_Titulo_Pagar_Detalhe_Modalidade;

using plat::u;

// A code must equal a whole entry of the comma-separated list. "3" is part of "30" and "4" is part
// of "45", yet neither is a member, and an empty code belongs to no list. The blank after a comma
// is not part of the entry, or "CHQ" would not be found.
TEST(ListaDeCodigos, MembershipIsExact)
{
    EXPECT_TRUE(NaLista("30", "30, 31"));
    EXPECT_FALSE(NaLista("3", "30, 31"));
    EXPECT_FALSE(NaLista("4", "45"));
    EXPECT_FALSE(NaLista("", "01, 03"));
    EXPECT_TRUE(NaLista("CHQ", "CC, DOC, TED, CHQ"));
}

// The set drops repeated codes, so 76 in both the set and the list proves that no code occurs
// twice. With one duplicate the list would still have 76 entries but the set 75.
TEST(ListaDeCodigos, OneGpsListOfSeventySixCodes)
{
    QSet<int> codigos;
    for (const CodigoGps& c : CodigosGps()) codigos.insert(c.codigo);
    EXPECT_EQ(codigos.size(), 76);
    EXPECT_EQ(CodigosGps().size(), 76u);
    EXPECT_TRUE(codigos.contains(2020) && codigos.contains(2658));
}

// The tests call novaInstrucao inside the callback of abre, because it needs the open detail form
// and its query of instructions. Rows are put in place through the query's insert event, and the
// editor is examined while it is shown modally.
class ModalidadeTest : public payablestest::TituloPelaListaTest {
protected:
    // A new instruction of the bank and modality shown in the editor; acao runs on the shown
    // editor, which is then left without saving.
    void novaInstrucao(TF_Titulo_Pagar_Detalhe& d, int banco, const char* modalidade, const QString& leiaute,
                       const std::function<void(TF_Titulo_Pagar_Detalhe_Modalidade&, Query&)>& acao,
                       const std::function<void(Query&)>& prepara = {})
    {
        TF_Titulo_Pagar_Detalhe_Modalidade* e = Editor();
        Query& l = *d.Q_Titulo_Modalidade;
        // The handler already on the query is kept, called first and put back at the end. Without
        // the restore, the next call would chain onto a lambda whose captured references belong to
        // a call that has returned.
        auto antes = l.afterInsert;
        l.afterInsert = [&, antes](plat::db::DataSet& ds) {
            // The earlier handler goes first so that whatever it fills in cannot overwrite the
            // bank and modality of the case. prepara goes last and may override both.
            if (antes) antes(ds);
            l.field("CODIGO_BANCO_MODALIDADE").setAsInteger(banco);
            l.field("MODALIDADE_PAGAMENTO").setAsString(QString::fromLatin1(modalidade));
            if (prepara) prepara(l);
        };
        // The layout is handed to the editor before the row is inserted, so it is already known
        // when the pages are set up for the bank.
        e->leiaute_pagfor_ = leiaute;
        // Registered before NovoRegistro, which shows the editor. An ASSERT failing inside acao
        // returns from acao only, so sai still closes the editor and the test cannot hang on it.
        modal->then([&](plat::ui::Form&) {
            acao(*e, l);
            sai(*e, l);
        });
        e->NovoRegistro(l);
        l.afterInsert = antes;
    }
    // A row still being inserted or edited is cancelled before the exit button is pressed, so
    // leaving stores nothing. Both steps are conditional because a test may already have saved the
    // row or closed the editor.
    static void sai(TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l)
    {
        if (l.state() != DataSetState::Browse) l.cancel();
        if (e.isVisible()) e.B_Sair->click();
    }

};

// What a case expects, ";"-separated: "aba:X" the only shown sub-tab of its control, active;
// "mostra:X", "esconde:X" own visibility; "habilita:X", "desabilita:X"; "leitura:X" read-only;
// "texto:X=T" a label's or tab's text; "opcao:G:i:1|0" an option's enabled state;
// "campo:C=V" a column of the row ("" for empty).
struct Caso {
    int banco;
    // Bank, layout and modality are used to create the row. confere reads nothing but esperado, so
    // later tests that check an open editor leave the layout and modality empty.
    const char* leiaute;
    const char* modalidade;
    const char* esperado;
    // Written to PAGAMENTO_FGTS when the row is inserted. It separates the two cases of bank 1
    // with modality 11: with 0 the panel pnlFGTSBB is hidden, with 1 it is shown.
    int fgts = 0;
};

// Splits the expectations and checks them one by one against the editor and its row. A failed
// ASSERT ends the whole call, so the items after it are not checked, while a failed EXPECT lets
// the loop go on.
void confere(TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l, const Caso& c)
{
    for (const QString& item : u(c.esperado).split(u';', Qt::SkipEmptyParts)) {
        // The keyword ends at the first colon and the rest is kept whole, further colons included.
        // "texto:TabSheet_doc=TED CIP" gives the keyword texto and the rest "TabSheet_doc=TED
        // CIP", which is later cut at its equals sign into control name and text.
        const QString acao = item.section(u':', 0, 0).trimmed(), resto = item.section(u':', 1);
        SCOPED_TRACE(item.toStdString());
        if (acao == u"campo") {
            // Everything after the first equals sign is the value, so "campo:CNPJ_CPF_FAVORECIDO="
            // expects an empty text.
            const QString col = resto.section(u'=', 0, 0), v = resto.section(u'=', 1);
            EXPECT_EQ(l.field(col).asString(), v);
            continue;
        }
        if (acao == u"opcao") {
            // From "rgTipoServicoBradesco:3:1" come the group, the option index 3 counted from
            // zero, and 1 for enabled. Any other last part than 1 means disabled.
            auto* g = e.ctl<plat::ui::RadioGroup>(resto.section(u':', 0, 0));
            ASSERT_TRUE(g);
            EXPECT_EQ(g->itemEnabled(resto.section(u':', 1, 1).toInt()), resto.section(u':', 2, 2) == u"1");
            continue;
        }
        // Only the text check carries an equals sign after the name; for the other keywords the
        // whole rest is the control's name.
        const QString nome = acao == u"texto" ? resto.section(u'=', 0, 0) : resto;
        QWidget* w = e.ctl<QWidget>(nome);
        ASSERT_TRUE(w) << nome.toStdString();
        if (acao == u"aba") {
            // A Qt tab widget keeps its pages in an inner stacked widget, so the page control is
            // the sheet's grandparent. The guard covers a control without a parent, which then
            // fails the ASSERT instead of crashing.
            auto* pc = dynamic_cast<plat::ui::PageControl*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
            ASSERT_TRUE(pc);
            // Looks at each sheet of the control, so a sub-tab left over from another modality
            // fails the case even when the right one is shown too.
            for (plat::ui::TabSheet* s : pc->sheets()) EXPECT_EQ(pc->tabVisible(s), s == w) << s->objectName().toStdString();
            EXPECT_EQ(pc->activePage(), w);
        } else if (acao == u"mostra" || acao == u"esconde") {
            // isHidden reports the control's own flag. isVisible would also be false for a shown
            // panel that merely lies on a page not in front, so it could not tell the two apart.
            EXPECT_EQ(w->isHidden(), acao == u"esconde");
        } else if (acao == u"habilita" || acao == u"desabilita") {
            // In Qt a control is also disabled when one of its parents is, so habilita needs the
            // surrounding panels to be enabled as well.
            EXPECT_EQ(w->isEnabled(), acao == u"habilita");
        } else if (acao == u"leitura") {
            auto* ed = qobject_cast<QLineEdit*>(w);
            ASSERT_TRUE(ed);
            EXPECT_TRUE(ed->isReadOnly());
        } else if (acao == u"texto") {
            const QString t = resto.section(u'=', 1);
            // A sheet has no caption of its own here; its text is read from the tab widget that
            // holds it, by the sheet's index. For a label the text is read directly.
            if (auto* aba = dynamic_cast<plat::ui::TabSheet*>(w)) {
                auto* pc = qobject_cast<QTabWidget*>(aba->parentWidget()->parentWidget());
                EXPECT_EQ(pc->tabText(pc->indexOf(aba)), t);
            } else if (auto* lb = qobject_cast<QLabel*>(w)) {
                EXPECT_EQ(lb->text(), t);
            }
        } else {
            // A mistyped keyword must fail, or the expectation would silently check nothing.
            ADD_FAILURE() << "unknown check";
        }
    }
}

// The set-up tables refer to controls by name, so a misspelled or renamed control is not noticed
// by the compiler. This test finds each name in the editor and reports every missing one in a
// single run, since EXPECT does not stop the loop.
TEST_F(ModalidadeTest, EveryNameOfTheSetUpTablesIsAControl)
{
    TF_Titulo_Pagar_Detalhe_Modalidade* e = nullptr;
    // Only the pointer is taken inside the callback. The lookups come after abre has returned, so
    // they rely on the editor object outliving the detail form's modal run.
    abre(1751, [&](TF_Titulo_Pagar_Detalhe&) { e = Editor(); });
    ASSERT_TRUE(e);
    for (const QString& n : NomesDaConfiguracao()) EXPECT_TRUE(e->ctl<QWidget>(n)) << n.toStdString();
}

TEST_F(ModalidadeTest, EachBankAndModalityShowsItsPagesPanelsAndOptions)
{
    // The stored layout of bank 237 is CNAB 500 for this test. The cases that need CNAB 240 get it
    // through the editor's own layout member, which novaInstrucao sets.
    host->execute("UPDATE KALVO_FIN.BANCO SET LEIAUTE_PAGFOR = 'CNAB 500' WHERE CODIGO_BANCO = 237");
    // The same code can lead to different pages. Modality 01 of bank 237 opens TabSheet_cc under
    // CNAB 500 but TabCreditoCCBradesco under CNAB 240, and code 16 opens a tax page of its own at
    // banks 237, 1 and 33. An empty modality stands for a row with no choice made yet.
    const Caso casos[] = {
        {237, "CNAB 500", "07", "mostra:PageControl2;aba:TabSheet_doc;texto:TabSheet_doc=TED CIP;leitura:DBEdit1;"
                                "mostra:AdrockDBDateTimeEdit4;campo:CAMPO_LIVRE=C"},
        {237, "CNAB 500", "01", "aba:TabSheet_cc;texto:TabSheet_cc=Crédito em Conta Corrente;mostra:rgTipoDocumentoCC;"
                                "esconde:AdrockDBDateTimeEdit3;campo:TIPO_DOCUMENTO=05"},
        {237, "CNAB 240", "01", "aba:TabCreditoCCBradesco;mostra:pnlDadosFavorecidoBradesco"},
        {237, "CNAB 240", "45", "aba:TabPix;habilita:DBM_chave_pix;desabilita:DBM_pix_qrcode"},
        {237, "CNAB 240", "25", "aba:TabIpvaBradeco;mostra:pnlFavorecidoBradesco;campo:RAZAO_SOCIAL_FAVORECIDO=;campo:CNPJ_CPF_FAVORECIDO="},
        {237, "CNAB 240", "16", "aba:TabTributoBradesco;mostra:pnlCodigoPagamentoBradesco;mostra:pnlNumReferenciaBradesco;"
                                "esconde:pnlIeTributoBradesco;texto:lblExercicioBradesco=Exercício (DDMMAAAA);"
                                "opcao:rgTipoServicoBradesco:3:1;opcao:rgTipoServicoBradesco:0:0"},
        {399, "CNAB 240", "34", "aba:TabSheet1;texto:TabSheet1=Arrecadação de Tributos Federeais;leitura:DBEdit7;leitura:DBEdit10;"
                                "mostra:DBEdit11;mostra:Label21"},
        {399, "CNAB 240", "31", "aba:TabSheet2;texto:TabSheet2=Liquidação de Títulos em Carteira em outros Bancos"},
        {1, "CNAB 240", "16", "aba:TabTributoBB;esconde:pnlFavorecidoBB;mostra:pnlDataExercicioBB;mostra:pnlValorOutrasEntidadesBB;"
                              "esconde:pnlIeTributoBB;texto:lblExercicioBB=Exercício (DDMMAAAA);campo:RAZAO_SOCIAL_FAVORECIDO=;"
                              "campo:CNPJ_CPF_FAVORECIDO=;campo:RAZAO_SOCIAL_SACADOR=Embalagens Cerrado Ind. e Com. Ltda"},
        {1, "CNAB 240", "11", "aba:TabDupBancariaBB;esconde:pnlFGTSBB;mostra:ckPagFGTSBB;campo:FINALIDADE_DOC=98"},
        {1, "CNAB 240", "11", "mostra:TabDupBancariaBB;mostra:pnlFGTSBB;esconde:pnlDataExercicioBB", 1},
        {1, "CNAB 240", "10", "aba:TabCreditoCCBB;desabilita:dbeCodBancoForn;desabilita:dbCcFornBB;opcao:rgTipoServicoBB:0:1"},
        {33, "CNAB 240", "03", "aba:TabCreditoCCSantander;mostra:pnlTipoContaSantander;mostra:pnlCamaraCompensacaoSantander;"
                               "mostra:pnlObservacao;habilita:dbeCodBancoFornSantander"},
        {33, "CNAB 240", "35", "esconde:pnlTipoContaSantander;esconde:pnlObservacao"},
        {33, "CNAB 240", "16", "aba:TabTributoSantander;texto:lblExercicioSantander=Exercício (\"DDMMAAAA\");"
                               "habilita:dbeReferenciaTributoSantander"},
        {341, "CNAB 240", "41", "aba:TabCreditoCCItau;mostra:pnlDadosFavorecidoItau;opcao:rgTipoServicoItau:0:1;opcao:rgTipoServicoItau:3:0"},
        {341, "CNAB 240", "47", "aba:tbPIX;desabilita:memoChave;habilita:memoQRCode"},
        {341, "CNAB 240", "30", "aba:TabDupBancariaItau;mostra:pnlPagadorItau;opcao:rgTipoServicoDupItau:2:0"},
        {356, "CNAB 240", "27", "aba:TabIpvaReal;esconde:pnlParcelaIpvaReal"},
        {409, "CNAB 240", "07", "aba:TabTributoUnb;mostra:pnlTipoDocumentoTribUnb;mostra:psqCodPagGPSUnb;esconde:pnlReceitaTributoUnb;"
                                "opcao:rgTipoServicoUnb:0:0;opcao:rgTipoServicoUnb:4:0"},
        {409, "CNAB 240", "", "opcao:rgTipoServicoUnb:4:1;opcao:rgTipoServicoUnb:0:0"},
        {745, "CNAB 240", "073", "aba:TabCreditoCCCtb;mostra:pnlFilialCCCtb"},
        {745, "CNAB 240", "081", "aba:TabDupBancariaCtb;esconde:pnlFilialCCCtb"},
    };
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        for (const Caso& c : casos) {
            // Names the bank, layout and modality in a failure message, which the shared line in
            // confere could not tell.
            SCOPED_TRACE(std::to_string(c.banco) + " " + c.leiaute + " " + c.modalidade);
            novaInstrucao(d, c.banco, c.modalidade, QString::fromLatin1(c.leiaute),
                          [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
                              // The main tab follows from the bank, and for bank 237 from the
                              // layout too. The last branch takes whatever is not named, which in
                              // this table is bank 745; a case for another bank needs a branch of
                              // its own here.
                              const char* aba = c.banco == 237 ? (u(c.leiaute) == u"CNAB 240" ? "TabBradescoCNAB240" : "TabBradesco")
                                                : c.banco == 1 ? "TabBrasil" : c.banco == 33 ? "TabSantander" : c.banco == 341 ? "TabItau"
                                                : c.banco == 356 ? "TabReal" : c.banco == 399 ? "TabHSBC" : c.banco == 409 ? "TabUnibanco"
                                                : "TabCitibank";
                              // Checks the outer level, that the bank's tab is the one visible
                              // main tab. The sub-tabs inside it are left to the expectations of
                              // the case.
                              for (plat::ui::TabSheet* s : e.PageControl1->sheets())
                                  EXPECT_EQ(e.PageControl1->tabVisible(s), s->objectName() == QLatin1String(aba))
                                      << s->objectName().toStdString();
                              confere(e, l, c);
                          },
                          [&](Query& l) { l.field("PAGAMENTO_FGTS").setAsInteger(c.fgts); });
        }
    });
}

TEST_F(ModalidadeTest, FixedSelectorsStoreTheCodeOfTheirEntry)
{
    struct Escolha { int banco; const char* seletor; const char* texto; const char* codigo; const char* aba; };
    // The texts must match the entries exactly, including the tab character at the end of "Tributo
    // - IPVA", because findText compares whole texts by default.
    const Escolha escolhas[] = {
        {237, "DBCBFormaLancamentoBradesco", "Tributo - IPVA\t", "25", "TabIpvaBradeco"},
        {341, "dbFormaLancamentoItau", "TED - OUTRO TITULAR", "41", "TabCreditoCCItau"},
        {409, "dbFormaLancamentoUnb", "Pagamento de Títulos de Outros Bancos", "31", "TabDupBancariaUnb"},
        {745, "dbFormaLancamentoCtb", "Cheque administrativo", "073", "TabCreditoCCCtb"},
        {1, "dbFormaLancamento", "Tributo - DARF Simples", "18", "TabTributoBB"},
    };
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        for (const Escolha& x : escolhas) {
            SCOPED_TRACE(x.seletor);
            // The row starts with an empty modality, so the code found afterwards can only come
            // from the selection.
            novaInstrucao(d, x.banco, "", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
                auto* c = e.ctl<plat::ui::DbComboBox>(x.seletor);
                ASSERT_TRUE(c);
                // A text that is not in the list gives index -1, which selects nothing, and the
                // check of the stored code then fails.
                c->setCurrentIndex(c->findText(u(x.texto)));
                EXPECT_EQ(l.field("MODALIDADE_PAGAMENTO").asString(), QString::fromLatin1(x.codigo));
                auto* aba = e.ctl<plat::ui::TabSheet>(x.aba);
                auto* pc = dynamic_cast<plat::ui::PageControl*>(aba->parentWidget()->parentWidget());
                EXPECT_TRUE(pc->tabVisible(aba));
                // Some choices fill more than the modality: DARF Simples at bank 1 brings the
                // revenue code 6106, and other banks' slips at bank 409 bring purpose 9.
                if (x.banco == 1) { EXPECT_EQ(l.field("CODIGO_RECEITA_TRIBUTO").asString(), QStringLiteral("6106")); }
                if (x.banco == 409) { EXPECT_EQ(l.field("FINALIDADE_DOC").asString(), QStringLiteral("9")); }
            });
        }
    });
}

TEST_F(ModalidadeTest, PayingBankWithoutRemittanceIsNotFound)
{
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 341, "41", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            EXPECT_TRUE(e.PageControl1->tabVisible(e.TabItau));
            // Setting the field from code moves no focus, so the exit handler that looks up the
            // bank is called by hand below.
            l.field("CODIGO_BANCO_MODALIDADE").setAsInteger(104);
            dialogs->expect(MsgType::Error, u("Banco não Localizado! Por favor, verifique!"));
            // The handler reports the unknown bank and then raises, which runHandler turns into
            // false. The tab, layout and bank name of bank 341 must be gone afterwards, so that
            // nothing of the former bank remains beside the new code.
            EXPECT_FALSE(plat::ui::runHandler([&] { e.DBEdit2Exit(); }));
            EXPECT_FALSE(e.PageControl1->tabVisible(e.TabItau));
            EXPECT_TRUE(e.leiaute_pagfor().isEmpty());
            EXPECT_TRUE(l.field("BANCO_MODALIDADE").isNull());
            // A bank that sends remittances brings its tab, name and layout.
            l.field("CODIGO_BANCO_MODALIDADE").setAsInteger(756);
            // The same row recovers from the failed look-up without being reopened: the tab, the
            // layout and the name all come back from the new bank.
            EXPECT_TRUE(plat::ui::runHandler([&] { e.DBEdit2Exit(); }));
            EXPECT_TRUE(e.PageControl1->tabVisible(e.TbSSicoob));
            EXPECT_EQ(e.leiaute_pagfor(), QStringLiteral("CNAB 240"));
            EXPECT_EQ(l.field("BANCO_MODALIDADE").asString(), QStringLiteral("BANCO COOPERATIVO SICOOB S.A."));
            // The supplier's bank comes in with its name.
            EXPECT_EQ(l.field("CODIGO_BANCO_FORNECEDOR").asInteger(), 237);
            EXPECT_EQ(l.field("BANCO_CREDITO").asString(), QStringLiteral("BANCO BRADESCO S.A."));
        });
    });
}

TEST_F(ModalidadeTest, SantanderAsksForItsAccountAndWarnsOfTheObservation)
{
    // Stored before the title is opened, so the editor finds an observation to show and to warn
    // about.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET OBSERVACAO_PAGFOR = 'PAGAR ATE AS 10H' WHERE SEQUENCIAL_TITULO_PAGAR = 1751");
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 33, "", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            auto* c = e.ctl<plat::ui::DbComboBox>("dbFormaLancamentoSantander");
            dialogs->expect(MsgType::Information, u("possua uma conta no Banco Santander"));
            // The first entry puts bank 33 in place of the supplier's bank 237 and sets the
            // clearing code to 000. The next choice must undo the change of bank, which is why the
            // supplier's own bank is checked again after it.
            c->setCurrentIndex(0);
            EXPECT_EQ(l.field("CODIGO_BANCO_FORNECEDOR").asInteger(), 33);
            EXPECT_EQ(l.field("CODIGO_COMPENSACAO").asString(), QStringLiteral("000"));
            EXPECT_FALSE(e.ctl<QWidget>("pnlObservacao")->isHidden());
            // Another kind brings the supplier's own bank back; savings may carry the observation.
            c->setCurrentIndex(2);
            EXPECT_EQ(l.field("MODALIDADE_PAGAMENTO").asString(), QStringLiteral("05"));
            EXPECT_EQ(l.field("CODIGO_BANCO_FORNECEDOR").asInteger(), 237);
            EXPECT_EQ(l.field("BANCO_CREDITO").asString(), QStringLiteral("BANCO BRADESCO S.A."));
            // A tax cannot: the warning, and the choice stays.
            dialogs->expect(MsgType::Warning, u("não permite o envio"));
            // The warning is information, not a refusal: the stored modality is 16 and the page
            // has already switched to the tax.
            c->setCurrentIndex(5);
            EXPECT_EQ(l.field("MODALIDADE_PAGAMENTO").asString(), QStringLiteral("16"));
            auto* pc = e.ctl<plat::ui::PageControl>("pgFormaLancSantander");
            // The tab's text is made of the group's title and the chosen entry, joined by a dash.
            EXPECT_EQ(pc->tabText(pc->indexOf(e.ctl<plat::ui::TabSheet>("TabTributoSantander"))),
                      u("Tributos e Impostos SEM código de barras - Tributo - DARF Normal"));
        });
    });
}

// The user's choice in a look-up combo.
void escolhe(QComboBox* c, const QString& texto)
{
    // A missing text stops the helper here, because index -1 would clear the selection and blur
    // the cause of the failure.
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setCurrentIndex(i);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by hand
    // for handlers that listen to the choice.
    c->activated(i);
}

TEST_F(ModalidadeTest, DatabaseBanksTakeTheirListsFromTheViewsAndClearByCode)
{
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Banrisul: from a slip code to a transfer the bar-code type goes.
        novaInstrucao(d, 41, "30", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            auto* c = e.ctl<plat::ui::DbLookupCombo>("cmbBanrisulModalidade");
            // The number of entries shows that the list has been filled from the database for this
            // bank; 6 are expected for bank 422 and 11 for bank 756.
            EXPECT_EQ(c->count(), 14);
            auto* pc = e.ctl<plat::ui::PageControl>("pgcBanrisulTipoDocumentos");
            EXPECT_EQ(pc->activePage(), e.ctl<plat::ui::TabSheet>("tabBanrisulTT"));
            EXPECT_EQ(l.field("FINALIDADE_DOC").asString(), QStringLiteral("3"));
            // Planted so that there is something to clear. The move from 30 to 41 must empty it,
            // and it is planted again below for the move from 41 to 03, which must keep it.
            l.field("ID_TIPO_CODBAR").setAsInteger(9);
            escolhe(c, u("TED - Outra Titularidade"));
            EXPECT_EQ(l.field("MODALIDADE_PAGAMENTO").asString(), QStringLiteral("41"));
            EXPECT_EQ(l.field("DESCRICAO_MODALIDADE").asString(), QStringLiteral("TED - Outra Titularidade"));
            EXPECT_TRUE(l.field("ID_TIPO_CODBAR").isNull());
            EXPECT_EQ(l.field("CODIGO_COMPENSACAO").asString(), QStringLiteral("018"));
            EXPECT_EQ(pc->activePage(), e.ctl<plat::ui::TabSheet>("tabBanrisulContaCorrente"));
            // "03" after "41" is a transfer after a transfer: the type stays.
            l.field("ID_TIPO_CODBAR").setAsInteger(9);
            escolhe(c, QStringLiteral("DOC/TED"));
            EXPECT_EQ(l.field("ID_TIPO_CODBAR").asInteger(), 9);
            // The clearing code follows the modality even when the bar-code type stays: 018 for
            // code 41, then 700 for code 03.
            EXPECT_EQ(l.field("CODIGO_COMPENSACAO").asString(), QStringLiteral("700"));
        });
        novaInstrucao(d, 422, "CHQ", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            EXPECT_EQ(e.ctl<plat::ui::DbLookupCombo>("cmbSafraModalidade")->count(), 6);
            // Bank 422 uses letters for its modalities. CHQ shares the current-account page, so
            // the page is renamed to the cheque and the clearing panel, of no use to it, is
            // hidden.
            confere(e, l, {422, "", "", "aba:tabSafraContaCorrente;texto:tabSafraContaCorrente=Cheque Administrativo;"
                                        "esconde:pnlSafraCamaraCompensacao;campo:TIPO_DOCUMENTO=OUT;campo:INDICATIVO_FORMA_PAGAMENTO=01"});
        });
        novaInstrucao(d, 637, "21", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            confere(e, l, {637, "", "", "aba:tabSofisaTributo;texto:LblExercicioSofisa=Exercício (MMAAAA);esconde:edtCodigoPagamentoSofisa;"
                                        "esconde:pnlSofisaFavorecido;campo:FINALIDADE_DOC=3"});
            // The length limit follows the format in the label: MMAAAA has six places.
            EXPECT_EQ(e.ctl<QLineEdit>("edtExercicioSofisa")->maxLength(), 6);
        });
        // "04" shows the credit page but is no member of Sofisa's transfer group.
        novaInstrucao(d, 637, "04", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            // The page and the extra values are decided separately. Code 04 gets the credit page,
            // but the transfer purpose stays empty, whereas code 03 of bank 756 below has 5
            // written.
            confere(e, l, {637, "", "", "aba:tabSofisaContaCorrente;campo:FINALIDADE_TED="});
        });
        novaInstrucao(d, 756, "03", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            EXPECT_EQ(e.ctl<plat::ui::DbLookupCombo>("DBLkC_ModalidadeSicoob")->count(), 11);
            confere(e, l, {756, "", "", "aba:TbSCreditoCCSicoob;desabilita:cxDBRadioGroup28;campo:CODIGO_COMPENSACAO=700;"
                                        "campo:FINALIDADE_TED=5;campo:COMP_TIPO_SERVICO=01"});
        });
    });
}

TEST_F(ModalidadeTest, BanrisulSavesPixOnlyForThePixModality)
{
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Taken before the first attempt, so that the final count covers the refused saves as well
        // as the accepted one.
        const int antes = int(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE").asInteger());
        // "4" is part of "45" but no PIX transfer.
        for (const char* codigo : {"01", "4"}) {
            novaInstrucao(d, 41, codigo, QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
                // Clearing code 009 together with a modality that is not PIX is what the save has
                // to refuse. With a plain text search "4" would be found inside "45" and wrongly
                // accepted.
                l.field("CODIGO_COMPENSACAO").setAsString(QStringLiteral("009"));
                dialogs->expect(MsgType::Information, u("Somente é permitido PIX"));
                EXPECT_FALSE(plat::ui::runHandler([&] { e.Grava(); }));
                // The refusal leaves the row in insert state, so the user can correct it and save
                // again.
                EXPECT_EQ(l.state(), DataSetState::Insert);
            });
        }
        // "45" with a bank-data key needs no key.
        novaInstrucao(d, 41, "45", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            // Key type 05 is saved with no key entered, which must not be refused for modality 45.
            l.field("TIPO_CHAVE").setAsString(QStringLiteral("05"));
            l.field("VALOR").setAsFloat(100);
            EXPECT_TRUE(plat::ui::runHandler([&] { e.Grava(); }));
            EXPECT_EQ(l.state(), DataSetState::Browse);
        });
        // One row more than at the start: the accepted save added one, and the two refused
        // attempts left nothing behind.
        EXPECT_EQ(int(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE").asInteger()), antes + 1);
    });
}

TEST_F(ModalidadeTest, SupplierAccountIsStoredInItsOwnTransaction)
{
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 237, "01", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            EXPECT_TRUE(e.B_AtualizaCadForn->isEnabled());
            // The account is changed in the instruction's row only; that row is never saved here,
            // since novaInstrucao cancels it on leaving. What reaches the supplier is written by
            // the button alone.
            l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(341);
            l.field("CODIGO_AGENCIA_FORNECEDOR").setAsString(QStringLiteral("1500"));
            l.field("CONTA_CORRENTE_FORNECEDOR").setAsString(QStringLiteral("99881"));
            l.field("DIGITO_CONTA_FORNECEDOR").setAsString(QStringLiteral("4"));
            // Two messages are expected in this order: the question, answered with Yes, and then
            // the result.
            dialogs->expect(MsgType::Information, u("Confirma a atualização"), Result::Yes);
            dialogs->expect(MsgType::Warning, QStringLiteral("Dados atualizados!"));
            e.B_AtualizaCadForn->click();
            // The button must have ended its transaction, or the supplier's change would hang on
            // what later happens to the instruction.
            EXPECT_FALSE(l.database()->inTransaction());
            // Read on a connection of its own: the change is committed.
            EXPECT_EQ(host->scalar("SELECT CODIGO_BANCO || '/' || CONTA_CORRENTE_FORNECEDOR FROM KALVO_MAT.FORNECEDOR"
                                   " WHERE CODIGO_FORNECEDOR = 2003").asText(),
                      "341/99881");
            // An account that is not a number changes nothing.
            l.field("CONTA_CORRENTE_FORNECEDOR").setAsString(QStringLiteral("-"));
            // The question still comes first; the failure appears after the Yes. The supplier then
            // keeps 99881 from the first update, so the failed attempt has not overwritten the
            // account.
            dialogs->expect(MsgType::Information, u("Confirma a atualização"), Result::Yes);
            dialogs->expect(MsgType::Warning, u("Não foi possível atualizar os dados no cad. do forncedor!"));
            e.B_AtualizaCadForn->click();
            EXPECT_EQ(host->scalar("SELECT CONTA_CORRENTE_FORNECEDOR FROM KALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 2003").asText(),
                      "99881");
        });
    });
}

} // namespace

namespace {

TEST_F(ModalidadeTest, ShowFillsANewRowFromTheSupplierAndClearsPixRows)
{
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 341, "41", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            // These values were not set by the test: novaInstrucao gives only the bank and the
            // modality. The account therefore has to come from the supplier when the new row is
            // shown.
            EXPECT_EQ(l.field("CODIGO_BANCO_FORNECEDOR").asInteger(), 237);
            EXPECT_EQ(l.field("CONTA_CORRENTE_FORNECEDOR").asString(), QStringLiteral("77310"));
            EXPECT_EQ(l.field("DIGITO_AGENCIA_FORNECEDOR").asString(), QStringLiteral("1"));
            EXPECT_EQ(l.field("RAZAO_SOCIAL_PAGADOR").isNull(), false);
            EXPECT_TRUE(e.B_AtualizaCadForn->isEnabled());
            // For a title paid to its own supplier the account fields stay open to editing and the
            // write-back button is available.
            EXPECT_FALSE(e.ctl<QLineEdit>("dbeCodBancoFornItau")->isReadOnly());
        });
    });
    // The stored PIX transfer of EMB-3302 shows without the account the rows' query lends it.
    abre(1752, [&](TF_Titulo_Pagar_Detalhe& d) {
        Query& l = *d.Q_Titulo_Modalidade;
        // Stops on the wanted instruction or at the end of the rows.
        for (l.first(); !l.eof() && l.field("ID_TITULO_PAGAR_MODALIDADE").asInteger() != 1752;) l.next();
        // Confirms that the row carries bank 237 before the editor opens. Without this the empty
        // fields seen later would prove nothing, as they might have been empty from the start.
        ASSERT_EQ(l.field("CODIGO_BANCO_FORNECEDOR").asInteger(), 237);
        TF_Titulo_Pagar_Detalhe_Modalidade* e = Editor();
        modal->then([&](plat::ui::Form&) {
            // Showing the row has put it into edit state, since the borrowed account is cleared in
            // the row itself. The stored PIX key must survive that clearing.
            EXPECT_EQ(l.state(), DataSetState::Edit);
            EXPECT_TRUE(l.field("CODIGO_BANCO_FORNECEDOR").isNull());
            EXPECT_TRUE(l.field("CONTA_CORRENTE_FORNECEDOR").isNull());
            EXPECT_EQ(l.field("CHAVE_PIX").asString(), QStringLiteral("04512778000130"));
            EXPECT_TRUE(e->PageControl1->tabVisible(e->TabItau));
            auto* pc = e->ctl<plat::ui::PageControl>("pgFormaLancItau");
            EXPECT_EQ(pc->activePage(), e->ctl<plat::ui::TabSheet>("tbPIX"));
            // The clearing is cancelled with the row, so the test leaves the stored instruction as
            // it was.
            sai(*e, l);
        });
        e->AlteraRegistro(l);
    });
}

TEST_F(ModalidadeTest, TitleOfAnotherPayeeLocksTheAccountOnlyForItself)
{
    // The title gets a payee other than its supplier, with an account of that payee. It is set
    // before abre so that the title is read with it.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET CODIGO_FAVORECIDO = 2001, ID_CONTA_CORRENTE_ENTIDADE = 1752"
                  " WHERE SEQUENCIAL_TITULO_PAGAR = 1751");
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 341, "41", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            // The account belongs to somebody other than the supplier, so writing it back to the
            // supplier's record is barred, and the account's search button, bank field and person
            // type are locked too.
            EXPECT_FALSE(e.B_AtualizaCadForn->isEnabled());
            EXPECT_FALSE(e.ctl<QWidget>("psqBancoItau1")->isEnabled());
            EXPECT_TRUE(e.ctl<QLineEdit>("dbeCodBancoFornItau")->isReadOnly());
            EXPECT_TRUE(e.ctl<plat::ui::DbRadioGroup>("rgTipoPessoaItau")->readOnly);
            // The payee and its account are the title's payee's; the drawer stays the supplier.
            EXPECT_EQ(l.field("CODIGO_BANCO_FORNECEDOR").asInteger(), 1);
            EXPECT_EQ(l.field("CONTA_CORRENTE_FORNECEDOR").asString(), QStringLiteral("55120"));
            EXPECT_EQ(l.field("RAZAO_SOCIAL_FAVORECIDO").asString(), u("Fazenda Santa Luzia - José Aparecido Moraes"));
            EXPECT_EQ(l.field("RAZAO_SOCIAL_SACADOR").asString(), QStringLiteral("Embalagens Cerrado Ind. e Com. Ltda"));
        });
    });
    // The second half opens the same title without another payee. Locks set for the first one must
    // be lifted again, not carried over to the next title shown.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET CODIGO_FAVORECIDO = NULL, ID_CONTA_CORRENTE_ENTIDADE = NULL"
                  " WHERE SEQUENCIAL_TITULO_PAGAR = 1751");
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 341, "41", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query&) {
            EXPECT_TRUE(e.B_AtualizaCadForn->isEnabled());
            EXPECT_TRUE(e.ctl<QWidget>("psqBancoItau1")->isEnabled());
            EXPECT_FALSE(e.ctl<QLineEdit>("dbeCodBancoFornItau")->isReadOnly());
        });
    });
}

TEST_F(ModalidadeTest, FieldRulesOfTheTabs)
{
    host->execute("UPDATE KALVO_FIN.BANCO SET LEIAUTE_PAGFOR = 'CNAB 500' WHERE CODIGO_BANCO = 237");
    // Runs a control's exit handler directly, without moving the focus. Inside this test the name
    // hides the fixture's sai, which novaInstrucao still uses to leave the editor.
    auto sai = [](TF_Titulo_Pagar_Detalhe_Modalidade& e, const char* nome) {
        QWidget* w = e.ctl<QWidget>(nome);
        plat::ui::events(w).onExit(w);
    };
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 237, "03", QStringLiteral("CNAB 500"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            // J is set to show that leaving DBEdit32 replaces it with F even when the field
            // already has a value.
            l.field("TIPO_PESSOA_FAVORECIDO").setAsString(QStringLiteral("J"));
            sai(e, "DBEdit32");
            EXPECT_EQ(l.field("TIPO_PESSOA_FAVORECIDO").asString(), QStringLiteral("F"));
            // Leaving the date field fills CAMPO_LIVRE with C only when it is empty. D is tried
            // first and must stay; after the clear, C must appear.
            l.field("CAMPO_LIVRE").setAsString(QStringLiteral("D"));
            sai(e, "AdrockDBDateTimeEdit4");
            EXPECT_EQ(l.field("CAMPO_LIVRE").asString(), QStringLiteral("D"));
            l.field("CAMPO_LIVRE").clear();
            sai(e, "AdrockDBDateTimeEdit4");
            EXPECT_EQ(l.field("CAMPO_LIVRE").asString(), QStringLiteral("C"));
            // The ownership choice shows the purposes of its holder.
            l.field("CAMPO_LIVRE").setAsString(QStringLiteral("D"));
            // Called directly, as the value was set in the row and not by a click. With D the
            // group AdrockRadioGroup4 takes the place of AdrockRadioGroup3.
            e.AdrockRadioGroup2Click();
            EXPECT_TRUE(e.ctl<QWidget>("AdrockRadioGroup3")->isHidden());
            EXPECT_FALSE(e.ctl<QWidget>("AdrockRadioGroup4")->isHidden());
        });
        novaInstrucao(d, 399, "01", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            // Emptied first, so that the 20 found afterwards is the default written when the field
            // is left.
            l.field("FINALIDADE_DOC").clear();
            sai(e, "DBEdit5");
            EXPECT_EQ(l.field("FINALIDADE_DOC").asString(), QStringLiteral("20"));
            // An INSS code brings its description and parameter; an unknown one clears both.
            l.field("CODIGO_PARAMETRO_PAG_INSS").setAsInteger(2208);
            sai(e, "DBEdit11");
            EXPECT_EQ(l.field("ID_PARAMETRO_PAGAMENTO_INSS").asInteger(), 1752);
            EXPECT_EQ(l.field("DESCRICAO_PARAMETRO_PAG_INSS").asString(), QStringLiteral("Empresas em Geral - CEI"));
            l.field("CODIGO_PARAMETRO_PAG_INSS").setAsInteger(9999);
            sai(e, "DBEdit11");
            EXPECT_TRUE(l.field("ID_PARAMETRO_PAGAMENTO_INSS").isNull());
            EXPECT_TRUE(l.field("DESCRICAO_PARAMETRO_PAG_INSS").isNull());
        });
    });
}

} // namespace

namespace {

TEST_F(ModalidadeTest, HsbcAndPagForSelectorsSwitchTheirOwnPages)
{
    host->execute("UPDATE KALVO_FIN.BANCO SET LEIAUTE_PAGFOR = 'CNAB 500' WHERE CODIGO_BANCO = 237");
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 399, "01", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            auto* c = e.ctl<plat::ui::DbComboBox>("DBComboBox2");
            // Set to the paying bank itself, so the emptying done by the first choice can be seen.
            // The second choice, modality 34, writes 399 back.
            l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(399);
            c->setCurrentIndex(7);
            confere(e, l, {399, "", "", "aba:TabSheet2;campo:MODALIDADE_PAGAMENTO=31;campo:CODIGO_BANCO_FORNECEDOR=;"
                                        "campo:TIPO_CONTA=1;campo:FINALIDADE_DOC=1"});
            // The INSS code is planted before the switch to modality 34, which must keep it and
            // show its field.
            l.field("CODIGO_PARAMETRO_PAG_INSS").setAsInteger(2100);
            c->setCurrentIndex(5);
            confere(e, l, {399, "", "", "aba:TabSheet1;campo:MODALIDADE_PAGAMENTO=34;campo:FINALIDADE_DOC=95;"
                                        "campo:CODIGO_BANCO_FORNECEDOR=399;campo:CODIGO_PARAMETRO_PAG_INSS=2100;mostra:DBEdit11;leitura:DBEdit9"});
            // The blank entry writes nothing.
            c->setCurrentIndex(8);
            EXPECT_EQ(l.field("MODALIDADE_PAGAMENTO").asString(), QStringLiteral("34"));
        });
        novaInstrucao(d, 237, "01", QStringLiteral("CNAB 500"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            auto* c = e.ctl<plat::ui::DbComboBox>("DBComboBox1");
            // The same entry is chosen for two supplier banks. When the supplier's bank is the
            // paying bank 237 the panel is hidden, and for bank 1 it is shown.
            for (const auto& [banco, painel] : {std::pair{237, "esconde"}, std::pair{1, "mostra"}}) {
                l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(banco);
                // Choosing the index that is already current emits no change in Qt. Going through
                // -1 makes the second round a real choice, so the panel is decided again for bank
                // 1.
                c->setCurrentIndex(-1);
                c->setCurrentIndex(7);
                // The joined text is a temporary that lives until the end of this statement, so
                // the pointer in Caso stays valid for the whole of confere.
                confere(e, l, {237, "", "", (QByteArray("aba:TabDDA;campo:MODALIDADE_PAGAMENTO=30;") + painel + ":Panel14").constData()});
            }
        });
    });
}

} // namespace

namespace {

TEST_F(ModalidadeTest, ItauKeepsThePaymentCodeOnlyForDarfAndRealTaxesCarryNoPayee)
{
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        novaInstrucao(d, 341, "01", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            auto* c = e.ctl<plat::ui::DbComboBox>("dbFormaLancamentoItau");
            // The planted code must survive the choice of DARF NORMAL, which shows the
            // payment-code panel, and be cleared by DARF SIMPLES, which hides that panel and shows
            // the revenue one. A value left behind there would be stored without the user seeing
            // it.
            l.field("CODIGO_PARAMETRO_PAG_INSS").setAsInteger(2100);
            c->setCurrentIndex(c->findText(QStringLiteral("DARF NORMAL")));
            EXPECT_EQ(l.field("CODIGO_PARAMETRO_PAG_INSS").asInteger(), 2100);
            confere(e, l, {341, "", "", "aba:TabTributoItau;mostra:pnlCodigoPagamento"});
            c->setCurrentIndex(c->findText(QStringLiteral("DARF SIMPLES")));
            EXPECT_TRUE(l.field("CODIGO_PARAMETRO_PAG_INSS").isNull());
            confere(e, l, {341, "", "", "esconde:pnlCodigoPagamento;mostra:pnlReceitaTributoItau"});
            // PIX transfer: the supplier's key, no account.
            c->setCurrentIndex(c->findText(u("PIX TRANSFERÊNCIA")));
            // The key and its type come from the supplier without being typed, and the bank field
            // is emptied because this kind of transfer goes by the key.
            confere(e, l, {341, "", "", "aba:tbPIX;campo:CHAVE_PIX=financeiro@embalagenscerrado.com.br;campo:TIPO_CHAVE=02;"
                                        "campo:CODIGO_BANCO_FORNECEDOR=;campo:FINALIDADE_DOC=20"});
        });
        novaInstrucao(d, 356, "01", QStringLiteral("CNAB 240"), [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, Query& l) {
            auto* c = e.ctl<plat::ui::DbComboBox>("dbFormaLancamentoReal");
            // The row begins as modality 01, so the change to 26 also has to take the payee's name
            // and person type out of it.
            c->setCurrentIndex(c->findText(QStringLiteral("Tributo - Licenciamento SP")));
            confere(e, l, {356, "", "", "aba:TabIpvaReal;campo:MODALIDADE_PAGAMENTO=26;campo:FINALIDADE_DOC=22;"
                                        "campo:RAZAO_SOCIAL_FAVORECIDO=;campo:TIPO_PESSOA_FAVORECIDO="});
        });
    });
}

} // namespace
