#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// One completion or one recent path.
struct GoToFolderEntry {
    QString path;
    // Whether the path named a folder (links followed) when the entry was made.
    bool isDir = false;

    QString name() const;
    bool operator==(const GoToFolderEntry &) const = default;
};

// The file-system half of go-to-folder: completing a typed path and testing stored ones.
// Pure functions of their arguments and the disk, safe on any thread; the process's working
// folder never plays a role (a relative path is taken against "/").
class GoToFolder {
public:
    static constexpr int panelLimit = 8;
    static constexpr int recentsLimit = 10;

    // Spaces and tabs trimmed from both ends; line breaks stay.
    static QString trimmed(const QString &text);
    // "~" and "~/…" are the home folder, "~user" that user's; an unknown user stays as typed.
    static QString expandTilde(const QString &path);
    // The trimmed, expanded text, and the same made absolute against "/".
    static QString typedPath(const QString &text) { return expandTilde(trimmed(text)); }
    static QString absolute(const QString &path);
    // Whether the path names a folder (links followed); nothing when nothing is there.
    static std::optional<bool> folderFlag(const QString &path);

    // The entries of the typed path's folder whose names begin with its last component
    // (case-insensitive), folders first, each group in the locale's order; at most `limit`.
    static QList<GoToFolderEntry> completions(const QString &text, int limit);
    // The paths that exist now, in order, with their folder flags.
    static QList<GoToFolderEntry> existing(const QStringList &paths);
    // `stored` with `path` moved or put in front, at most ten long.
    static QStringList withRecent(QStringList stored, const QString &path);
};

} // namespace tavrix
