#pragma once
// The search dialog over a SELECT the caller passes as text: the SELECT is wrapped as a
// sub-select between the marker lines, and a WHERE line is built from the field, operator, case
// option and word the user chooses (the word always bound). Also the common core of the dialog
// with the initial ordering and the ROWID column (C_PesquisaGlobal5).
#include <QString>
#include <QStringList>
#include "frame/C_PesquisaGlobal.h"
#include "platform/core/Variant.h"
#include "platform/ui/Form.h"

class QHBoxLayout;
class QWidget;

namespace plat::ui { class ComboBox; }

namespace C_PesquisaGlobal2 {

enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// The search panel of the field/operator dialogs: the field list, the operator list and the
// word in a row, and below them the letter-case options (upper case checked).
struct PainelPesquisa {
    plat::ui::Panel* Panel1 = nullptr;
    plat::ui::ComboBox* ComboBox1 = nullptr;   // fields
    plat::ui::ComboBox* ComboBox2 = nullptr;   // operators
    plat::ui::Edit* Word_Search = nullptr;
    plat::ui::RadioButton* RadioMaiuscula = nullptr;
    plat::ui::RadioButton* RadioMinuscula = nullptr;
    plat::ui::RadioButton* RadioIdentico = nullptr;

    C_PesquisaGlobal::ModoCaixa modoCaixa() const;

protected:
    // Makes the panel, a child of `form`, with the dialog's operators.
    void montaPainelPesquisa(QWidget* form, const QStringList& operadores);
    QHBoxLayout* linhaOpcoes = nullptr;   // the options' row: a dialog adds its own controls at its end
};

// The field/operator search dialog: components and behaviour the two dialogs share.
class TF_PesquisaPorCampo : public C_PesquisaBase::TF_PesquisaBase, public PainelPesquisa {
public:
    ~TF_PesquisaPorCampo() override;

    plat::ui::PopupMenu* PopupMenu2;
    plat::ui::MenuItem* Localizar1;

    // The dialog's operators, in its own order (1-based positions of DefaultOperator).
    const QStringList& operadores() const { return operadores_; }
    void DBGrid1TitleClick(int column);

protected:
    TF_PesquisaPorCampo(QWidget* owner, const QString& name, QStringList operadores, const QString& captionPesquisar);

    // Builds the WHERE line from the user's choices and reopens the query.
    void pesquisa();
    // Open of both dialogs; orderField empty for none.
    plat::Variant abre(const QString& sql, int resultField, int defaultField, int defaultOperator,
                       pgStyle style, const QString& orderField, bool ignoraRowid);
    // The search of the dialog (the button, F3 and Enter in the word field run it).
    virtual void localiza() = 0;
    // Extra shows and hides of the dialog's own search button.
    virtual void mostraBotaoPesquisa(bool on) = 0;

private:
    QStringList operadores_;
};

class TF_PesquisaGlobal2 : public TF_PesquisaPorCampo {
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal2"));

    plat::ui::Button* B_Pesquisa;

    // Column ResultField (1-based) of the chosen row, or Null on Cancel.
    plat::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void B_PesquisaClick();
    void FormShow();

protected:
    void localiza() override { B_PesquisaClick(); }
    void mostraBotaoPesquisa(bool on) override;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace C_PesquisaGlobal2
