#include "tests/Support/BrowserShapes.h"

#include "tests/Support/FakeAccessibleTree.h"

namespace tavrix::test {

namespace {

using platform::AccessibleRole;
using platform::AccessibleState;

constexpr std::uint32_t internalFrameRole = 28;
constexpr std::uint32_t panelRole = 39;
constexpr std::uint32_t scrollPaneRole = 49;

int addShapeNode(FakeAccessibleTree &tree, int parent, std::uint32_t role, bool showing, const QString &name = {})
{
    const int index = tree.addWithRole(parent, role, name);
    if (showing)
        tree.node(index).states = {AccessibleState::showing};
    return index;
}

// A web document, and below it an iframe's document when the tab has one.
void addDocument(FakeAccessibleTree &tree, int parent, BrowserShapes::Browser browser, const BrowserShapes::Tab &tab)
{
    const int document = addShapeNode(tree, parent, std::uint32_t(AccessibleRole::documentWeb), tab.shown, tab.title);
    if (browser == BrowserShapes::Browser::firefox)
        tree.node(document).document = {{"MimeType", "text/html"}, {"DocURL", tab.address}};
    else
        tree.node(document).document = {{"URI", tab.address}, {"Title", tab.title}, {"MimeType", "text/html"}, {"DocType", "html"}};
    if (!tab.innerAddress.isEmpty())
        addDocument(tree, addShapeNode(tree, document, internalFrameRole, tab.shown), browser, {tab.innerAddress, "Inner", tab.shown});
}

// Gecko: frame › panel › one scroll pane › internal frame › document per tab; the chrome's
// menus sit before them, hidden.
void addFirefoxTabs(FakeAccessibleTree &tree, int frame, const QList<BrowserShapes::Tab> &tabs)
{
    addShapeNode(tree, frame, std::uint32_t(AccessibleRole::menu), false);
    const int panel = addShapeNode(tree, frame, panelRole, true);
    for (const BrowserShapes::Tab &tab : tabs)
        addDocument(tree, addShapeNode(tree, addShapeNode(tree, panel, scrollPaneRole, tab.shown), internalFrameRole, tab.shown),
                    BrowserShapes::Browser::firefox, tab);
}

// Chromium: frame › five panels › document, for the shown tab only: the others publish none.
void addChromiumTabs(FakeAccessibleTree &tree, int frame, const QList<BrowserShapes::Tab> &tabs)
{
    int parent = frame;
    for (int level = 0; level < 4; ++level)
        parent = addShapeNode(tree, parent, panelRole, true);
    for (const BrowserShapes::Tab &tab : tabs)
        if (tab.shown)
            addDocument(tree, addShapeNode(tree, parent, panelRole, true), BrowserShapes::Browser::chromium, tab);
}

} // namespace

int BrowserShapes::addApplication(FakeAccessibleTree &tree, qint64 pid, Browser browser)
{
    const int application = tree.addApplication(pid, browser == Browser::firefox ? QStringLiteral("Gecko") : QStringLiteral("Chromium"));
    tree.node(application).name = browser == Browser::firefox ? QStringLiteral("Firefox") : QStringLiteral("Chromium");
    return application;
}

int BrowserShapes::addWindow(FakeAccessibleTree &tree, int application, Browser browser, const QString &frameName, const QList<Tab> &tabs)
{
    const int frame = addShapeNode(tree, application, std::uint32_t(AccessibleRole::frame), true, frameName);
    if (browser == Browser::firefox) {
        tree.node(frame).document = {{"MimeType", "application/xhtml+xml"}, {"DocURL", "chrome://browser/content/browser.xhtml"}};
        addFirefoxTabs(tree, frame, tabs);
        return frame;
    }
    tree.node(frame).document = {{"URI", ""}, {"Title", ""}, {"MimeType", ""}, {"DocType", ""}};
    addChromiumTabs(tree, frame, tabs);
    for (int unnamed = 0; unnamed < 2; ++unnamed)
        addShapeNode(tree, addShapeNode(tree, addShapeNode(tree, application, std::uint32_t(AccessibleRole::frame), true), panelRole, true),
                     panelRole, true);
    return frame;
}

QString BrowserShapes::frameName(Browser browser, const QString &title)
{
    return title + (browser == Browser::firefox ? QStringLiteral(" \u2014 Mozilla Firefox") : QStringLiteral(" - Chromium"));
}

} // namespace tavrix::test
