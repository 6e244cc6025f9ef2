#pragma once
// The payment instructions of a payable title on the detail's "Modalidade Pagamento" tab: the
// rows with the account and PIX data that stand in for empty ones, the totals that keep the
// instructions within the title's value, the portfolio value recomputed (and stored) whenever
// the rows are read, the defaults of a new row, the checks of each paying bank before a row is
// stored, and the grid commands that hand a row to the payment-instruction editor.
#include <QObject>
#include <QString>
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Interface.h"
#include "platform/core/Currency.h"

namespace plat::db { class DataSet; class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class DbText; class Label; class MenuItem; class PopupMenu; }
namespace U_Titulo_Pagar_Detalhe { class TF_Titulo_Pagar_Detalhe; }

namespace U_Titulo_Pagar_Detalhe_Instrucoes {

// The payment-instruction editor, as the rows' checks see it.
using U_Titulo_Pagar_Detalhe_Modalidade::IEditorModalidade;
using U_Titulo_Pagar_Detalhe_Modalidade::NomeEditor;

// The value rounded to the cent, ties to the even cent.
plat::Currency ArredondaValor(plat::Currency valor);
// CPF and CNPJ check digits; "." "-" "/" and blanks are ignored, anything else fails, and so do a
// wrong length and a number of one repeated digit.
bool CPFValido(const QString& documento);
bool CNPJValido(const QString& documento);
// Two amounts agree when their texts with two decimals are equal.
bool MesmoValor(double a, double b);

// The instruction rows of the detail, built once with the detail on its tab.
class TInstrucoesTitulo : public QObject {
public:
    explicit TInstrucoesTitulo(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);

    plat::db::UpdateSql* Upd_Titulo_Modalidade;
    plat::db::Query* Q_Total_Modalidade;
    plat::db::DataSource* DS_Total_Modalidade;
    plat::ui::Label* lblValorCarteira;
    plat::ui::DbText* DBTextValorCarteira;
    plat::ui::PopupMenu* PopupMenu3;
    plat::ui::MenuItem* Adiciona3;
    plat::ui::MenuItem* Modifica3;
    plat::ui::MenuItem* Exclui3;

    // Shown by Add and Modify while the payment-instruction editor is not part of the library.
    static QString TextoEditorIndisponivel();

    // Grid commands.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void DBGrid3DblClick();

    // Dataset events of the rows.
    void Q_Titulo_ModalidadeAfterOpen();
    void Q_Titulo_ModalidadeAfterInsert();
    void Q_Titulo_ModalidadeBeforePost();

    // The payee's document check (aborts the post with its message).
    void ValidaCPFCNPJFavorecido();

    // The editor when it exists.
    IEditorModalidade* Editor() const;

private:
    void reabreTotais();
    void reabreLinhas();
    void reabreBaixa();
    void recusa(const QString& texto, bool aviso);
    void focaNoEditor(const char* controle);
    plat::Currency remanescente(plat::Currency liquidoMenosBaixado) const;
    void regrasPix(int modalidade, bool conjuntoA);
    void regrasBoleto240();
    void atualizaCarteira();

    U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d_;
};

} // namespace U_Titulo_Pagar_Detalhe_Instrucoes
