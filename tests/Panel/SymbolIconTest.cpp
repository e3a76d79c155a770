#include "DAVev/Panel/SymbolIcon.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

// Without an icon theme (a bare session, the test machine) these draw from our own SVGs; a
// missing one would draw the question mark instead.
TEST(SymbolIcon, TheMonitorAndToolboxSymbolsHaveTheirOwnFallbacks)
{
    const char *const symbols[] = {
        "cpu", "memorychip", "network", "battery.100", "bolt.fill", "arrow.down", "arrow.up",
        "gauge.with.dots.needle.bottom.50percent", "chevron.left", "chevron.right",
        "qrcode", "qrcode.viewfinder", "die.face.5", "paintpalette", "doc.on.doc", "arrow.right", "eyedropper",
        "arrow.up.arrow.down", "chevron.up.chevron.down", "checkmark", "checkmark.circle.fill", "exclamationmark.circle.fill",
    };
    for (const char *symbol : symbols)
        EXPECT_EQ(QFileInfo(SymbolIcon::fallbackPath(QString::fromLatin1(symbol))).completeBaseName(), QString::fromLatin1(symbol)) << symbol;
}

// The icon themes have no gauge; their nearest name, applications-system, is drawn as a gear.
// The system monitor's symbol always comes from its own SVG.
TEST(SymbolIcon, TheSystemMonitorsGaugeIsNeverAThemesGear)
{
    const QString gauge = QStringLiteral("gauge.with.dots.needle.bottom.50percent");
    EXPECT_TRUE(SymbolIcon::freedesktopName(gauge).isEmpty()) << SymbolIcon::freedesktopName(gauge).toStdString();
}

TEST(SymbolIcon, TheMarkdownStripsSymbolsHaveTheirOwnFallbacks)
{
    const char *const symbols[] = {
        "bold", "italic", "underline", "strikethrough", "highlighter", "number", "textformat.superscript",
        "textformat.subscript", "text.quote", "chevron.left.forwardslash.chevron.right", "curlybraces", "link", "photo",
        "tablecells", "list.bullet", "list.number", "checklist", "minus", "function", "x.squareroot", "a.square",
        "point.3.connected.trianglepath.dotted", "list.bullet.rectangle", "list.bullet.indent", "magnifyingglass",
    };
    for (const char *symbol : symbols)
        EXPECT_EQ(QFileInfo(SymbolIcon::fallbackPath(QString::fromLatin1(symbol))).completeBaseName(), QString::fromLatin1(symbol)) << symbol;
}

} // namespace
} // namespace tavrix
