#pragma once

#include "DAVev/Favorites/BookmarkAddResult.h"
#include "DAVev/Favorites/Favorite.h"
#include "DAVev/Favorites/FavoritesDocument.h"
#include "DAVev/Favorites/ImportedBookmark.h"
#include "Platform/Files/SaveState.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

namespace tavrix {

// Every favourite (newest first) and the ordered group names, kept in "favorites.json" through
// SafeStore. Addresses are compared by their normalised form, which each favourite keeps
// beside it so that a check never re-normalises the list. Every change saves at once and is
// announced once per list it changed. Each save's outcome goes to `saveState`; a failed one
// keeps the change in memory, written again at the next change, when its SaveLedger retries,
// and at quit. An in-memory store neither reads nor writes a file. Main thread only.
class FavoritesStore : public QObject {
    Q_OBJECT
public:
    enum class Storage { file, inMemory };

    struct ImportCounts {
        int added = 0;
        // Empty, already kept, or script addresses.
        int skipped = 0;
        // Left out by the bounds below.
        int refused = 0;
        // "javascript:" addresses, which never open as a favourite (counted in `skipped` too).
        int scripts = 0;
        bool operator==(const ImportCounts &) const = default;
    };

    // Far above what a person keeps; a larger file is set aside unread.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
    // What an import may add: so many favourites in all, titles and addresses of at most so
    // many characters, and never so much that the saved document would pass `maxFileBytes`.
    static constexpr qsizetype maxImportedFavorites = 100'000;
    static constexpr qsizetype maxImportedTitleLength = 1'000;
    static constexpr qsizetype maxImportedAddressLength = 8'000;

    explicit FavoritesStore(Storage storage = Storage::file, QObject *parent = nullptr);

    const QList<Favorite> &favorites() const { return m_favorites; }
    const QStringList &groups() const { return m_groups; }

    BookmarkAddResult add(const QString &url, const QString &title, const QString &group);
    bool contains(const QString &url) const;
    // Trimmed; false for an empty or existing name.
    bool createGroup(const QString &name);
    void renameGroup(const QString &oldName, const QString &newName);
    void deleteGroup(const QString &name);
    void deleteGroupAndBookmarks(const QString &name);
    void togglePin(const QUuid &id);
    void move(const QUuid &id, const QString &group);
    void remove(const QUuid &id);
    // No duplicate check: an edit may give two favourites the same address.
    void update(const QUuid &id, const QString &url, const QString &title);
    void clearAll();
    // Adds, newest first, each bookmark whose address is neither empty, a script, nor already
    // kept (this import's earlier ones included), within the import bounds above; saves once
    // when anything was added.
    ImportCounts importing(const QList<ImportedBookmark> &bookmarks);
    // Takes both lists as they are (the sync's result).
    void replace(const QList<Favorite> &favorites, const QStringList &groups);

    platform::SaveState &saveState() { return m_saveState; }
    // The favourites and groups of the file that did not decode: set aside, kept in the file.
    UnreadRecords::Notice setAside() const;

    // Trimmed; scheme and host lower-cased when the address has an authority, the whole text
    // otherwise or when it holds characters no address may hold unescaped; trailing "/" removed.
    static QString normalizedURL(const QString &url);

signals:
    void favoritesChanged();
    void groupsChanged();

private:
    void load();
    void save();
    qsizetype indexOf(const QUuid &id) const;
    static Favorite newFavorite(const QString &url, const QString &title, const QString &group);
    void insertNew(const QString &url, const QString &title, const QString &group);
    // Puts `favorites` (with their normalised addresses) before the kept ones, last first.
    void prependInReverse(QList<Favorite> favorites, QStringList normalized);
    // Moves every favourite of group `from` to `to`; true when any moved.
    bool retag(const QString &from, const QString &to);
    // Appends a non-empty group not yet listed; true when it did.
    bool noteGroup(const QString &group);
    void setFavorites(QList<Favorite> favorites);
    void keepUnreadBeside();
    FavoritesDocument unreadDocument() const;

    bool m_inMemory;
    platform::SaveState m_saveState{QStringLiteral("favorites.json")};
    QList<Favorite> m_favorites;
    // The normalised address of each favourite, index for index.
    QStringList m_normalized;
    QStringList m_groups;
    UnreadRecords m_unreadFavorites;
    UnreadRecords m_unreadGroups;
    QString m_unreadKeptIn;
};

} // namespace tavrix
