#pragma once
// The newer report page: as the older one, printed also without rows and titled "Visualização".
#include "frame/U_Relatorio_Default.h"

namespace U_Relatorio_Default5 {

class TF_Relatorio_Default5 : public U_Relatorio_Default::TF_Relatorio_Default {
public:
    explicit TF_Relatorio_Default5(const QString& name = QStringLiteral("F_Relatorio_Default5"));
    plat::report::Printable* QRShape2;      // header line
    plat::report::Printable* ShapeRodape;   // footer line
};

} // namespace U_Relatorio_Default5
