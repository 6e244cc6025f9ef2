#pragma once
// Look-ups of the payment-instruction editor's tabs on the instruction row: the supplier's bank
// (its name, the bar-code type defaulted for a slip's bank, the four credit exits), the Citibank
// branch, the FGTS box and the INSS payment-code parameter with its search. The editor passes its
// row and tells which tab; the messages are shown here, the focus is the editor's.
#include <functional>
#include <QString>
#include <QStringList>
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; }

namespace U_Titulo_Pagar_Detalhe_Consultas {

// ---- Supplier bank ----

// NOME of the bank in KALVO_FIN.BANCO; empty when there is none (or the code is empty).
QString NomeBanco(const plat::Variant& codigo);

// The three-line bank search of the tabs ("Nome", "Código", word search) on F_PesquisaGlobal:
// the chosen code, or Null.
plat::Variant PesquisaBanco(bool maiusculas = false);

// Exit of a bank-slip sub-tab: returns the bank's name for the tab's label. When the edit shows a
// value and the supplier bank differs from novoCodBanco, the bank's default type (when it has
// one) goes into ID_TIPO_CODBAR and saidaTipo runs, novoCodBanco takes the bank, and saidaTipo
// runs once more; otherwise, with a type set, saidaTipo runs once.
QString SaidaBancoBoleto(plat::db::DataSet& linha, const QString& textoEdit, double& novoCodBanco,
                         const std::function<void()>& saidaTipo);

// The credit sub-tab exits. A: name (cleared without a bank); ABB: as A without the clearing,
// and bank 1 empties CODIGO_COMPENSACAO; B: a typed bank must exist, else the error and a silent
// abort; C: as A, then the not-found error when the name stays empty (returns false: the focus
// goes back to the edit); D: name, any failure ignored (naoZero: only for a bank set and not 0).
enum class SaidaCredito { A, ABB, B, C, D };
bool SaidaBancoCredito(plat::db::DataSet& linha, SaidaCredito variante, const QString& textoEdit,
                       bool naoZero = false);

// ---- Citibank branch ----

// The "Filial" of the branch in the editor's branch list (bound), or empty.
QString NomeFilialCitiBank(const QString& sqlFilial, const QString& codigoFilial);

// ---- FGTS ----

// A change of a "Pagamento de FGTS" box: false when the row is not being edited or inserted;
// a new row whose PAGAMENTO_FGTS is now 1 gets TIPO_CONTRIBUINTE 2. True: the tab is to be set
// up again.
bool MudancaPagamentoFGTS(plat::db::DataSet& linha);

// ---- INSS payment codes ----

// The search of KALVO_RH.PARAMETRO_PAGAMENTO_INSS: three lines, word search, result column 1.
QStringList SQL_PesquisaParametroInss();
// The search on F_PesquisaGlobal: the chosen code goes into CODIGO_PARAMETRO_PAG_INSS and true
// is returned (the caller then runs its exit); false when cancelled.
bool PesquisaParametroInss(plat::db::DataSet& linha);
// Exit of the payment-code edit: a code of 0 or none does nothing; a known code fills
// ID_PARAMETRO_PAGAMENTO_INSS and DESCRICAO_PARAMETRO_PAG_INSS; an unknown one shows
// "Atenção! \rCódigo de Pagamento não localizado!" (unless semMensagem, the HSBC tab) and clears
// both. Database errors are swallowed.
void SaidaCodigoPagamentoInss(plat::db::DataSet& linha, bool semMensagem = false);

// The GPS list search of the Unibanco tax page on F_PesquisaGlobal (column 1 the code, 3 the
// document type): the chosen column as text, or Null.
plat::Variant PesquisaListaGPS(const QString& sqlListaGPS, int coluna);

} // namespace U_Titulo_Pagar_Detalhe_Consultas
