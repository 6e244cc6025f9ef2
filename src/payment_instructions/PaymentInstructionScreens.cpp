#include "payment_instructions/PaymentInstructionScreens.h"

#include "frame/ScreenRegistry.h"
#include "payment_instructions/U_Banco.h"
#include "payment_instructions/U_Banco_Detalhe.h"
#include "payment_instructions/U_Banco_Detalhe_Extrato_Bancario.h"
#include "payment_instructions/U_Config_Boleto.h"
#include "payment_instructions/U_Copia_Config_Boleto.h"
#include "payment_instructions/U_Detalhe_Banco_Cheque.h"
#include "payment_instructions/U_TipoCodBar.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "platform/ui/Form.h"

namespace payment_instructions {

void registerScreens()
{
    // The bank register: the list creates its editor, the editor its statement-history dialog;
    // opened by name they are the current ones. The cheque position dialogs edit the list's row.
    ScreenRegistry::add(QStringLiteral("F_Banco"), [] { return plat::ui::createForm(U_Banco::F_Banco); });
    ScreenRegistry::add(QStringLiteral("F_Banco_Detalhe"), []() -> plat::ui::Form* {
        using namespace U_Banco_Detalhe;
        if (F_Banco_Detalhe) return F_Banco_Detalhe;
        return plat::ui::createForm(F_Banco_Detalhe);
    });
    ScreenRegistry::add(QStringLiteral("F_Banco_Detalhe_Extrato_Bancario"), []() -> plat::ui::Form* {
        using namespace U_Banco_Detalhe_Extrato_Bancario;
        if (F_Banco_Detalhe_Extrato_Bancario) return F_Banco_Detalhe_Extrato_Bancario;
        return plat::ui::createForm(F_Banco_Detalhe_Extrato_Bancario);
    });
    {
        using namespace U_Detalhe_Banco_Cheque;
        ScreenRegistry::add(QStringLiteral("F_Detalhe_Banco_Cheque_Valores"), [] { return plat::ui::createForm<TF_Detalhe_Banco_Cheque_Valores>(); });
        ScreenRegistry::add(QStringLiteral("F_Detalhe_Banco_Cheque_Extenso"), [] { return plat::ui::createForm<TF_Detalhe_Banco_Cheque_Extenso>(); });
        ScreenRegistry::add(QStringLiteral("F_Detalhe_Banco_Cheque_Extenso2"), [] { return plat::ui::createForm<TF_Detalhe_Banco_Cheque_Extenso2>(); });
        ScreenRegistry::add(QStringLiteral("F_Detalhe_Banco_Cheque_Nominal"), [] { return plat::ui::createForm<TF_Detalhe_Banco_Cheque_Nominal>(); });
        ScreenRegistry::add(QStringLiteral("F_Detalhe_Banco_Cheque_Data"), [] { return plat::ui::createForm<TF_Detalhe_Banco_Cheque_Data>(); });
        ScreenRegistry::add(QStringLiteral("F_Detalhe_Banco_Cheque_Vencimento"), [] { return plat::ui::createForm<TF_Detalhe_Banco_Cheque_Vencimento>(); });
        ScreenRegistry::add(QStringLiteral("F_Detalhe_Banco_Cheque_Ano"), [] { return plat::ui::createForm<TF_Detalhe_Banco_Cheque_Ano>(); });
    }
    // Bar-code types and their layouts: the type editor belongs to the bank register's detail
    // (opened by name it is bound to whatever register exists) and creates the field editor.
    ScreenRegistry::add(QStringLiteral("F_TipoCodBar"), []() -> plat::ui::Form* {
        using namespace U_TipoCodBar;
        if (F_TipoCodBar) return F_TipoCodBar;
        return plat::ui::createForm(F_TipoCodBar);
    });
    ScreenRegistry::add(QStringLiteral("F_Config_Boleto"), []() -> plat::ui::Form* {
        if (!U_TipoCodBar::F_TipoCodBar) plat::ui::createForm(U_TipoCodBar::F_TipoCodBar);
        return U_Config_Boleto::F_Config_Boleto;
    });
    ScreenRegistry::add(QStringLiteral("F_Copia_Config_Boleto"), [] {
        return plat::ui::createForm(U_Copia_Config_Boleto::F_Copia_Config_Boleto);
    });
    // The payment-instruction editor belongs to the detail whose rows it edits: opened by name
    // it is the current detail's one.
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"),
                        []() -> plat::ui::Form* { return U_Titulo_Pagar_Detalhe_Modalidade::Editor(); });
}

} // namespace payment_instructions
