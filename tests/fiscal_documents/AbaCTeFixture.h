#pragma once
// The Manager screen on its CT-e tab for the freight and insurance tests: the CT-e of the demo
// listed on the tab (IN-list key 15), the checks run while the screen shows, and the grid's ticks.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Field.h"
#include "tests/fiscal_documents/EDocFixture.h"

namespace edoctest {

class AbaCTeTest : public EDocTest {
protected:
    explicit AbaCTeTest(std::initializer_list<int> listados)
    {
        for (int id : listados) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {id});
    }
    // Runs the checks on the CT-e tab of a new screen, then closes it.
    void naAba(const std::function<void(U_eDoc::TF_eDoc&)>& checar)
    {
        auto* t = dynamic_cast<U_eDoc::TF_eDoc*>(cria(1));
        tela_ = t;
        bool mostrada = false;
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(*t);
            f.close();
        }, QStringLiteral("F_eDoc"));
        t->gerenciarCTe();
        EXPECT_TRUE(mostrada);
    }
    // Ticks exactly these CT-e of the grid.
    static void marcar(U_eDoc::TF_eDoc& t, std::initializer_list<int> ids)
    {
        const std::vector<int> alvo(ids);
        plat::db::DataSet& ds = *t.Q_Cte;
        for (ds.first(); !ds.eof(); ds.next()) {
            const int valor = std::find(alvo.begin(), alvo.end(), ds.field(QStringLiteral("ID_CTE")).asInteger()) != alvo.end() ? 1 : 0;
            if (ds.field(QStringLiteral("SEL")).asInteger() == valor) continue;
            ds.edit();
            ds.field(QStringLiteral("SEL")).setAsInteger(valor);
            ds.post();
        }
    }
    U_eDoc::TF_eDoc* tela_ = nullptr;
};

} // namespace edoctest
