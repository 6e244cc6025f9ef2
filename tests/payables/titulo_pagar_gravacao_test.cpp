// Saving a payable title from its detail when the database refuses the save: the user stays in
// the detail with everything typed, and the next save stores it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QApplication>
#include <QStringList>
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/core/DateTime.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Handlers.h"
#include "tests/payables/TituloPagarListaFixture.h"

namespace {

using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;

// The company's database keeps the title numbers of a supplier apart.
class GravacaoRecusada : public payablestest::TituloPelaListaTest {
protected:
    GravacaoRecusada()
    {
        host->execute("CREATE UNIQUE INDEX KALVO_FIN.UK_TITULO_PAGAR_NUMERO ON KALVO_FIN.TITULO_PAGAR (CODIGO_FORNECEDOR, NUMERO_TITULO)");
        erros.emplace([this](const std::exception& e, QObject*) { relatados << QString::fromUtf8(e.what()); });
    }
    // Types over the edit's contents and leaves it, as the user does; when the control left sends
    // the focus elsewhere ("Valor" sends it to the fine), the user clicks the edit again.
    static void digita(QLineEdit* edit, const QString& texto)
    {
        plat::ui::focus(edit);
        if (QApplication::focusWidget() != edit) plat::ui::focus(edit);
        edit->selectAll();
        plat::ui::typeText(edit, texto);
        plat::ui::leave(edit);
    }
    QString guardado(const char* expressao)
    {
        return QString::fromStdString(
            host->scalar(std::string("SELECT ") + expressao + " FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1301").asText());
    }
    QStringList relatados;
};

TEST_F(GravacaoRecusada, AFailedSaveKeepsTheTypedDueDateAndTheNextSaveStoresIt)
{
    const QString novo = plat::DateTime(plat::DateTime::today().days() + 20).toString();
    const QString antes = guardado("TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY')");
    abre(1301, [&](TF_Titulo_Pagar_Detalhe& d) {
        digita(d.DBDateEdit3, novo);
        // The number of the supplier's other title: the database refuses the save.
        digita(d.DBEdit1, QStringLiteral("MAN-4101"));
        d.B_Grava->click();
        ASSERT_EQ(relatados.size(), 1);
        EXPECT_TRUE(relatados[0].contains(QStringLiteral("ORA-00001"))) << relatados[0].toStdString();
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(guardado("TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY')"), antes);
        EXPECT_EQ(d.MainTable->field("DATA_VENCIMENTO").asDateTime().toString(), novo);
        EXPECT_EQ(d.DBDateEdit3->text(), novo);
        EXPECT_EQ(d.DBEdit1->text(), QStringLiteral("MAN-4101"));
        // The number put right, the same save goes through.
        digita(d.DBEdit1, QStringLiteral("MAN-2231"));
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(relatados.size(), 1);
    EXPECT_EQ(guardado("TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY')"), novo);
    EXPECT_EQ(guardado("NUMERO_TITULO"), QStringLiteral("MAN-2231"));
}

} // namespace
