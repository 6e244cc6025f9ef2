// Freight letters of the CT-e tab on the demo database: which CT-e print, the print log, the
// reprint question with its draft box and the "Sem Valor" watermarks, and the notices by CIOT.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <QRegularExpression>
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Field.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/fiscal_documents/AbaCTeFixture.h"

namespace {

using plat::ui::MsgType;
using U_eDoc::TF_eDoc;

QString texto(const char* s) { return QString::fromUtf8(s); }

class CartaFrete : public edoctest::AbaCTeTest {
protected:
    CartaFrete() : AbaCTeTest({4101, 4102, 4103, 4104, 4105})
    {
        anterior_ = TF_eDoc::setImpressoraNota([this](const plat::report::Document& d, const QString&) { impressos.push_back(d); });
    }
    ~CartaFrete() override { TF_eDoc::setImpressoraNota(anterior_); }

    long long impressoes(int carta)
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = :c", {carta}).asInteger();
    }
    // All texts of the printed documents, page by page.
    QStringList textos() const
    {
        QStringList out;
        for (const plat::report::Document& d : impressos)
            for (int p = 0; p < int(d.pages.size()); ++p) out << d.texts(p);
        return out;
    }
    void segundaVia() { host->execute("INSERT INTO KALVO_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) SELECT USER FROM DUAL"); }
    // Answers the reprint question: the box as given, then Yes or No; the question text kept.
    void responder(bool sim, bool rascunho, QString* pergunta = nullptr)
    {
        modal->then([=](plat::ui::Form& f) {
            EXPECT_EQ(f.caption(), texto("Reimpressão de Carta frete"));
            auto* caixa = f.findChild<plat::ui::CheckBox*>(QStringLiteral("chkModoRascunho"));
            ASSERT_NE(caixa, nullptr);
            EXPECT_TRUE(caixa->isChecked()) << "the draft box starts ticked";
            EXPECT_EQ(caixa->text(), texto("Modo Rascunho."));
            if (pergunta) *pergunta = f.findChild<plat::ui::Label*>(QStringLiteral("lblMensagem"))->text();
            if (!rascunho) caixa->click();
            f.findChild<plat::ui::Button*>(sim ? QStringLiteral("btnSim") : QStringLiteral("btnNao"))->click();
        }, QStringLiteral("F_ReimpressaoCartaFrete"));
    }

    std::vector<plat::report::Document> impressos;

private:
    TF_eDoc::TImpressoraNota anterior_;
};

TEST_F(CartaFrete, TypingNormalFormIsSkippedContingencyAndAuthorizedPrintOwnFleetNever)
{
    naAba([&](TF_eDoc& t) {
        marcar(t, {4101, 4102, 4103, 4105});
        dialogs->expect(MsgType::Warning, texto("O CT-e 9102 Não esta com situação Autorizada! Por favor Verifique."));
        t.imprimeCartaFrete(true);
    });
    ASSERT_EQ(impressos.size(), 1u) << "the new letters print together, without the question";
    ASSERT_EQ(impressos[0].pages.size(), 2u);
    const QStringList p1 = impressos[0].texts(0), p2 = impressos[0].texts(1);
    EXPECT_TRUE(p1.contains(QStringLiteral("0000000019101")));
    EXPECT_TRUE(p2.contains(QStringLiteral("0000000019103"))) << "an FS-DA CT-e in typing prints its letter";
    EXPECT_EQ(textos().filter(QStringLiteral("0000000019105")).size(), 0) << "a letter of the company's own fleet never prints";
    EXPECT_EQ(textos().filter(texto("Sem Valor")).size(), 0);
    // The notices follow the letter's CIOT; the balance deducts what the letter lists.
    EXPECT_TRUE(p1.contains(texto("CONTRATO DE TRANSPORTES")));
    EXPECT_TRUE(p1.join(u'\n').contains(texto("REGISTRO NO CIOT: 123456789012")));
    EXPECT_EQ(p1.filter(QRegularExpression(QStringLiteral("^1[.,]?447[,.]50$"))).size(), 3) << p1.join(u'|').toStdString();
    EXPECT_TRUE(p2.contains(texto("CARTA FRETE")));
    EXPECT_TRUE(p2.join(u'\n').contains(texto("NÃO VALE PARA RECEBIMENTO DE FRETE")));
    EXPECT_EQ(impressoes(4401), 1);
    EXPECT_EQ(impressoes(4403), 1);
    EXPECT_EQ(impressoes(4402), 0);
    EXPECT_EQ(impressoes(4405), 0);
}

TEST_F(CartaFrete, PrintedLettersGoThroughTheReprintPath)
{
    struct Caso {
        const char* nome;
        bool segundaVia, pergunta, sim, rascunho;
        size_t impressos;
        bool marcas;
        long long linhas;   // print rows of the letter afterwards (one before)
    };
    const Caso casos[] = {
        {"no second-copy row: watermarks, no question, no log", false, false, false, false, 1, true, 1},
        {"draft box ticked: watermarks, no log", true, true, true, true, 1, true, 1},
        {"draft box cleared: a real copy, logged", true, true, true, false, 1, false, 2},
        {"No: nothing", true, true, false, true, 0, false, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute("DELETE FROM KALVO_FIS.PARAMETROS_USUARIO_2VIA");
        host->execute("DELETE FROM KALVO_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = 4404 AND USUARIO <> 'EXPEDICAO'");
        if (c.segundaVia) segundaVia();
        impressos.clear();
        QString pergunta;
        naAba([&](TF_eDoc& t) {
            marcar(t, {4104});
            if (c.pergunta) responder(c.sim, c.rascunho, &pergunta);
            t.imprimeCartaFrete(true);
        });
        if (c.pergunta) {
            EXPECT_EQ(pergunta, texto("Carta Frete  Nº [19104] já impressa.\rDeseja reimprimir?"));
        }
        ASSERT_EQ(impressos.size(), c.impressos);
        if (c.impressos) {
            EXPECT_TRUE(textos().contains(QStringLiteral("0000000019104")));
            EXPECT_EQ(textos().filter(texto("Sem Valor")).size(), c.marcas ? 3 : 0);
        }
        EXPECT_EQ(impressoes(4404), c.linhas);
    }
}

TEST_F(CartaFrete, TwoNewLettersPrintOnceThenAskWithBothNumbers)
{
    segundaVia();
    naAba([&](TF_eDoc& t) {
        marcar(t, {4101, 4103});
        t.imprimeCartaFrete(true);
        QString pergunta;
        responder(true, true, &pergunta);
        t.imprimeCartaFrete(true);
        EXPECT_EQ(pergunta, texto("Carta Frete  Nº [19101, 19103] já impressa.\rDeseja reimprimir?"));
    });
    ASSERT_EQ(impressos.size(), 2u);
    EXPECT_EQ(impressoes(4401), 1) << "the draft reprint writes no row";
    EXPECT_EQ(impressoes(4403), 1);
}

} // namespace
