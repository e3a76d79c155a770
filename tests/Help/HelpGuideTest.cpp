#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Help/HelpGuide.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

Binding bound(const char *token, const char *feature, bool enabled = true)
{
    return Binding{QUuid::createUuid(), KeyChord::optionOnly(QString::fromLatin1(token)), ActionRef::feature(QString::fromLatin1(feature)),
                   QString(), enabled};
}

const HelpEntry &row(const char *id)
{
    for (const HelpEntry &entry : HelpGuide::entries()) {
        if (entry.id == QLatin1String(id))
            return entry;
    }
    ADD_FAILURE() << "no row " << id;
    return HelpGuide::entries().front();
}

} // namespace

TEST(HelpGuide, NineteenRowsInTheirFixedOrder)
{
    QStringList ids;
    for (const HelpEntry &entry : HelpGuide::entries())
        ids << entry.id;
    EXPECT_EQ(ids, (QStringList{"mainPanel", "clipboard", "scratchpad", "dropShelf", "goToFolder", "appDock", "folderDock", "screenshot",
                                "record", "bookmark", "markdown", "authenticator", "airdrop", "imageTools", "shortcuts", "window",
                                "systemMonitor", "toolbox", "hiddenFiles"}));
    EXPECT_EQ(row("mainPanel").titleKey, QStringLiteral("help.t.mainPanel"));
    EXPECT_EQ(row("window").titleKey, QStringLiteral("help.t.window"));
    EXPECT_EQ(row("hiddenFiles").titleKey, QStringLiteral("feature.showHiddenFiles"));
    EXPECT_EQ(row("hiddenFiles").detailKey, QStringLiteral("help.d.hiddenFiles"));
    EXPECT_EQ(row("clipboard").titleKey, QStringLiteral("feature.clipboard"));
    EXPECT_EQ(row("record").color, QColor::fromRgbF(0.86f, 0.30f, 0.30f));
}

TEST(HelpGuide, EachRowShowsTheKeyBoundNow)
{
    const QList<Binding> builtIn = BindingStore::defaults();
    const QString panelOnly = L10n::string(QStringLiteral("help.hotkey.panelOnly"));
    struct Case {
        const char *name;
        const char *row;
        QList<Binding> left;
        QList<Binding> right;
        bool globalArrows;
        QString chip;
    };
    const Case cases[] = {
        {"built-in screenshot", "screenshot", builtIn, {}, true, QStringLiteral("Left Alt+A")},
        {"built-in record", "record", builtIn, {}, true, QStringLiteral("Left Alt+S")},
        {"built-in clipboard", "clipboard", builtIn, {}, true, QStringLiteral("Left Alt+H")},
        {"toolbox only on the right", "toolbox", builtIn, {bound("T", "toolbox")}, true, QStringLiteral("Right Alt+T")},
        {"hidden files on the left", "hiddenFiles", {bound(".", "showHiddenFiles")}, {}, true, QStringLiteral("Left Alt+.")},
        {"hidden files on the right", "hiddenFiles", {}, {bound("J", "showHiddenFiles")}, true, QStringLiteral("Right Alt+J")},
        {"a feature on Up in the right layer", "systemMonitor", builtIn, {bound("Up", "systemMonitor")}, true, QStringLiteral("Right Alt+↑")},
        {"left layer before right", "scratchpad", {bound("N", "scratchpad")}, {bound("P", "scratchpad")}, true, QStringLiteral("Left Alt+N")},
        {"earlier binding of a layer", "scratchpad", {bound("N", "scratchpad"), bound("P", "scratchpad")}, {}, true,
         QStringLiteral("Left Alt+N")},
        {"main panel without bindings", "mainPanel", {}, {}, true, QStringLiteral("Alt Alt")},
        {"main panel with global arrows off", "mainPanel", builtIn, {}, false, QStringLiteral("Alt Alt")},
        {"window with the built-ins", "window", builtIn, {}, true, QStringLiteral("Left Alt+←→↑↓")},
        {"window in list order", "window", {bound("Down", "windowNextDisplay"), bound("Left", "windowLeftHalf")}, {}, true,
         QStringLiteral("Left Alt+↓←")},
        {"window with global arrows off", "window", builtIn, {}, false, panelOnly},
        {"window without left arrow bindings", "window", {bound("A", "screenshot")}, {bound("Left", "windowLeftHalf")}, true, QString()},
        {"window ignores other placements", "window", {bound("Up", "windowTopHalf")}, {}, true, QString()},
        {"a disabled binding still shows", "markdown", {bound("M", "markdown", false)}, {}, true, QStringLiteral("Left Alt+M")},
        {"an unbound feature", "toolbox", builtIn, {}, true, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HelpGuide::displayedHotkey(row(c.row), c.left, c.right, c.globalArrows), c.chip) << c.name;
}

TEST(HelpGuide, ArrowTokensBecomeArrows)
{
    EXPECT_EQ(HelpGuide::symbol("Left"), QStringLiteral("←"));
    EXPECT_EQ(HelpGuide::symbol("Right"), QStringLiteral("→"));
    EXPECT_EQ(HelpGuide::symbol("Up"), QStringLiteral("↑"));
    EXPECT_EQ(HelpGuide::symbol("Down"), QStringLiteral("↓"));
    EXPECT_EQ(HelpGuide::symbol("Space"), QStringLiteral("Space"));
    EXPECT_EQ(HelpGuide::symbol(","), QStringLiteral(","));
}
