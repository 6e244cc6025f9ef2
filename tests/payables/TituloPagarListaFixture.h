#pragma once
// A payable title of the demo opened as the user opens it: the payable-title list on the title,
// its alter showing the detail for editing; whatever the test left in the instruction rows and
// the title is dropped before the detail is left.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include "tests/support/LibraryTestSupport.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace payablestest {

class TituloPelaListaTest : public librarytest::LibraryTest {
protected:
    TituloPelaListaTest() : LibraryTest(true)
    {
        sync();
        host->session().user = "FISCAL";
        erros.emplace([](const std::exception& e, QObject*) { ADD_FAILURE() << e.what(); });
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
    }
    ~TituloPelaListaTest() override
    {
        delete lista;
        processDeferredDeletes();
    }

    // Opens the title in the detail for editing through the list and runs acao on the shown
    // screen; the screen is then left without saving.
    void abre(int chave, const std::function<void(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe&)>& acao)
    {
        delete lista;
        lista = plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar);
        lista->AbrePorChave(chave);
        modal->then([&](plat::ui::Form& f) {
            auto& d = dynamic_cast<U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe&>(f);
            acao(d);
            if (d.Q_Titulo_Modalidade->state() != plat::db::DataSetState::Browse) d.Q_Titulo_Modalidade->cancel();
            d.Q_Titulo_Modalidade->cancelUpdates();
            if (d.MainTable) d.MainTable->cancel();
            if (d.isVisible()) d.B_Sair->click();
        });
        lista->B_AlteraClick();
    }

    std::optional<plat::ui::ScopedExceptionHandler> erros;
    U_Titulo_Pagar::TF_Titulo_Pagar* lista = nullptr;
};

} // namespace payablestest
