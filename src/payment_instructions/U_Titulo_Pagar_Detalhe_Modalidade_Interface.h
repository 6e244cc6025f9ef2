#pragma once
// What the payment-instruction editor offers the instruction rows of the payable-title detail
// that owns it, and the global names by which each finds the other.
#include <QString>

namespace U_Titulo_Pagar_Detalhe_Modalidade {

// The editor implements it; the rows' checks find the editor by its global name.
class IEditorModalidade {
public:
    virtual ~IEditorModalidade() = default;
    // The electronic-payment layout the editor loaded for the paying bank.
    virtual QString leiaute_pagfor() const = 0;
    // Writes every value of the editor's bar-code layout-field grid into the row.
    virtual void SetaValorCampoBoleto(bool gravar) = 0;
};

// The editor's global name.
inline constexpr const char* NomeEditor = "F_Titulo_Pagar_Detalhe_Modalidade";
// The global name of the detail whose instruction rows (Q_Titulo_Modalidade) the editor edits.
inline constexpr const char* NomeDetalhe = "F_Titulo_Pagar_Detalhe";

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
