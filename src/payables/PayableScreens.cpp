#include "payables/PayableScreens.h"

#include "frame/ScreenRegistry.h"
#include "payables/U_GerarParcelasContasPagar.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/U_Titulo_Pagar_Historico.h"
#include "platform/ui/Form.h"

namespace payables {

void registerScreens()
{
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar"),
                        [] { return plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar); });
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe"),
                        [] { return plat::ui::createForm(U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe); });
    // The installment dialog works on the detail's title: the detail's button creates it once
    // and the detail releases it; opened by name it comes up on whatever detail exists.
    ScreenRegistry::add(QStringLiteral("F_GerarParcelasContasPagar"), []() -> plat::ui::Form* {
        using namespace U_GerarParcelasContasPagar;
        if (F_GerarParcelasContasPagar) return F_GerarParcelasContasPagar;
        return plat::ui::createForm(F_GerarParcelasContasPagar);
    });

    // The occurrence and attachment dialogs edit the detail's rows: opened by name they come up
    // on whatever detail exists.
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia"), []() -> plat::ui::Form* {
        using namespace U_Titulo_Pagar_Detalhe_Ocorrencia;
        if (F_Titulo_Pagar_Detalhe_Ocorrencia) return F_Titulo_Pagar_Detalhe_Ocorrencia;
        plat::ui::createForm(F_Titulo_Pagar_Detalhe_Ocorrencia);
        if (auto* d = U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe) F_Titulo_Pagar_Detalhe_Ocorrencia->LigaDetalhe(*d);
        return F_Titulo_Pagar_Detalhe_Ocorrencia;
    });
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos"), []() -> plat::ui::Form* {
        using namespace U_Titulo_Pagar_Detalhe_Anexos;
        if (F_Titulo_Pagar_Detalhe_Anexos) return F_Titulo_Pagar_Detalhe_Anexos;
        plat::ui::createForm(F_Titulo_Pagar_Detalhe_Anexos);
        if (auto* d = U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe) F_Titulo_Pagar_Detalhe_Anexos->LigaDetalhe(*d);
        return F_Titulo_Pagar_Detalhe_Anexos;
    });
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Ocorrencia"), [] {
        return plat::ui::createForm(U_Titulo_Pagar_Ocorrencia::F_Titulo_Pagar_Ocorrencia);
    });
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada"), [] {
        return plat::ui::createForm(U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada);
    });
    // The cost row dialog belongs to a detail, which creates it: opened by name it is the
    // current detail's one (or a dialog bound to no rows when no detail exists).
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe_Custo"), []() -> plat::ui::Form* {
        using namespace U_Titulo_Pagar_Detalhe_Custo;
        if (F_Titulo_Pagar_Detalhe_Custo) return F_Titulo_Pagar_Detalhe_Custo;
        return plat::ui::createForm(F_Titulo_Pagar_Detalhe_Custo);
    });

    // The receipt's date dialog belongs to a list: opened by name it is the current list's one.
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_DataPagamento"), []() -> plat::ui::Form* {
        using namespace U_Titulo_Pagar_DataPagamento;
        if (F_Titulo_Pagar_DataPagamento) return F_Titulo_Pagar_DataPagamento;
        return plat::ui::createForm(F_Titulo_Pagar_DataPagamento);
    });
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Vencimentos_Notas_Entrada"), [] {
        return plat::ui::createForm(U_Titulo_Pagar_Historico::F_Titulo_Pagar_Vencimentos_Notas_Entrada);
    });

    // What the list does on its detail beyond the components it finds by name.
    using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
    U_Titulo_Pagar::AcoesDetalhe& acoes = U_Titulo_Pagar::Detalhe();
    acoes.defineAtivaOuDesativa = [](plat::ui::Form& f, bool ativa) {
        if (auto* d = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(&f)) d->AtivaOuDesativa = ativa;
    };
    acoes.adiantamentoFornecedorDetalhe = [](plat::ui::Form& f) {
        auto* d = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(&f);
        return d && d->AdiantamentoFornecedorDetalhe;
    };
    acoes.geraCustoTituloPagar = [](plat::ui::Form& f) {
        if (auto* d = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(&f)) d->GeraCustoTituloPagar();
    };
    acoes.desabilitaOrigemAvulso = [](plat::ui::Form& f) {
        if (auto* d = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(&f)) d->desabilita_origem_avulso();
    };
}

} // namespace payables
