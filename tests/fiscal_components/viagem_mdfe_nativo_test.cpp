// The trip links of the component screen's MDF-e tab: a trip CT-e with a manifest shows the tab
// with the trip's manifests, the list keeps the shipping-list/trip SQL from then on, and a trip
// without one leaves the tab as it was.
#include <gtest/gtest.h>
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_components/NativoFixture.h"

namespace {

using namespace nativotest;

class ViagemMDFeNativo : public NativoTest {};

TEST_F(ViagemMDFeNativo, TripWithManifestShowsTheTabAndKeepsTheTripSql)
{
    struct Caso {
        const char* nome;
        int viagem;
        bool aba;
        int numero;   // the first manifest of the list; 0: none asked
    };
    TF_eDoc_Nativo& t = nova();
    t.PageControl1->setTabVisible(t.TabSheetMDFe, false);
    const Caso casos[] = {{"TripWithoutManifest", 999999, false, 0}, {"TripWithManifest", 301, true, 72}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        t.verificarMDFeRomaneioViagem(0, c.viagem);
        EXPECT_EQ(t.PageControl1->tabVisible(t.TabSheetMDFe), c.aba);
        if (c.numero) EXPECT_EQ(t.Q_MDFe->field(QStringLiteral("NUMERO_MDFE")).asInteger(), c.numero);
    }
    EXPECT_EQ(t.Q_MDFe->sql.lines(), t.Q_MDFeRomaneioViagem->sql.lines()) << "for the screen's life";
}

} // namespace
