/*
 * Builds the shared page with its own variant: an empty page when there are no rows, a logo lookup
 * before the header prints, and the two lines also reachable under this class's names.
 */
#include "frame/U_Relatorio_Default5.h"

namespace U_Relatorio_Default5 {

using namespace plat::report;

TF_Relatorio_Default5::TF_Relatorio_Default5(const QString& name)
    : TF_Relatorio_Default(name, Variante{EmptyData::PrintEmptyPage, QString::fromUtf8("Visualização"),
                                          QStringLiteral("QRShape2"), QStringLiteral("ShapeRodape"),
                                          QStringLiteral(" KALVO - Sistemas Corporativos"),
                                          Qt::AlignLeft | Qt::AlignVCenter, true})
{
    QRShape2 = LinhaCabecalho;
    ShapeRodape = LinhaRodape;
}

} // namespace U_Relatorio_Default5
