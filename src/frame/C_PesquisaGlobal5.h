#pragma once
// The search dialog with an initial ordering, a hidden ROWID column and a single search hit
// accepted at once; otherwise as C_PesquisaGlobal2 (its own operator order).
#include "frame/C_PesquisaGlobal2.h"

namespace C_PesquisaGlobal5 {

using C_PesquisaGlobal2::pgStyle;
using C_PesquisaGlobal2::pgSingle;
using C_PesquisaGlobal2::pgWordSearch;

class TF_PesquisaGlobal5 : public C_PesquisaGlobal2::TF_PesquisaPorCampo {
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal5"));

    plat::ui::ToolButton* B_Localiza;
    int Tag = 0;   // 1 with the word search, 0 without

    // Column ResultField (1-based, a ROWID column counting) of the chosen row, or Null on Cancel.
    plat::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                       const QString& OrderField);

    void B_LocalizaClick();
    void FormShow();
    void Word_SearchChange();
    // Hides the grid columns of ROWID fields (run each time the query opens).
    void QueryAfterOpen();

protected:
    void localiza() override { B_LocalizaClick(); }
    void mostraBotaoPesquisa(bool on) override;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace C_PesquisaGlobal5
