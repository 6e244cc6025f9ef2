#pragma once
// The invoice list as the detail's tests open it: every company, the last 200 days, queried.
#include <QDate>
#include "invoices/U_NotasEntrada.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace invoicestest {

inline U_NotasEntrada::TF_NotasEntrada* abreListaNotas()
{
    auto* lista = plat::ui::createForm(U_NotasEntrada::F_NotasEntrada);
    lista->show();
    lista->SelecionaEmpresa(0);
    lista->AdrockDateTimeEdit1->setDate(QDate::currentDate().addDays(-200));
    lista->AdrockDateTimeEdit2->setDate(QDate::currentDate());
    lista->b_executa->click();
    return lista;
}

} // namespace invoicestest
