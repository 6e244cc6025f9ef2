// The tax authority's status codes mapped to situation letters, event names, reply dates and tag
// cutting.
#include <gtest/gtest.h>
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "platform/core/Variant.h"
#include "tests/support/Printers.h"

namespace ctd = U_ControleTipoDocumento;

TEST(ConverterSituacaoSefaz, MapsEveryNamedCodeAndTypingForTheRest)
{
    // One row for each code, grouped by letter. The last row has neighbours of named codes, such
    // as 2, 102 and 136, so treating the codes as ranges would fail; what is not named, zero and
    // negatives included, gives D.
    const struct { int cStat; const char* letra; } casos[] = {
        {1, "A"}, {100, "A"}, {138, "A"},
        {3, "C"}, {101, "C"}, {135, "C"}, {151, "C"},
        {103, "P"}, {104, "P"}, {105, "P"}, {204, "P"}, {501, "P"},
        {110, "G"}, {132, "E"}, {656, "X"},
        {2, "D"}, {0, "D"}, {102, "D"}, {136, "D"}, {539, "D"}, {-1, "D"},
    };
    // The code is added to the message because one assertion serves the whole table.
    for (const auto& c : casos)
        EXPECT_EQ(ctd::converterSituacaoSefaz(c.cStat), QString::fromLatin1(c.letra)) << c.cStat;
}

TEST(ConverterSituacaoEvento, OnlyRegisteredEventIsAuthorized)
{
    // The same 135 gives C in converterSituacaoSefaz, so the two functions are not
    // interchangeable: this one judges the event, the other the document.
    EXPECT_EQ(ctd::converterSituacaoEvento(135), u"A");
    // Even 100, which means A for a document, is P for an event.
    for (int cStat : {128, 136, 100, 573, 0})
        EXPECT_EQ(ctd::converterSituacaoEvento(cStat), u"P") << cStat;
}

TEST(DescricaoTipoEvento, NamesTheThreeEventsAndRefusesANonNumber)
{
    EXPECT_EQ(ctd::descricaoTipoEvento(QStringLiteral("110110")), QStringLiteral(u"Carta de Correção"));
    EXPECT_EQ(ctd::descricaoTipoEvento(QStringLiteral("110111")), u"Cancelamento");
    EXPECT_EQ(ctd::descricaoTipoEvento(QStringLiteral("110112")), u"Encerramento");
    // A number without a name gives an empty text, not an error.
    EXPECT_EQ(ctd::descricaoTipoEvento(QStringLiteral("210200")), QString());
    // The code is read as a number first, so a letter in it, or a blank code, throws. Callers must
    // check for a missing event type beforehand.
    EXPECT_THROW(ctd::descricaoTipoEvento(QStringLiteral("11011A")), plat::ConversionError);
    EXPECT_THROW(ctd::descricaoTipoEvento(QString()), plat::ConversionError);
}

TEST(FormatarDataRetorno, DropsTheTimeZoneAndReordersTheDate)
{
    // The offset is cut off, not applied: converting 2026-12-01T00:00:01+01:00 to UTC would move
    // it to 30 November. Fractions of a second are dropped as well, and an empty date stays empty.
    const struct { const char* entrada; const char* saida; } casos[] = {
        {"2026-09-14T10:23:45-03:00", "14/09/2026 10:23:45"},
        {"2026-12-01T00:00:01+01:00", "01/12/2026 00:00:01"},
        {"2026-03-05T23:59:59", "05/03/2026 23:59:59"},
        {"2026-03-05T23:59:59.123Z", "05/03/2026 23:59:59"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ctd::formatarDataRetorno(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.saida))
            << c.entrada;
}

TEST(FormatarDataHoraXml, WritesTheDateTimeAndTheZoneWhenGiven)
{
    // Single-digit parts show the zero padding: 9, 4, 8, 5 and 9 become 09, 04, 08, 05 and 09.
    const plat::DateTime quando = plat::DateTime::encode(2026, 9, 4, 8, 5, 9);
    // The zone is appended as given and the time is not converted to it.
    EXPECT_EQ(ctd::formatarDataHoraXml(QStringLiteral("-03:00"), quando), u"2026-09-04T08:05:09-03:00");
    EXPECT_EQ(ctd::formatarDataHoraXml(QString(), quando), u"2026-09-04T08:05:09");
}

TEST(ExtrairEntreTags, CutsTheValueBetweenTheFirstMarkers)
{
    const QString retorno = QStringLiteral(
        "<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>135</cStat></infEvento>"
        "</retEvento></retEnvEvento>");
    // The markers leave out the closing bracket, and the value must still start after it: 135, not
    // >135.
    EXPECT_EQ(ctd::extrairEntreTags(QStringLiteral("<a><cStat>135</cStat></a>"),
                                    QStringLiteral("<cStat"), QStringLiteral("</cStat")), u"135");
    // The first cStat is the batch's, so the event's 135 is not reachable from the whole reply
    // with these markers.
    EXPECT_EQ(ctd::extrairEntreTags(retorno, QStringLiteral("<cStat"), QStringLiteral("</cStat")), u"128");
    EXPECT_EQ(ctd::extrairEntreTags(retorno, QStringLiteral("<nProt"), QStringLiteral("</nProt")), QString());
    // An end marker missing, or only before the start one, gives nothing.
    EXPECT_EQ(ctd::extrairEntreTags(QStringLiteral("<cStat>135"), QStringLiteral("<cStat"),
                                    QStringLiteral("</cStat")), QString());
    // The end marker is at position 0 and the start one at 4, so there is no end after the start.
    EXPECT_EQ(ctd::extrairEntreTags(QStringLiteral("</x><x>1"), QStringLiteral("<x"),
                                    QStringLiteral("</x")), QString());
}
