#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace tavrix {

// One menu command that has a keyboard shortcut.
struct ShortcutEntry {
    QUuid id;
    QString name; // the submenu path and the item's title: "Font ▸ Bold"
    QString keys; // "Ctrl+Shift+S"
    bool operator==(const ShortcutEntry &) const = default;
};

// The shortcuts of one top-level menu: a title that is never empty and at least one entry.
struct ShortcutGroup {
    QUuid id;
    QString title;
    QList<ShortcutEntry> entries;
    bool operator==(const ShortcutGroup &) const = default;
};

// What one scan of an application's menus found.
struct ShortcutScan {
    enum class Kind { ready, empty, needsPermission };

    Kind kind = Kind::empty;
    QString appName;             // ready and empty: the name the caller gave
    QList<ShortcutGroup> groups; // ready: at least one
    bool noAnswer = false;       // empty: the application did not answer in time
    bool busMissing = false;     // needsPermission: the session has no accessibility bus

    static ShortcutScan ready(QString appName, QList<ShortcutGroup> groups) { return {Kind::ready, std::move(appName), std::move(groups)}; }
    static ShortcutScan empty(QString appName, bool noAnswer = false) { return {Kind::empty, std::move(appName), {}, noAnswer}; }
    static ShortcutScan needsPermission(bool busMissing) { return {Kind::needsPermission, {}, {}, false, busMissing}; }
    bool operator==(const ShortcutScan &) const = default;
};

} // namespace tavrix
