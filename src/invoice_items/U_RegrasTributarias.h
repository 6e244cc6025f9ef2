#pragma once
// The item-level tax rules shared by the invoice detail and the item editors: the situation codes
// (CST) of ICMS, IPI and PIS/COFINS checked against the fiscal tables, with the rate and value
// edits of the calling editor enabled, zeroed, released or locked by the code's taxation type;
// entry CFOPs and the PIS/COFINS credit type and base they allow; PIS/COFINS situations refused
// for natural persons; the ICMS relief split; the DIFAL calculation form, base and value.
//
// Free routines without state. Each one that reads the database runs its own query on the shared
// session "Data_Base" and frees it before returning, also when an exception passes; nothing is
// cached. A rule failure shows its message and gives false (never raises); a database error, or
// zeros written while the caller's dataset is not in edit or insert, leaves as an exception.
//
// Looks given to the edits: a released value edit is writable, light yellow (0xAEFFFF) with
// black text; a locked one is read-only, clBtnFace with grey text; an enabled rate edit is
// clWindow, a disabled one clMenu (its text colour is left alone). A release box passed as
// nullptr is skipped with every step that concerns it.
#include <QString>
#include "platform/core/DateTime.h"

namespace plat::ui {
class DbCheckBox;
class DbEdit;
class DbText;
} // namespace plat::ui

namespace U_RegrasTributarias {

using plat::ui::DbCheckBox;
using plat::ui::DbEdit;
using plat::ui::DbText;

// The value edit is released while the box is ticked and locked while it is not. True.
bool LiberaEdicaoCampo(DbEdit* valor, DbCheckBox* libera);
// The box is enabled only while both condition fields are greater than zero (otherwise it is
// disabled and unticked); the target edit is released when the box is ticked and both are
// greater than zero, else locked. True.
bool LiberaEdicaoICMS(DbEdit* condicao1, DbEdit* condicao2, DbEdit* valor, DbCheckBox* libera);

// ICMS situation. valida: the before-post checks (rate and value must be positive for a taxed
// code); otherwise only the enabling (the exits and release boxes of the editors). transferencia
// and regimeEspecial are the invoice category's flags (1 = set); categoria is the entry
// category's number as text (not a number: 0). False after a message; the edits and the box are
// set also after a failed check, but not for an unregistered code.
bool ValidaTributacaoICMS(const QString& codigo, bool valida, DbEdit* aliquota, double transferencia,
                          DbEdit* valor, DbCheckBox* libera, const QString& categoria,
                          double regimeEspecial);
// While one made active stands, the situation checks refuse without saying why: for a caller
// that checks the same code again right after and says it once.
class SemMensagens {
public:
    explicit SemMensagens(bool ativo = true);
    ~SemMensagens();
    SemMensagens(const SemMensagens&) = delete;
    SemMensagens& operator=(const SemMensagens&) = delete;

private:
    bool ativo_;
};

// IPI situation: after any refusal nothing is touched.
bool ValidaTributacaoIPI(const QString& codigo, bool valida, DbEdit* aliquota, DbEdit* valor,
                         DbCheckBox* libera);
// PIS/COFINS situation (one code for both taxes). After a refusal the boxes are still set, the
// edits not. A taxation type other than 1, 2 or 3 (not taxed at zero rate) leaves the edits as
// they are and gives false without a message.
bool ValidaTributacaoPisCofins(const QString& codigo, bool valida, DbEdit* aliquotaPis,
                               DbEdit* valorPis, DbEdit* aliquotaCofins, DbEdit* valorCofins,
                               DbCheckBox* liberaPis, DbCheckBox* liberaCofins);

// The CFOP exists and is an entry operation.
bool ValidaCFOPEntrada(double cfop);
// The credit type (base) is allowed for the CFOP; its description goes into the label's field
// (emptied when it is not allowed).
bool ValidaTipoCreditoPisCofins(DbText* descricao, double cfop, double tipoCredito);
bool ValidaBaseCreditoPisCofins(DbText* descricao, double cfop, double baseCredito);
// False (after a warning) only for a supplier that is a natural person and a PIS/COFINS situation
// that does not allow natural persons.
bool ValidaPisCofinsPessoaFisica(const QString& codigo, double fornecedor);

// ICMS due on the base reduced by the relief rate, and the relieved amount (the full ICMS less
// the due one), both rounded to the cent with halves to even.
void CalculaICMSDesonerado(double& icmsDevido, double& icmsDesonerado, double base,
                           double aliquotaIcms, double aliquotaDesoneracao);

// The DIFAL calculation form of an item: the best-fitting rule of the entry tax parameters
// (only while automatic entry taxation is on), else the material's fiscal-classification
// exception, else the supplier's form; "U" when none of them gives a row.
QString FormaCalculoDifal(const QString& situacaoIcms, const QString& ufOrigem,
                          const QString& ufDestino, double fornecedor, double material,
                          double categoria, double naturezaEstabelecimento,
                          double enquadramentoEstabelecimento, double classificacaoFiscal,
                          double cfop, plat::DateTime dataEntrada);
// |ICMS rate - origin-state rate|, computed by the database.
double DiferencialAliquota(double aliquotaIcms, double aliquotaEstadoOrigem);
// The DIFAL base and value computed by the database package; 0 when it gives nothing.
double CalculaBaseDifAliquota(const QString& formaCalculo, double valorMercadoria,
                              double diferencialAliquota, double aliquotaEstadoOrigem,
                              double aliquotaIcmsInterno, double liberaBase, double baseDigitada);
double CalculaValorDifAliquota(const QString& formaCalculo, double valorMercadoria,
                               double diferencialAliquota, double aliquotaEstadoOrigem,
                               double aliquotaIcmsInterno, double baseDifal);
// Both: the base first, then the value from the base the package returned (not the typed one).
// Both out values are 0 before the package is asked.
void CalculaDifAliquota(const QString& formaCalculo, double& valorDifal, double& baseDifal,
                        double valorMercadoria, double diferencialAliquota,
                        double aliquotaEstadoOrigem, double aliquotaIcmsInterno, double liberaBase,
                        double baseDigitada);

} // namespace U_RegrasTributarias
