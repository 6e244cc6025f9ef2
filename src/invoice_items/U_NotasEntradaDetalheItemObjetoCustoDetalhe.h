#pragma once
// One row of the financial distribution of a material item: the share of the item's value, the
// commitment (with the unified chart of accounts, the ledger account) that receives it, the cost
// object, the asset and, for fuel, the odometer reading. The row is the material item editor's
// "F_NotasEntradaDetalheItem.DS_Objeto_Custo_Empenho", its totals the editor's
// "F_NotasEntradaDetalheItem.DS_Total_Custo"; the editor owns, fills and saves the row.
#include <QString>
#include <QStringList>
#include "frame/C_DetailGrid2.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class DataSource; class Query; }
namespace plat::ui { class DbEdit; class DbText; class GroupBox; class Label; class Panel; class ToolButton; }

namespace U_NotasEntradaDetalheItemObjetoCustoDetalhe {

class TF_NotasEntradaDetalheItemObjetoCustoDetalhe : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_NotasEntradaDetalheItemObjetoCustoDetalhe(
        QWidget* owner = nullptr, const QString& name = QStringLiteral("F_NotasEntradaDetalheItemObjetoCustoDetalhe"));
    ~TF_NotasEntradaDetalheItemObjetoCustoDetalhe() override;

    plat::db::DataSource* DataSource;       // the editor's DS_Objeto_Custo_Empenho
    plat::db::DataSource* DS_Total_Custo;   // the editor's DS_Total_Custo

    plat::ui::Label *Label3, *Label4;
    plat::ui::DbText* DBText3;              // VALOR_DISTRIBUIDO
    plat::ui::DbText* DBText4;              // A_DISTRIBUIR
    plat::ui::DbEdit* DBEdit3;              // VALOR
    plat::ui::GroupBox* GroupBox1;          // "Destino"
    plat::ui::Panel* pnlEmpenho;
    plat::ui::Label* Label2;                // "Empenho" or "Conta Contábil"
    plat::ui::DbEdit* DBEdit2;              // CODIGO_EMPENHO
    plat::ui::ToolButton* b_empenho;
    plat::ui::DbText* DBText2;              // DESCRICAO_EMPENHO
    plat::ui::Panel* pnlbem;
    plat::ui::DbEdit* DBEdit4;              // CODIGO_BEM
    plat::ui::ToolButton* b_equipamento;
    plat::ui::DbText* DBText6;              // DESCRICAO_BEM
    plat::ui::Panel* pnlObjetoCusto;
    plat::ui::DbEdit* DBEdit1;              // CODIGO_OBJETO_CUSTO
    plat::ui::ToolButton* b_objeto_custo;
    plat::ui::DbText* DBText1;              // DESCRICAO_OBJETO_CUSTO
    plat::ui::GroupBox* gpbFrotas;          // "Frotas"
    plat::ui::DbText* DBText5;              // QUANTIDADE_COMBUSTIVEL
    plat::ui::DbEdit* edtKMAtual;           // KM_ATUAL

    plat::db::Query* Q_ContaContabil;
    plat::db::Query* Q_ObjCusto;
    plat::db::Query* Q_INFORMAR_EQUIPAMENTO;

    // The configuration "plano_contas_unificado", read at every show (1: unified chart).
    int plano_contas_unificado = 0;

    // Reopens Q_ContaContabil for the account whose code is the commitment's and fills and
    // locks, unlocks or clears the row's cost object by what the account admits.
    void verifica_conta_contabil(const plat::Variant& codigo_empenho);
    // Reopens the editor's totals.
    void Atualiza_Valores();

    void FormShow();
    void DBEdit1Exit();
    void DBEdit2Exit();
    void DBEdit3Exit();
    void DBEdit4Exit();
    void DBEdit1KeyDown(int& key);
    void DBEdit2KeyDown(int& key);
    void DBEdit4KeyDown(int& key);
    void b_objeto_custoClick();
    void b_empenhoClick();
    void b_equipamentoClick();

private:
    bool MaterialCombustivel();
    plat::Variant campo(const char* nome) const;
    void define(const char* nome, const plat::Variant& v);
    // The message (warning or error), the focus back on the edit and a silent abort.
    [[noreturn]] void recusa(const char* texto, QWidget* edit, bool erro = false);
    // The search over the dialog's query: the code chosen, or null.
    plat::Variant pesquisa(const QStringList& sql, std::initializer_list<std::pair<const char*, plat::Variant>> valores);
    void bloqueiaObjeto(bool bloqueia);
    int contaAdmite(const char* coluna) const;
};

extern TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe;

} // namespace U_NotasEntradaDetalheItemObjetoCustoDetalhe
