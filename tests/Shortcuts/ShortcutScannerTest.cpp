#include "DAVev/Shortcuts/ShortcutScanner.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/MenuShapes.h"
#include "tests/Support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::AccessibilityStatus;
using tavrix::platform::AccessibleRole;
using tavrix::test::FakeAccessibleTree;
using tavrix::test::ManualScheduler;
using tavrix::test::MenuShapes;

namespace {

constexpr qint64 pid = 4242;

class ShortcutScannerTest : public ::testing::Test {
protected:
    ShortcutScan scan(const QString &name = QStringLiteral("Editor"))
    {
        return ShortcutScanner::scan(tree, pid, name, {[this] { return clock.now(); }, [this] { return cancelled; }});
    }
    // An application of `toolkit` whose window holds `menus` in that toolkit's shape.
    void addApplication(const QList<MenuShapes::Menu> &menus, MenuShapes::Shape shape)
    {
        const int application = tree.addApplication(pid, shape == MenuShapes::Shape::qt ? QStringLiteral("Qt") : QStringLiteral("GTK"));
        MenuShapes::addWindow(tree, application, menus, shape);
    }

    ManualScheduler clock;
    FakeAccessibleTree tree;
    bool cancelled = false;
};

MenuShapes::Item item(const QString &title, const QString &shortcut, QList<MenuShapes::Item> submenu = {})
{
    return {title, shortcut, {}, std::move(submenu)};
}

} // namespace

TEST_F(ShortcutScannerTest, TheSameMenusInTheQtAndTheGtkShapeGiveEqualGroups)
{
    const QList<MenuShapes::Menu> menus{
        {QStringLiteral("File"),
         {item(QStringLiteral("New"), QStringLiteral("Ctrl+N")), {}, item(QStringLiteral("Save As…"), QStringLiteral("Ctrl+Shift+S")),
          {QStringLiteral("Properties"), {}, QLatin1Char('p')}}},
        {QStringLiteral("Format"), {item(QStringLiteral("Font"), {}, {item(QStringLiteral("Bold"), QStringLiteral("Ctrl+B"))})}},
    };
    const QStringList expected{"File: New = Ctrl+N", "File: Save As… = Ctrl+Shift+S", "Format: Font ▸ Bold = Ctrl+B"};
    for (const MenuShapes::Shape shape : {MenuShapes::Shape::qt, MenuShapes::Shape::gtk}) {
        FakeAccessibleTree fresh;
        tree = std::move(fresh);
        addApplication(menus, shape);
        const ShortcutScan result = scan();
        ASSERT_EQ(result.kind, ShortcutScan::Kind::ready) << int(shape);
        EXPECT_EQ(result.appName, "Editor");
        EXPECT_EQ(MenuShapes::lines(result.groups), expected) << int(shape);
        EXPECT_EQ(result.groups.size(), 2);
    }
}

TEST_F(ShortcutScannerTest, TheFixtureMenusKeepFiveSubmenuLevelsAndLeaveOutTheUntitledMenu)
{
    for (const MenuShapes::Shape shape : {MenuShapes::Shape::qt, MenuShapes::Shape::gtk}) {
        FakeAccessibleTree fresh;
        tree = std::move(fresh);
        addApplication(MenuShapes::fixtureMenus(), shape);
        const ShortcutScan result = scan();
        ASSERT_EQ(result.kind, ShortcutScan::Kind::ready);
        EXPECT_EQ(MenuShapes::lines(result.groups), MenuShapes::fixtureLines()) << int(shape);
        for (int index = 0; index < tree.nodeCount(); ++index)
            if (tree.node(index).name == QLatin1String("Deeper")) {
                const QString path = FakeAccessibleTree::reference(index).path;
                EXPECT_FALSE(tree.calls.filter(QRegularExpression(QStringLiteral(" ") + path + QStringLiteral("$"))).size()) << "the sixth level is never read";
            }
    }
}

TEST_F(ShortcutScannerTest, KeyLabelsFromGtkAndQtBindings)
{
    struct Case {
        const char *binding;
        const char *toolkit;
        std::optional<QString> label;
    };
    const Case cases[] = {
        {"n;<Alt>f:n;<Primary>n", "GTK", QStringLiteral("Ctrl+N")},
        {"s;<Alt>f:s;<Primary><Shift>s", "GTK", QStringLiteral("Ctrl+Shift+S")},
        {";;F11", "GTK", QStringLiteral("F11")},
        {"q;<Alt>f:q;", "GTK", std::nullopt},
        {";;<Alt>F4", "GTK", QStringLiteral("Alt+F4")},
        {";;<Primary>plus", "GTK", QStringLiteral("Ctrl++")},
        {";;<Primary>space", "GTK", QStringLiteral("Ctrl+Space")},
        {";;<Primary>Return", "GTK", QStringLiteral("Ctrl+Return")},
        {";;<Control><Mod1>Delete", "GTK", QStringLiteral("Ctrl+Alt+Del")},
        {";;<Super>Page_Down", "GTK", QStringLiteral("Meta+PgDown")},
        {";;<Primary>nosuchkey", "GTK", std::nullopt},
        {";;<Hyper>a", "GTK", std::nullopt},
        {"Ctrl+Shift+S", "Qt", QStringLiteral("Ctrl+Shift+S")},
        {"Alt+N", "Qt", std::nullopt},
        {"Alt+x", "Qt", std::nullopt},
        {"Alt+F4", "Qt", QStringLiteral("Alt+F4")},
        {"Ctrl+K, Ctrl+C", "Qt", QStringLiteral("Ctrl+K, Ctrl+C")},
        {"Ctrl+P;Ctrl+Alt+P", "Qt", QStringLiteral("Ctrl+P")},
        {"Alt+N", "GTK", QStringLiteral("Alt+N")},
        {"", "Qt", std::nullopt},
        {"", "GTK", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShortcutScanner::keyLabel(QString::fromUtf8(c.binding), QString::fromLatin1(c.toolkit)), c.label)
            << c.binding << " from " << c.toolkit;
}

TEST_F(ShortcutScannerTest, UntitledItemsKeepThePrefixAndNothingIsSortedOrMerged)
{
    const QList<MenuShapes::Menu> menus{
        {QStringLiteral("Edit"),
         {item(QStringLiteral("Undo"), QStringLiteral("Ctrl+Z")),
          item({}, {}, {item(QStringLiteral("Redo"), QStringLiteral("Ctrl+Y"))}),
          // Greyed out in the application: the walk never asks, and lists it.
          item(QStringLiteral("Paste"), QStringLiteral("Ctrl+V")),
          item(QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"))}},
        {QString(), {item(QStringLiteral("Hidden"), QStringLiteral("Ctrl+H"))}},
        {QStringLiteral("Empty"), {item(QStringLiteral("Nothing"), {})}},
    };
    for (const MenuShapes::Shape shape : {MenuShapes::Shape::qt, MenuShapes::Shape::gtk}) {
        FakeAccessibleTree fresh;
        tree = std::move(fresh);
        addApplication(menus, shape);
        const ShortcutScan result = scan();
        EXPECT_EQ(MenuShapes::lines(result.groups),
                  (QStringList{"Edit: Undo = Ctrl+Z", "Edit: Redo = Ctrl+Y", "Edit: Paste = Ctrl+V", "Edit: Undo = Ctrl+Z"}))
            << int(shape);
        ASSERT_EQ(result.groups.size(), 1);
        EXPECT_NE(result.groups[0].entries[0].id, result.groups[0].entries[3].id);
    }
}

TEST_F(ShortcutScannerTest, NoAccessibilityBusAsksForItWithoutAnotherCall)
{
    tree.busStatus = std::nullopt;
    addApplication(MenuShapes::fixtureMenus(), MenuShapes::Shape::qt);
    EXPECT_EQ(scan(), ShortcutScan::needsPermission(true));
    EXPECT_EQ(tree.calls, QStringList{"status"});
}

TEST_F(ShortcutScannerTest, AnApplicationNotOnTheBusAsksForAccessibilityOnlyWhileItIsOffAndNothingPublishes)
{
    tree.busStatus = AccessibilityStatus{false, false};
    EXPECT_EQ(scan(), ShortcutScan::needsPermission(false)) << "off, and no application on the bus";
    const int other = tree.addApplication(pid + 1, QStringLiteral("Qt"));
    MenuShapes::addWindow(tree, other, MenuShapes::fixtureMenus(), MenuShapes::Shape::qt);
    EXPECT_EQ(scan(), ShortcutScan::empty(QStringLiteral("Editor"))) << "others publish: this one offers no menus (an xterm)";
    tree.busStatus = AccessibilityStatus{false, true};
    EXPECT_EQ(scan(), ShortcutScan::empty(QStringLiteral("Editor")));
    tree.busStatus = AccessibilityStatus{true, false};
    EXPECT_EQ(scan(), ShortcutScan::empty(QStringLiteral("Editor")));
}

TEST_F(ShortcutScannerTest, AWindowWithoutAMenuBarWithinFourLevelsIsEmpty)
{
    const int application = tree.addApplication(pid, QStringLiteral("GTK"));
    int node = tree.addWithRole(application, 23, QStringLiteral("Window"));
    for (int level = 0; level < 4; ++level)
        node = tree.addWithRole(node, 39);
    const int bar = tree.add(node, AccessibleRole::menuBar);
    tree.add(tree.add(bar, AccessibleRole::menu, QStringLiteral("File")), AccessibleRole::menuItem, QStringLiteral("New"),
             QStringLiteral(";;<Primary>n"));
    EXPECT_EQ(scan(), ShortcutScan::empty(QStringLiteral("Editor")));

    // A second window with its menu bar near the top is found.
    MenuShapes::addWindow(tree, application, MenuShapes::fixtureMenus(), MenuShapes::Shape::gtk);
    EXPECT_EQ(MenuShapes::lines(scan().groups), MenuShapes::fixtureLines());
}

TEST_F(ShortcutScannerTest, ANodeThatNeverAnswersEndsTheScanByFiveSecondsAsNoAnswer)
{
    tree.clock = &clock;
    const int application = tree.addApplication(pid, QStringLiteral("Qt"));
    const int window = MenuShapes::addWindow(tree, application, MenuShapes::fixtureMenus(), MenuShapes::Shape::qt);
    const int bar = tree.node(window).children.front();
    for (const int top : tree.node(bar).children)
        tree.node(top).silent = true;
    const double start = clock.now();
    EXPECT_EQ(scan(), ShortcutScan::empty(QStringLiteral("Editor"), true));
    EXPECT_DOUBLE_EQ(clock.now() - start, ShortcutScanner::scanLimit);

    // One silent window among answering ones: its call runs into the time-out and reads as absent.
    FakeAccessibleTree fresh;
    tree = std::move(fresh);
    tree.clock = &clock;
    const int again = tree.addApplication(pid, QStringLiteral("Qt"));
    tree.node(tree.addWithRole(again, 23)).silent = true;
    MenuShapes::addWindow(tree, again, MenuShapes::fixtureMenus(), MenuShapes::Shape::qt);
    EXPECT_EQ(MenuShapes::lines(scan().groups), MenuShapes::fixtureLines());
    // A silent window and nothing else: the application did not answer.
    tree.node(again).children.removeLast();
    EXPECT_EQ(scan(), ShortcutScan::empty(QStringLiteral("Editor"), true));
}

TEST_F(ShortcutScannerTest, ASupersededScanMakesNoFurtherCall)
{
    addApplication(MenuShapes::fixtureMenus(), MenuShapes::Shape::gtk);
    tree.onCall = [this] {
        if (tree.calls.size() == 6)
            cancelled = true;
    };
    scan();
    EXPECT_EQ(tree.calls.size(), 6);
}
