#pragma once
// The position dialogs of the bank's cheque form: the line and column at which one element of
// the cheque is printed, on the bank list's row ("F_Banco.DS_Banco"); the due-date dialog adds
// the text printed before the date, the year dialog the digits of the year.
#include "frame/C_Form.h"

class QGridLayout;

namespace plat::db { class DataSource; class Query; }
namespace plat::ui { class DbEdit; class DbLookupCombo; }

namespace U_Detalhe_Banco_Cheque {

class TF_Detalhe_Banco_Cheque : public C_Form::TF_Single_Form {
public:
    plat::db::DataSource* DataSource;        // the list's DS_Banco
    plat::ui::DbEdit* AdrockDBSpinEdit1;     // line
    plat::ui::DbEdit* AdrockDBSpinEdit2;     // column

    virtual void FormShow();
    // Leaves the control being typed in, so that its value is stored, then exits.
    void B_SairClick();

protected:
    TF_Detalhe_Banco_Cheque(QWidget* owner, const QString& name, const QString& caption, const char* linha, const char* coluna);
    QGridLayout* grade;
};

class TF_Detalhe_Banco_Cheque_Valores : public TF_Detalhe_Banco_Cheque {
public:
    explicit TF_Detalhe_Banco_Cheque_Valores(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Detalhe_Banco_Cheque_Valores"));
};

class TF_Detalhe_Banco_Cheque_Extenso : public TF_Detalhe_Banco_Cheque {
public:
    explicit TF_Detalhe_Banco_Cheque_Extenso(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Detalhe_Banco_Cheque_Extenso"));
};

class TF_Detalhe_Banco_Cheque_Extenso2 : public TF_Detalhe_Banco_Cheque {
public:
    explicit TF_Detalhe_Banco_Cheque_Extenso2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Detalhe_Banco_Cheque_Extenso2"));
};

class TF_Detalhe_Banco_Cheque_Nominal : public TF_Detalhe_Banco_Cheque {
public:
    explicit TF_Detalhe_Banco_Cheque_Nominal(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Detalhe_Banco_Cheque_Nominal"));
};

class TF_Detalhe_Banco_Cheque_Data : public TF_Detalhe_Banco_Cheque {
public:
    explicit TF_Detalhe_Banco_Cheque_Data(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Detalhe_Banco_Cheque_Data"));
};

class TF_Detalhe_Banco_Cheque_Vencimento : public TF_Detalhe_Banco_Cheque {
public:
    explicit TF_Detalhe_Banco_Cheque_Vencimento(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Detalhe_Banco_Cheque_Vencimento"));
    plat::ui::DbEdit* DbDescricao;   // DESCRICAO_VENCIMENTO
    // The due-date dialog keeps the focus where the base puts it.
    void FormShow() override;
};

class TF_Detalhe_Banco_Cheque_Ano : public TF_Detalhe_Banco_Cheque {
public:
    explicit TF_Detalhe_Banco_Cheque_Ano(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Detalhe_Banco_Cheque_Ano"));
    plat::db::Query* Q_Caracteres;
    plat::db::DataSource* DS_Caracteres;
    plat::ui::DbLookupCombo* DBLookupComboBox1;   // ANO_QUANTIDADE_CASAS
    void FormShow() override;
};

} // namespace U_Detalhe_Banco_Cheque
