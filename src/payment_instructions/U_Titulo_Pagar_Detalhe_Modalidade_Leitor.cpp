// The serial bar-code reader of the payment-instruction editor (U_LeitorCodBar): made with the
// editor's first show, reopened with the stored settings at every show, its codes put into the
// edits of the row's bank.
#include <QObject>
#include "payment_instructions/U_LeitorCodBar.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "platform/db/Query.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

void TF_Titulo_Pagar_Detalhe_Modalidade::AbreLeitorCodBar()
{
    auto* leitor = dynamic_cast<U_LeitorCodBar::TLeitorCodBar*>(
        findChild<QObject*>(QStringLiteral("LeitorCodBar"), Qt::FindDirectChildrenOnly));
    if (!leitor) {
        leitor = new U_LeitorCodBar::TLeitorCodBar(*this);
        leitor->instrucao = [this]() -> plat::db::DataSet* { return linha(); };
        leitor->leiautePagfor = [this] { return leiaute_pagfor_; };
    }
    leitor->AbreLeitorCodBar();
}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
