#pragma once

#include "DAVev/Shortcuts/ShortcutScan.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrix::test {

class FakeAccessibleTree;

// Menus described once and built into a fake accessibility tree the way Qt or GTK 3 publish
// them: Qt hangs a popup menu holding the items under each item, GTK puts the items directly
// under an item of role menu.
class MenuShapes {
public:
    struct Item {
        QString title;        // empty: a separator
        QString shortcut;     // portable text, "Ctrl+Shift+S"; empty: none
        QChar mnemonic = {};  // what the toolkit answers for an item without a shortcut
        QList<Item> submenu;
    };
    struct Menu {
        QString title;
        QList<Item> items;
    };
    enum class Shape { qt, gtk };

    // The fixture windows' menus: File, Format ▸ Font ▸ Bold, a chain of six nested submenus
    // and an untitled menu.
    static QList<Menu> fixtureMenus();
    // What a scan of them lists, one "Group: name = keys" line per entry.
    static QStringList fixtureLines();
    // The same as the groups a scan makes, with new ids.
    static QList<ShortcutGroup> fixtureGroups();

    // A window with a menu bar holding `menus` under `application`; the window's index.
    static int addWindow(FakeAccessibleTree &tree, int application, const QList<Menu> &menus, Shape shape);
    static QStringList lines(const QList<ShortcutGroup> &groups);
    // GTK's "mnemonic;path;accelerator" for an item.
    static QString gtkBinding(const Item &item);
};

} // namespace tavrix::test
