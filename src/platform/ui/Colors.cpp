/*
 * Translates between QColor, BGR integers and the colour names held in one table. A name is looked
 * up in the table first and read as a number only when that fails; system entries are then
 * resolved through the application's palette. The way back to a name uses the fixed entries alone,
 * and the BGR literal serves for the rest.
 */
#include "platform/ui/Colors.h"
#include <QApplication>
#include <QPalette>

namespace plat::ui {

namespace {
struct Named {
    const char* name;
    // Also the fallback of a system colour when there is no palette to ask.
    unsigned bgr;      // fixed colours
    int role;          // system colours: a palette role, -1 for fixed ones
};

// System colours take the application's palette; the fixed ones their usual values.
const Named kNamed[] = {
    {"clBlack", 0x000000, -1},     {"clMaroon", 0x000080, -1},  {"clGreen", 0x008000, -1},
    {"clOlive", 0x008080, -1},     {"clNavy", 0x800000, -1},    {"clPurple", 0x800080, -1},
    {"clTeal", 0x808000, -1},      {"clGray", 0x808080, -1},    {"clSilver", 0xC0C0C0, -1},
    {"clRed", 0x0000FF, -1},       {"clLime", 0x00FF00, -1},    {"clYellow", 0x00FFFF, -1},
    {"clBlue", 0xFF0000, -1},      {"clFuchsia", 0xFF00FF, -1}, {"clAqua", 0xFFFF00, -1},
    {"clWhite", 0xFFFFFF, -1},     {"clLtGray", 0xC0C0C0, -1},  {"clDkGray", 0x808080, -1},
    {"clMoneyGreen", 0xC0DCC0, -1}, {"clSkyBlue", 0xF0CAA6, -1}, {"clCream", 0xF0FBFF, -1},
    {"clMedGray", 0xA4A0A0, -1},
    {"clWindow", 0xFFFFFF, QPalette::Base},
    {"clWindowText", 0x000000, QPalette::Text},
    {"clBtnFace", 0xF0F0F0, QPalette::Button},
    {"clBtnText", 0x000000, QPalette::ButtonText},
    {"clMenu", 0xF0F0F0, QPalette::Window},
    {"clMenuText", 0x000000, QPalette::WindowText},
    {"clHighlight", 0xD77800, QPalette::Highlight},
    {"clHighlightText", 0xFFFFFF, QPalette::HighlightedText},
    {"clBtnShadow", 0xA0A0A0, QPalette::Dark},
    {"clBtnHighlight", 0xFFFFFF, QPalette::Light},
    {"clGrayText", 0x6D6D6D, -1},
    {"clInactiveBorder", 0xFCF7F4, -1},
    {"clActiveBorder", 0xB4B4B4, -1},
    {"clInactiveCaption", 0xDBCDBF, -1},
    {"clActiveCaption", 0xD1B499, -1},
    {"clInfoBk", 0xE1FFFF, QPalette::ToolTipBase},
    {"clInfoText", 0x000000, QPalette::ToolTipText},
    {"clScrollBar", 0xC8C8C8, -1},
    {"clAppWorkSpace", 0xABABAB, -1},
    {"clBackground", 0x000000, -1},
};

// A palette needs a QApplication; in a program with only a core application, or before one exists,
// the table value is used.
QColor resolve(const Named& n)
{
    if (n.role >= 0 && QCoreApplication::instance() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QApplication::palette().color(QPalette::ColorRole(n.role));
    return colorFromBgr(n.bgr);
}
} // namespace

// Red is the low byte: 0xF0CAA6 gives red 0xA6, green 0xCA and blue 0xF0.
QColor colorFromBgr(unsigned bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// Alpha is dropped.
unsigned bgrOf(const QColor& c) { return unsigned(c.red()) | unsigned(c.green()) << 8 | unsigned(c.blue()) << 16; }

// "Red", "clred", "$0000FF" and "255" all give red. A number above 0xFFFFFF is invalid, as is
// empty text.
QColor colorFromName(const QString& raw)
{
    const QString name = raw.trimmed();
    if (name.isEmpty()) return {};
    for (const Named& n : kNamed) {
        const QString full = QString::fromLatin1(n.name);
        if (name.compare(full, Qt::CaseInsensitive) == 0 || name.compare(full.mid(2), Qt::CaseInsensitive) == 0)
            return resolve(n);
    }
    bool ok = false;
    unsigned v = 0;
    if (name.startsWith(u'$')) v = name.mid(1).toUInt(&ok, 16);
    else if (name.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) v = name.mid(2).toUInt(&ok, 16);
    else v = name.toUInt(&ok, 10);
    if (!ok || v > 0xFFFFFF) return {};
    return colorFromBgr(v);
}

// System colours are passed over, since their value depends on the palette. The first match wins,
// so 0x808080 is "clGray" and not "clDkGray".
QString colorName(const QColor& c)
{
    for (const Named& n : kNamed)
        if (n.role < 0 && colorFromBgr(n.bgr) == c) return QString::fromLatin1(n.name);
    // Red 1, green 2, blue 3 becomes "$00030201".
    return QStringLiteral("$00%1").arg(bgrOf(c), 6, 16, QChar(u'0')).toUpper();
}

namespace colors {
QColor window() { return colorFromName("clWindow"); }
QColor btnFace() { return colorFromName("clBtnFace"); }
QColor windowText() { return colorFromName("clWindowText"); }
} // namespace colors

} // namespace plat::ui
