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

// The slip bar-code edit of the Banrisul, Safra, Sofisa and SICOOB tabs, by the bank's suffix.
QString EditCodBarraTT(const QString& sufixo);

// The utility and tax collection page ("Contas e Tributos com Código de Barras") of a bank: its
// controls by name. The code edit is bound to CODIGO_BARRA_BOLETO, the blocks to
// LINHA_DIGITAVEL_BLOCO1 to 4, the due date to DATA_VENCIMENTO_BOLETO and the value to VALOR.
struct PaginaArrecadacao {
    int banco;
    const char* grupo;         // the layout radio
    const char* rotulo;        // the label before the code
    const char* codigo;
    const char* blocos[4];
    const char* vencimento;
    const char* pagamento;     // DATA_PAGAMENTO_BOLETO, shown only
    const char* valor;
    const char* limpaCodigo;   // the clear buttons of the code and of the four blocks
    const char* limpaLinha;
};
const std::vector<PaginaArrecadacao>& PaginasArrecadacao();

} // namespace U_Titulo_Pagar_Detalhe_Modalidade

namespace U_Titulo_Pagar_Detalhe_Modalidade {

// The payee's bank of a row (parameters :titulo and :titulo_modalidade, as text): the stored
// row's, else the title's supplier's, else that of the supplier's first active account.
QStringList SqlBancoFornecedor();

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
