#include "DAVev/Favorites/FirefoxPlaces.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Favorites/BookmarkFile.h"
#include "DAVev/Favorites/BookmarkLimits.h"
#include "Platform/Files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace tavrix {

namespace {

constexpr int bookmarkType = 1;
constexpr int folderType = 2;

struct PlacesRow {
    qint64 id = 0;
    qint64 parent = 0;
    int type = 0;
    qint64 position = 0;
    std::optional<QString> title;
    QString guid;
    std::optional<QString> url;
};

struct PlacesTree {
    QHash<qint64, PlacesRow> rows;
    // Each folder's children as (position, id), in the order shown.
    QHash<qint64, std::vector<std::pair<qint64, qint64>>> children;
};

struct SqliteClose {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalize {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

std::optional<QString> columnText(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

std::unique_ptr<sqlite3, SqliteClose> openCopy(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, SqliteClose> owned(db);
    if (owned) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    }
    return owned;
}

// Only real tables are read: a view of that name could run any query, an endless one too.
bool hasPlacesTables(sqlite3 *db)
{
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('moz_bookmarks', 'moz_places')",
                           -1, &prepared, nullptr)
        != SQLITE_OK)
        return false;
    const std::unique_ptr<sqlite3_stmt, StatementFinalize> statement(prepared);
    return sqlite3_step(prepared) == SQLITE_ROW && sqlite3_column_int(prepared, 0) == 2;
}

// Every row of the bookmarks table with its address, within BookmarkLimits; `parseFailed` when
// the file is no database with Firefox's tables.
std::variant<PlacesTree, BookmarkImportError> queryTree(const QString &path)
{
    const std::unique_ptr<sqlite3, SqliteClose> db = openCopy(path);
    if (!db || !hasPlacesTables(db.get()))
        return BookmarkImportError::parseFailed;
    // A longer title or address fails the step with SQLITE_TOOBIG before it is read into memory.
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, int(BookmarkLimits::maxValueBytes));
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(db.get(),
                           "SELECT b.id, b.parent, b.type, b.position, b.title, b.guid, p.url "
                           "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk",
                           -1, &prepared, nullptr)
        != SQLITE_OK)
        return BookmarkImportError::parseFailed;
    const std::unique_ptr<sqlite3_stmt, StatementFinalize> statement(prepared);
    PlacesTree tree;
    qint64 textBytes = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        textBytes += sqlite3_column_bytes(prepared, 4) + sqlite3_column_bytes(prepared, 5) + sqlite3_column_bytes(prepared, 6);
        if (tree.rows.size() >= BookmarkLimits::maxRows || textBytes > BookmarkLimits::maxTotalBytes)
            return BookmarkImportError::tooLarge;
        PlacesRow row{sqlite3_column_int64(prepared, 0),   sqlite3_column_int64(prepared, 1), sqlite3_column_int(prepared, 2),
                      sqlite3_column_int64(prepared, 3),   columnText(prepared, 4),          columnText(prepared, 5).value_or(QString()),
                      columnText(prepared, 6)};
        tree.children[row.parent].emplace_back(row.position, row.id);
        tree.rows.insert(row.id, std::move(row));
    }
    if (step == SQLITE_TOOBIG)
        return BookmarkImportError::tooLarge;
    if (step != SQLITE_DONE)
        return BookmarkImportError::parseFailed;
    for (auto &entries : tree.children)
        std::sort(entries.begin(), entries.end());
    return tree;
}

struct PlacesNode {
    qint64 id;
    QString group;
};

void collectRoot(const PlacesTree &tree, qint64 root, QSet<qint64> &seen, QList<ImportedBookmark> &out)
{
    std::vector<PlacesNode> stack{{root, QString()}};
    bool isRoot = true;
    while (!stack.empty()) {
        const PlacesNode current = std::move(stack.back());
        stack.pop_back();
        if (seen.contains(current.id))
            continue;
        seen.insert(current.id);
        const auto found = tree.rows.constFind(current.id);
        if (found == tree.rows.cend())
            continue;
        const PlacesRow &row = *found;
        if (row.type == bookmarkType) {
            if (row.url && !row.url->startsWith(QStringLiteral("place:")))
                out << ImportedBookmark{*row.url, row.title.value_or(QString()), current.group};
            continue;
        }
        if (row.type != folderType)
            continue;
        const QString group = isRoot ? QString() : row.title.value_or(current.group);
        isRoot = false;
        const auto children = tree.children.constFind(current.id);
        if (children == tree.children.cend())
            continue;
        for (auto child = children->rbegin(); child != children->rend(); ++child)
            stack.push_back({child->second, group});
    }
}

QList<ImportedBookmark> collectPlaces(const PlacesTree &tree)
{
    QHash<QString, qint64> roots;
    for (const PlacesRow &row : tree.rows)
        roots.insert(row.guid, row.id);
    // The tags root is marked seen first: tags are no bookmarks of their own.
    QSet<qint64> seen;
    if (roots.contains(QStringLiteral("tags________")))
        seen.insert(roots.value(QStringLiteral("tags________")));
    QList<ImportedBookmark> out;
    for (const char *guid : {"toolbar_____", "menu________", "unfiled_____", "mobile______"})
        if (const auto found = roots.constFind(QString::fromLatin1(guid)); found != roots.cend())
            collectRoot(tree, *found, seen, out);
    return out;
}

// The private folder of one read, 0700 from the start.
std::unique_ptr<QTemporaryDir> privateFolder()
{
    const QString cache = FirefoxPlaces::cacheFolder();
    // A fresh account may have no cache folder yet: it is made 0700, as its parents are.
    if (platform::AtomicFile::ensureFolder(cache, 0700)) {
        Log::error(QStringLiteral("bookmark"), QStringLiteral("firefox: cannot create %1").arg(cache));
        return nullptr;
    }
    auto folder = std::make_unique<QTemporaryDir>(cache + QStringLiteral("/bookmarks-XXXXXX"));
    return folder->isValid() ? std::move(folder) : nullptr;
}

} // namespace

QString FirefoxPlaces::cacheFolder()
{
    return qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache")) + QStringLiteral("/Tavrix");
}

std::variant<QList<ImportedBookmark>, BookmarkImportError> FirefoxPlaces::read(const QString &profileFolder)
{
    const std::unique_ptr<QTemporaryDir> folder = privateFolder();
    if (!folder)
        return BookmarkImportError::notInstalled;
    const QString source = profileFolder + QStringLiteral("/places.sqlite");
    const QString copy = folder->filePath(QStringLiteral("places.sqlite"));
    const auto copied = BookmarkFile::copy(source, maxFileBytes, copy);
    if (const auto *error = std::get_if<BookmarkImportError>(&copied))
        return *error;
    const QString wal = source + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) || QFileInfo(wal).isSymLink()) {
        const auto walCopied = BookmarkFile::copy(wal, maxFileBytes, copy + QStringLiteral("-wal"));
        if (const auto *error = std::get_if<BookmarkImportError>(&walCopied))
            return *error;
    }
    const auto tree = queryTree(copy);
    if (const auto *error = std::get_if<BookmarkImportError>(&tree)) {
        if (*error == BookmarkImportError::tooLarge)
            Log::error(QStringLiteral("bookmark"), QStringLiteral("firefox: places.sqlite passes the import's limits (%1 rows, %2 bytes a value, %3 bytes in all)")
                                                       .arg(BookmarkLimits::maxRows)
                                                       .arg(BookmarkLimits::maxValueBytes)
                                                       .arg(BookmarkLimits::maxTotalBytes));
        return *error;
    }
    return collectPlaces(std::get<PlacesTree>(tree));
}

} // namespace tavrix
