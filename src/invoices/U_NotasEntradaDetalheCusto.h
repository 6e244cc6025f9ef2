#pragma once
// The cost-distribution row dialog of the invoice detail: one row of the invoice's financial
// distribution ("F_NotasEntradaDetalhe.DS_DistribuicaoCusto") with its commitment (with the
// unified chart of accounts, the ledger account), cost object, account and value, the
// distribution's totals ("F_NotasEntradaDetalhe.DS_Total_Custo"), the exit checks and searches.
#include <QString>
#include <QStringList>
#include "frame/C_DetailGrid2.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class DataSource; class Query; }
namespace plat::ui { class DbEdit; class DbText; class Label; class Panel; class ToolButton; }

namespace U_NotasEntradaDetalheCusto {

// The ledger account whose code is the commitment code (:CODIGO_EMPENHO), of the company
// (:CODIGO_EMPRESA) or of a company it is a branch of, with its cost-centre flag, the number of
// cost objects linked to it and the single one (with its description) when there is one.
QStringList SqlContaContabil();

class TF_NotasEntradaDetalheCusto : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_NotasEntradaDetalheCusto(QWidget* owner = nullptr,
                                         const QString& name = QStringLiteral("F_NotasEntradaDetalheCusto"));
    ~TF_NotasEntradaDetalheCusto() override;

    plat::db::DataSource* DataSource;       // the detail's DS_DistribuicaoCusto
    plat::db::DataSource* DS_Total_Custo;   // the detail's DS_Total_Custo
    plat::db::Query* Q_ContaContabil;
    plat::db::Query* Q_ConsultaConta;

    plat::ui::DbText* DBTextDistribuido;    // VALOR_DISTRIBUIDO
    plat::ui::DbText* DBTextADistribuir;    // A_DISTRIBUIR
    plat::ui::DbEdit* DBEdit4;              // VALOR
    plat::ui::Label* Label2;                // "Empenho" or "Conta Contábil"
    plat::ui::DbEdit* DBEdit2;              // CODIGO_EMPENHO
    plat::ui::ToolButton* b_empenho;
    plat::ui::DbText* DBText2;              // DESCRICAO_EMPENHO
    plat::ui::DbEdit* DBEdit1;              // CODIGO_OBJETO_CUSTO
    plat::ui::ToolButton* b_ObjetoCusto;
    plat::ui::DbText* DBText1;              // DESCRICAO_OBJETO_CUSTO
    plat::ui::Panel* Panel1;                // the account (older chart only)
    plat::ui::DbEdit* DBEdit3;              // CONTA
    plat::ui::ToolButton* b_ContaContabil;
    plat::ui::DbText* DBText3;              // DESCRICAO_CONTA_CONTABIL

    // The configuration "plano_contas_unificado", read at every show (1: unified chart).
    int plano_contas_unificado = 0;
    // False until the first show; the exit checks do nothing while it is false.
    bool vchecaFormShow = false;

    // Reopens Q_ContaContabil for the commitment and the invoice's company, copies the code into
    // the row's CONTA and fills and locks, unlocks or clears the cost object by the account.
    void verifica_conta_contabil(const plat::Variant& codigo_empenho);

    void FormShow();
    void b_empenhoClick();
    void b_ObjetoCustoClick();
    void b_ContaContabilClick();
    void DBEdit1Exit();
    void DBEdit2Exit();
    void DBEdit3Exit();
    void DBEdit1KeyDown(int& key);
    void DBEdit2KeyDown(int& key);
    void DBEdit3KeyDown(int& key);

private:
    void garanteEdicao();
    plat::Variant campo(const char* nome) const;
    void define(const char* nome, const plat::Variant& v);
    // The warning, the focus back on the edit and a silent abort.
    [[noreturn]] void recusa(const char* texto, QWidget* edit);
    // Reopens Q_ConsultaConta; a row gives the row's CONTA and runs the account's exit.
    void consultaConta();
    void bloqueiaObjeto(bool bloqueia);
};

extern TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto;

} // namespace U_NotasEntradaDetalheCusto
