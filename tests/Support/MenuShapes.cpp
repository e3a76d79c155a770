#include "tests/Support/MenuShapes.h"

#include "tests/Support/FakeAccessibleTree.h"

namespace tavrix::test {

namespace {

using ShapeRole = platform::AccessibleRole;
constexpr std::uint32_t shapeFrameRole = 23;
constexpr std::uint32_t shapeFillerRole = 20;
constexpr std::uint32_t shapeSeparatorRole = 49;

QString qtBinding(const MenuShapes::Item &item)
{
    if (!item.shortcut.isEmpty())
        return item.shortcut;
    return item.mnemonic.isNull() ? QString() : QStringLiteral("Alt+") + item.mnemonic;
}

void addQtItems(FakeAccessibleTree &tree, int popup, const QList<MenuShapes::Item> &items)
{
    for (const MenuShapes::Item &item : items) {
        const int node = tree.add(popup, ShapeRole::menuItem, item.title, qtBinding(item));
        if (!item.submenu.isEmpty())
            addQtItems(tree, tree.add(node, ShapeRole::popupMenu), item.submenu);
    }
}

void addGtkItems(FakeAccessibleTree &tree, int menu, const QList<MenuShapes::Item> &items)
{
    for (const MenuShapes::Item &item : items) {
        if (item.title.isEmpty() && item.submenu.isEmpty()) {
            tree.addWithRole(menu, shapeSeparatorRole);
            continue;
        }
        const int node = tree.add(menu, item.submenu.isEmpty() ? ShapeRole::menuItem : ShapeRole::menu, item.title, MenuShapes::gtkBinding(item));
        addGtkItems(tree, node, item.submenu);
    }
}

} // namespace

QList<MenuShapes::Menu> MenuShapes::fixtureMenus()
{
    Item chain{QStringLiteral("Sixth"), {}, {}, {{QStringLiteral("Deeper"), QStringLiteral("Ctrl+6")}}};
    chain = {QStringLiteral("Fifth"), {}, {}, {{QStringLiteral("Deep"), QStringLiteral("Ctrl+5")}, chain}};
    for (const char *title : {"Fourth", "Third", "Second", "First"})
        chain = {QString::fromLatin1(title), {}, {}, {chain}};
    return {
        {QStringLiteral("File"),
         {{QStringLiteral("New"), QStringLiteral("Ctrl+N")},
          {QStringLiteral("Open…"), QStringLiteral("Ctrl+O")},
          {},
          {QStringLiteral("Save As…"), QStringLiteral("Ctrl+Shift+S")},
          {QStringLiteral("Quit"), QStringLiteral("Ctrl+Q")},
          {QStringLiteral("Properties"), {}, QLatin1Char('r')}}},
        {QStringLiteral("Format"), {{QStringLiteral("Font"), {}, {}, {{QStringLiteral("Bold"), QStringLiteral("Ctrl+B")}}}}},
        {QStringLiteral("Nested"), {chain}},
        {QString(), {{QStringLiteral("Under"), QStringLiteral("Ctrl+U")}}},
    };
}

QStringList MenuShapes::fixtureLines()
{
    return {
        QStringLiteral("File: New = Ctrl+N"),
        QStringLiteral("File: Open… = Ctrl+O"),
        QStringLiteral("File: Save As… = Ctrl+Shift+S"),
        QStringLiteral("File: Quit = Ctrl+Q"),
        QStringLiteral("Format: Font ▸ Bold = Ctrl+B"),
        QStringLiteral("Nested: First ▸ Second ▸ Third ▸ Fourth ▸ Fifth ▸ Deep = Ctrl+5"),
    };
}

QList<ShortcutGroup> MenuShapes::fixtureGroups()
{
    QList<ShortcutGroup> groups;
    for (const QString &line : fixtureLines()) {
        const QString title = line.section(QStringLiteral(": "), 0, 0);
        const QString entry = line.section(QStringLiteral(": "), 1);
        if (groups.isEmpty() || groups.back().title != title)
            groups.append({QUuid::createUuid(), title, {}});
        groups.back().entries.append({QUuid::createUuid(), entry.section(QStringLiteral(" = "), 0, 0), entry.section(QStringLiteral(" = "), 1)});
    }
    return groups;
}

int MenuShapes::addWindow(FakeAccessibleTree &tree, int application, const QList<Menu> &menus, Shape shape)
{
    const int window = tree.addWithRole(application, shapeFrameRole, QStringLiteral("Menus"));
    if (shape == Shape::qt) {
        const int bar = tree.add(window, ShapeRole::menuBar);
        for (const Menu &menu : menus)
            addQtItems(tree, tree.add(tree.add(bar, ShapeRole::menuItem, menu.title), ShapeRole::popupMenu), menu.items);
    } else {
        const int bar = tree.add(tree.addWithRole(window, shapeFillerRole), ShapeRole::menuBar);
        for (const Menu &menu : menus)
            addGtkItems(tree, tree.add(bar, ShapeRole::menu, menu.title, QStringLiteral(";;")), menu.items);
    }
    return window;
}

QStringList MenuShapes::lines(const QList<ShortcutGroup> &groups)
{
    QStringList out;
    for (const ShortcutGroup &group : groups)
        for (const ShortcutEntry &entry : group.entries)
            out << group.title + QStringLiteral(": ") + entry.name + QStringLiteral(" = ") + entry.keys;
    return out;
}

QString MenuShapes::gtkBinding(const Item &item)
{
    const QString mnemonic = item.mnemonic.isNull() ? QString() : QString(item.mnemonic);
    QString accelerator;
    const QStringList parts = item.shortcut.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const QString &part = parts.at(index);
        if (index + 1 < parts.size())
            accelerator += part == QLatin1String("Ctrl") ? QStringLiteral("<Primary>") : QStringLiteral("<%1>").arg(part);
        else
            accelerator += part.size() == 1 ? part.toLower() : part;
    }
    return mnemonic + QLatin1Char(';') + (mnemonic.isEmpty() ? QString() : QStringLiteral("<Alt>f:") + mnemonic) + QLatin1Char(';')
           + accelerator;
}

} // namespace tavrix::test
