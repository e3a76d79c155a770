#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrix {

// One installed application as the binding picker lists it. `path` is its .desktop file,
// which is what a launch binding stores; `id` equals `path`.
struct AppEntry {
    QString id;
    QString name;
    QString path;

    bool operator==(const AppEntry &other) const = default;
};

inline size_t qHash(const AppEntry &entry, size_t seed = 0)
{
    return qHashMulti(seed, entry.id, entry.name, entry.path);
}

// Lists the applications of the XDG application folders. Stateless: every call reads the
// folders again, so newly installed applications show at the next look.
class AppScanner {
public:
    // The applications shown in menus, named in the interface language, in its collation
    // order (case-insensitive, stable). Never fails: unreadable folders and files add nothing.
    static QList<AppEntry> installedApps();
    static QList<AppEntry> installedApps(const QStringList &directories);

    // "$XDG_DATA_HOME/applications", then "applications" in each of $XDG_DATA_DIRS, in
    // precedence order: an entry shadows entries of the same file name in later folders.
    static QStringList directories();

    // Stable sort by `name` under the collation of the language `code`, ignoring case.
    static void sortByName(QList<AppEntry> &entries, const QString &code);
};

} // namespace tavrix
