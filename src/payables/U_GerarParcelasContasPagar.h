#pragma once
// The installment dialog of the payable-title detail: the title open in the detail counts as the
// first installment and the dialog creates the further titles, each a database copy of it with
// its own key, number, due date and value, and a copy of its cost distribution adjusted to that
// value. Every title and its distribution are committed by their own blocks as the loop goes.
#include <QString>
#include "frame/C_Form.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

namespace plat::ui { class Edit; class Label; class NumericEdit; class Panel; class RadioGroup; class ToolButton; }

namespace U_GerarParcelasContasPagar {

// Due-date schemes of "Prazo".
enum Prazo { DataFixa = 0, DiaFixo = 1, ProjecaoDias = 2 };

// A title number split into its parts: prefix "-" installment "/" suffix.
struct NumeroDividido {
    QString prefixo;
    QString parcela;
    QString sufixo;   // empty when there is none
};
// Every "/" read as "-": the prefix before the first "-", the installment up to the second "-"
// (or to the end), the suffix after the second. A number without "-" is installment 1 of itself.
NumeroDividido DivideNumero(const QString& numero);
// The number of the i-th new installment (1 for the first created) after the source number.
QString NumeroParcela(const QString& numeroOrigem, int i);
// Due date of the i-th new title. "Dia Fixo" adds i months as the database's ADD_MONTHS does and,
// with a day typed (1 to 31), puts the due date on that day, or on the month's last day when the
// month is shorter.
plat::DateTime Vencimento(Prazo prazo, plat::DateTime primeiro, int i, int dias, int diaFixo);
// The value of the last installment: what the invoice's total leaves after the sum of its titles
// (restante), to the cent (half away from zero), when that is more than nothing; otherwise the
// installment value. Exact money: no binary fraction between the sums and the stored value.
plat::Currency ValorUltimaParcela(plat::Currency valorParcela, plat::Currency restante);

class TF_GerarParcelasContasPagar : public C_Form::TF_Single_Form {
public:
    explicit TF_GerarParcelasContasPagar(QWidget* owner = nullptr,
                                         const QString& name = QStringLiteral("F_GerarParcelasContasPagar"));
    ~TF_GerarParcelasContasPagar() override;

    QString v_numero_titulo;
    double v_new_sequencial = 0;   // key of the last title created; 0 after a stop

    plat::ui::ToolButton* B_OK;
    plat::ui::Label* Label1;
    plat::ui::Edit* Edit1;                 // number of titles to create
    plat::ui::Label* Label4;
    plat::ui::Label* Label7;               // installment value
    plat::ui::Label* Label5;
    plat::ui::Label* Label6;
    plat::ui::Label* Label8;
    plat::ui::Label* DBText1;
    plat::ui::RadioGroup* AdrockRadioGroup1;   // "Prazo"
    plat::ui::Label* Label2;
    plat::ui::Edit* cxDateEdit1;           // first due date (dd/mm/yyyy)
    plat::ui::Label* Label3;
    plat::ui::Edit* Edit2;                 // days between due dates
    plat::ui::Label* Label9;
    plat::ui::NumericEdit* edtDiaFixo;     // day of the month
    plat::ui::RadioGroup* cxRadioGroup1;   // "Origem"
    plat::ui::Panel* Panel2;
    plat::ui::Edit* EditEmpresaLocal;
    plat::ui::ToolButton* B_Local;
    plat::ui::Label* Label10;
    plat::ui::Edit* cxDateEdit2;           // issue date of forecast titles

    void FormShow();
    void B_OKClick();
    void Edit1Exit();
    void AdrockRadioGroup1Click();
    void cxRadioGroup1Click();
    void B_LocalClick();
    void EditEmpresaLocalExit();
    // Copies the source's distribution to the new title, adjusted to total.
    void CopiaRateioParcela(plat::Currency total, double newTitle, double sourceTitle);

private:
    void setNovoSequencial(double v);
};

extern TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar;

} // namespace U_GerarParcelasContasPagar
