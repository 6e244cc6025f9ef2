#pragma once
// The other-tax dialog of the invoice detail: one row of the invoice's further taxes and
// withholdings in "F_NotasEntradaDetalhe.DS_Outra_Tributacao", with the tax type, operation
// nature (CFOP) and retention code searches and their checks. New is not on its tool bar: rows
// are added through the detail's Add button.
#include <optional>
#include <QPointer>
#include "frame/C_DetailGrid2.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSource; class DataSet; }
namespace plat::ui { class DbCheckBox; class DbEdit; class DbText; class Label; class Panel; class ToolButton; }

namespace U_NotasEntradaDetalheOutraTributacao {

// A retention code permitted for a tax type (KALVO_FIS.TIPO_RETENCAO_IRRF through
// TIPO_IMPOSTO_RET_PERMITIDO); none when the code does not exist or is not permitted.
struct RetencaoIrrf {
    plat::Variant id;
    QString descricao;
};
std::optional<RetencaoIrrf> BuscaRetencaoPermitida(const plat::Variant& codigoRetencao,
                                                   const plat::Variant& codigoTipoImposto);

// The invoice's return origin and entry category, from "F_NotasEntrada.Q_Nota_Entrada" (empty
// and null without that dataset).
QString DescOrigemNota();
plat::Variant CategoriaNota();

class TF_NotasEntradaDetalheOutraTributacao : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_NotasEntradaDetalheOutraTributacao(QWidget* owner = nullptr,
                                                   const QString& name = QStringLiteral("F_NotasEntradaDetalheOutraTributacao"));
    ~TF_NotasEntradaDetalheOutraTributacao() override;

    plat::db::DataSource* DataSource;   // the detail's DS_Outra_Tributacao
    plat::ui::DbEdit* DBEdit5;          // CODIGO_NATUREZA_OPERACAO
    plat::ui::ToolButton* btnNatureza;
    plat::ui::DbText* DBText1;          // DESCRICAO_NATUREZA_OPERACAO
    plat::ui::DbEdit* DBEdit4;          // CODIGO_TIPO_IMPOSTO
    plat::ui::ToolButton* b_imposto;
    plat::ui::DbText* DBText3;          // NOME_IMPOSTO
    plat::ui::Panel* PanelCodigoRetencao;
    plat::ui::DbEdit* DBEdit6;          // CODIGO_RETENCAO
    plat::ui::ToolButton* b_CodigoRetencao;
    plat::ui::DbText* DBText2;          // DESCRICAO_CODIGO_RETENCAO
    plat::ui::DbEdit* DBEdit1;          // BASE_CALCULO
    plat::ui::DbEdit* DBEdit2;          // ALIQUOTA
    plat::ui::DbEdit* DBEdit3;          // IMPOSTO_CREDITADO
    plat::ui::DbCheckBox* AdrockDBCheckBox1;   // DESTACADO ("1"/"0")

    void FormShow();
    void DBEdit1Exit();
    void DBEdit2Exit();
    void DBEdit4Exit();
    void DBEdit5Exit();
    void DBEdit6Exit();
    void DBEdit4KeyDown(int& key);
    void DBEdit5KeyDown(int& key);
    void DBEdit6KeyDown(int& key);
    void b_impostoClick();
    void btnNaturezaClick();
    void b_CodigoRetencaoClick();

private:
    void HabilitaComponentes(bool enabled);
    bool editando() const;
    // A focus move asked for inside an exit handler happens once the focus change is over.
    void moveFocoDepois(QWidget* destino);
    QPointer<QWidget> focoPendente_;
};

extern TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao;

} // namespace U_NotasEntradaDetalheOutraTributacao
