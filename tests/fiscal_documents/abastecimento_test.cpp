// The fuelling orders of the trips of the CT-e ticked on the CT-e tab: which orders print, what
// an order shows, the dividing line of each pair, and the warning when none is left.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "fiscal_documents/U_eDoc.h"
#include "frame/U_Preview.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/Form.h"
#include "tests/fiscal_documents/AbaCTeFixture.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// Gives one trip orders that differ in a trait each, runs previewAbastecimentoViagem on the open
// CT-e tab and reads what comes out. The constructor swaps the static note printer for one that
// collects documents in impressos, and the destructor puts the former one back. Called with true,
// the method is judged by impressos; called with false, by the modal preview or the warning. The
// handler for either must be queued before the call, because it answers while the call is still
// running.
class Abastecimento : public edoctest::AbaCTeTest {
protected:
    Abastecimento() : AbaCTeTest({4101, 4103, 4104})
    {
        // The lambda captures this while the hook is static, so the hook must not outlive the
        // fixture; the returned value is what the destructor restores.
        anterior_ = TF_eDoc::setImpressoraNota([this](const plat::report::Document& d, const QString&) { impressos.push_back(d); });
        // The demo trip 4301 (CT-e 4101 to 4105) and another trip of no ticked CT-e.
        host->execute("INSERT INTO KALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, DATA_VIAGEM) VALUES (7702, 1, TRUNC(SYSDATE))");
        // Inserted first but with the higher id 77011, so a report that took the first row stored
        // would show this driver instead of 77010.
        host->execute("INSERT INTO KALVO_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) VALUES (77011, 4104, 'Segundo Motorista', '111')");
        host->execute("INSERT INTO KALVO_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) VALUES (77010, 4101, 'Joaquim Ribeiro', '312.456.789-01')");
        // Order 502 is stored before 501 and with a lower row id, so sorting by anything but the
        // order's code would put it first.
        ordem(77021, 4301, 502, 0, "NULL", "NULL");
        ordem(77022, 4301, 501, 1, "NULL", "NULL");
        // Cancelled by the date alone, since ordem leaves the cancelling user NULL; the second
        // test cancels by the user alone.
        ordem(77023, 4301, 503, 0, "TRUNC(SYSDATE)", "NULL");
        ordem(77024, 4301, 504, 0, "NULL", "88100");
        ordem(77025, 7702, 505, 0, "NULL", "NULL");
    }
    ~Abastecimento() override { TF_eDoc::setImpressoraNota(anterior_); }

    void ordem(int id, int viagem, int codigo, int completar, const char* cancelamento, const char* notaEntrada)
    {
        // The cancellation date and the incoming invoice are spliced in as SQL text, so a caller
        // can pass NULL or an expression such as TRUNC(SYSDATE); the other values are bound.
        host->execute(std::string("INSERT INTO KALVO_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, "
                                  "CODIGO_ORDEM_ABASTECIMENTO, ID_ENTIDADE_FORNECEDOR, FORNECEDOR_CIDADE, FORNECEDOR_UF, PLACA, "
                                  "COMBUSTIVEL, QUANTIDADE, COMPLETAR_TANQUE, GESTOR, DATA_CANCELAMENTO, USUARIO_CANCELAMENTO, "
                                  "SEQUENCIAL_NOTA_ENTRADA) VALUES (:id, :v, :c, 4190, 'Dourados', 'MS', 'QAB1C23', 'DIESEL S10', "
                                  "150, :t, 'Gestor de Frota', ")
                          + cancelamento + ", NULL, " + notaEntrada + ")",
                      {id, viagem, codigo, completar});
    }

    std::vector<plat::report::Document> impressos;

private:
    TF_eDoc::TImpressoraNota anterior_;
};

TEST_F(Abastecimento, OpenOrdersOfTheTicketedTripsPrintInOrderWithTheTripsFirstDriver)
{
    naAba([&](TF_eDoc& t) {
        // Both CT-e belong to trip 4301, yet its orders must print once: the counts of 2 below are
        // one for 501 and one for 502.
        marcar(t, {4101, 4104});
        t.previewAbastecimentoViagem(true);
    });
    ASSERT_EQ(impressos.size(), 1u);
    ASSERT_EQ(impressos[0].pages.size(), 1u) << "two orders to a page";
    const QStringList p = impressos[0].texts(0);
    const QString tudo = p.join(u'|');
    EXPECT_FALSE(tudo.contains(QStringLiteral("503"))) << "cancelled";
    EXPECT_FALSE(tudo.contains(QStringLiteral("504"))) << "its incoming invoice exists";
    EXPECT_FALSE(tudo.contains(QStringLiteral("505"))) << "another trip";
    // On the list, indexOf matches a whole text item, while the checks on tudo above find the
    // digits anywhere on the page.
    const qsizetype primeira = p.indexOf(QStringLiteral("501")), segunda = p.indexOf(QStringLiteral("502"));
    ASSERT_GE(primeira, 0);
    ASSERT_GT(segunda, primeira) << "ordered by the order's code";
    EXPECT_TRUE(p.contains(texto("COMPLETAR O TANQUE")));
    EXPECT_TRUE(p.contains(texto("150 LITROS")));
    EXPECT_EQ(p.count(texto("Motorista: Joaquim Ribeiro")), 2) << tudo.toStdString();
    EXPECT_EQ(p.count(texto("CPF: 312.456.789-01")), 2);
    EXPECT_EQ(p.count(texto("CNPJ: 47.318.625/0001-60 Insc. Estadual: 28.391.457-2")), 2);
    EXPECT_EQ(p.count(texto("Dourados - MS")), 2);
    int linhas = 0;
    for (const plat::report::PageItem& i : impressos[0].pages[0].items)
        if (i.kind == plat::report::ItemKind::Line) ++linhas;
    EXPECT_EQ(linhas, 1) << "the dividing line under the first order of the pair only";
}

TEST_F(Abastecimento, NothingLeftToPrintIsToldAndAPreviewShowsTheOrders)
{
    struct Caso {
        const char* nome;
        const char* ajuste;
        bool ordens;
    };
    // The cases share one database and run in order, so the third first clears the category set by
    // the second; otherwise the manual CT-e, not the cancellation, could cause its warning.
    const Caso casos[] = {
        {"open orders, preview", nullptr, true},
        {"manual CT-e", "UPDATE KALVO_FIS.CTE SET ID_CATEGORIA_CTE = 77 WHERE ID_CTE = 4101", false},
        {"orders all cancelled",
         "UPDATE KALVO_FIS.CTE SET ID_CATEGORIA_CTE = NULL WHERE ID_CTE = 4101; "
         "UPDATE KALVO_FIS.CTE_VIAGEM_ABASTECIMENTO SET USUARIO_CANCELAMENTO = 'KALVO'",
         false},
    };
    host->execute("INSERT INTO KALVO_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL) VALUES (77, 'Manual', 1)");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.ajuste)
            for (const QString& sql : QString::fromUtf8(c.ajuste).split(QStringLiteral("; "))) host->execute(sql.toStdString());
        // Stays at -1 unless the preview opens, which tells no preview apart from an empty one.
        int paginas = -1;
        naAba([&](TF_eDoc& t) {
            marcar(t, {4101});
            if (c.ordens)
                modal->then([&](plat::ui::Form& f) {
                    paginas = dynamic_cast<U_Preview::TF_Preview&>(f).ppViewer1->pageCount();
                    f.close();
                }, QStringLiteral("F_Preview"));
            else
                dialogs->expect(MsgType::Warning, texto("Não foi Encontrado Dados para a Impressão!"));
            t.previewAbastecimentoViagem(false);
        });
        EXPECT_EQ(paginas, c.ordens ? 1 : -1);
        EXPECT_TRUE(impressos.empty());
    }
}

} // namespace
