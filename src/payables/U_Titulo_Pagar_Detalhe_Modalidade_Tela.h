#pragma once
// What the units of the payment-instruction editor share among themselves: the entries of the
// fixed modality selectors and the names the per-bank set-up tables use.
#include <vector>
#include <QString>
#include <QStringList>

namespace U_Titulo_Pagar_Detalhe_Modalidade {

// One entry of a fixed modality selector: its text and the code it stores ("" stores nothing).
struct EntradaSeletor {
    const char* texto;
    const char* codigo;
};
// The entries of a fixed selector, in the order of its list (empty for an unknown selector).
const std::vector<EntradaSeletor>& EntradasSeletor(const QString& seletor);
// The code of the selector's entry (empty when the index names none).
QString CodigoDaEntrada(const QString& seletor, int indice);

// Every control and page named by the per-bank set-up tables.
QStringList NomesDaConfiguracao();

} // namespace U_Titulo_Pagar_Detalhe_Modalidade

namespace U_Titulo_Pagar_Detalhe_Modalidade {

// The payee's bank of a row (parameters :titulo and :titulo_modalidade, as text): the stored
// row's, else the title's supplier's, else that of the supplier's first active account.
QStringList SqlBancoFornecedor();

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
