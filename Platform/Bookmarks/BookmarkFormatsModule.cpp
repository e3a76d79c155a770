// Built into libtavrix-bookmarks.so, never into the application (see BookmarkFormats.h).
#include "Platform/Bookmarks/BookmarkFormats.h"

#include <QFile>

#include <plist/plist.h>
#include <sqlite3.h>

#include <memory>

namespace tavrix::platform {

namespace {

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

std::unique_ptr<sqlite3, SqliteClose> openReadOnly(const QString &path)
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

// Only plain tables are read: a view or a virtual table of that name could run any query (an
// endless one too), and a generated column runs its expression for every row read.
bool hasPlacesTables(sqlite3 *db)
{
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT (SELECT count(*) FROM pragma_table_list WHERE schema = 'main' AND type = 'table'"
                           " AND name IN ('moz_bookmarks', 'moz_places')) = 2"
                           " AND NOT EXISTS (SELECT 1 FROM pragma_table_xinfo('moz_bookmarks') WHERE hidden <> 0)"
                           " AND NOT EXISTS (SELECT 1 FROM pragma_table_xinfo('moz_places') WHERE hidden <> 0)",
                           -1, &prepared, nullptr)
        != SQLITE_OK)
        return false;
    const std::unique_ptr<sqlite3_stmt, StatementFinalize> statement(prepared);
    return sqlite3_step(prepared) == SQLITE_ROW && sqlite3_column_int(prepared, 0) == 1;
}

// The caller's stop, asked by SQLite's progress handler; once it has said stop, it stays so.
struct StopWatch {
    const BookmarkFormats::PlacesStop &stop;
    bool fired = false;
};

int askToStop(void *context)
{
    auto *watch = static_cast<StopWatch *>(context);
    watch->fired = watch->fired || watch->stop();
    return watch->fired ? 1 : 0;
}

// SQLite's steps between two questions: a few microseconds of work.
constexpr int stepsPerQuestion = 1000;

std::variant<std::vector<BookmarkFormats::PlacesRow>, BookmarkFormats::PlacesFailure> readPlaces(sqlite3 *db,
                                                                                               const BookmarkFormats::PlacesLimits &limits)
{
    using Failure = BookmarkFormats::PlacesFailure;
    if (!hasPlacesTables(db))
        return Failure::notPlaces;
    // A longer title or address fails the step with SQLITE_TOOBIG before it is read into memory.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(limits.maxValueBytes));
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT b.id, b.parent, b.type, b.position, b.title, b.guid, p.url "
                           "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk",
                           -1, &prepared, nullptr)
        != SQLITE_OK)
        return Failure::notPlaces;
    const std::unique_ptr<sqlite3_stmt, StatementFinalize> statement(prepared);
    std::vector<BookmarkFormats::PlacesRow> rows;
    qint64 textBytes = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        textBytes += sqlite3_column_bytes(prepared, 4) + sqlite3_column_bytes(prepared, 5) + sqlite3_column_bytes(prepared, 6);
        if (qint64(rows.size()) >= limits.maxRows || textBytes > limits.maxTotalBytes)
            return Failure::tooLarge;
        rows.push_back({sqlite3_column_int64(prepared, 0), sqlite3_column_int64(prepared, 1), sqlite3_column_int(prepared, 2),
                        sqlite3_column_int64(prepared, 3), columnText(prepared, 4), columnText(prepared, 5).value_or(QString()),
                        columnText(prepared, 6)});
    }
    if (step == SQLITE_TOOBIG)
        return Failure::tooLarge;
    if (step != SQLITE_DONE)
        return Failure::notPlaces;
    return rows;
}

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

struct SafariNode {
    plist_t node;
    QString group;
};

// The string under `key` of a dictionary; nothing when absent or not a string.
std::optional<QString> plistString(plist_t dictionary, const char *key)
{
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT)
        return std::nullopt;
    const plist_t value = plist_dict_get_item(dictionary, key);
    if (!value || plist_get_node_type(value) != PLIST_STRING)
        return std::nullopt;
    // Read with its length: a string may hold a NUL, which the copying reader aborts on.
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(value, &length);
    return QString::fromUtf8(text, text ? qsizetype(length) : 0);
}

// The children of a node when they are an array of dictionaries.
std::optional<std::vector<plist_t>> plistChildren(plist_t node)
{
    const plist_t children = plist_dict_get_item(node, "Children");
    if (!children || plist_get_node_type(children) != PLIST_ARRAY)
        return std::nullopt;
    std::vector<plist_t> out(plist_array_get_size(children));
    for (uint32_t i = 0; i < out.size(); ++i) {
        out[i] = plist_array_get_item(children, i);
        if (plist_get_node_type(out[i]) != PLIST_DICT)
            return std::nullopt;
    }
    return out;
}

// The group of a folder's children, or nothing for the Reading List.
std::optional<QString> childrenGroup(plist_t node, const QString &current)
{
    const std::optional<QString> title = plistString(node, "Title");
    if (!title)
        return current;
    if (*title == QStringLiteral("com.apple.ReadingList"))
        return std::nullopt;
    if (*title == QStringLiteral("BookmarksBar") || *title == QStringLiteral("BookmarksMenu"))
        return current;
    return title;
}

std::vector<BookmarkFormats::Leaf> collectSafari(plist_t top)
{
    std::vector<BookmarkFormats::Leaf> out;
    std::vector<SafariNode> stack{{top, QString()}};
    while (!stack.empty()) {
        const SafariNode current = std::move(stack.back());
        stack.pop_back();
        const std::optional<QString> url = plistString(current.node, "URLString");
        if (plistString(current.node, "WebBookmarkType") == QStringLiteral("WebBookmarkTypeLeaf") && url) {
            out.push_back({*url, plistString(plist_dict_get_item(current.node, "URIDictionary"), "title").value_or(QString()),
                           current.group});
            continue;
        }
        const std::optional<std::vector<plist_t>> children = plistChildren(current.node);
        if (!children)
            continue;
        const std::optional<QString> group = childrenGroup(current.node, current.group);
        if (!group)
            continue;
        for (auto child = children->rbegin(); child != children->rend(); ++child)
            stack.push_back({*child, *group});
    }
    return out;
}

class Readers final : public BookmarkFormats {
public:
    std::variant<std::vector<PlacesRow>, PlacesFailure> placesRows(const QString &path, const PlacesLimits &limits,
                                                                   const PlacesStop &stop) override
    {
        const std::unique_ptr<sqlite3, SqliteClose> db = openReadOnly(path);
        if (!db)
            return PlacesFailure::notPlaces;
        StopWatch watch{stop};
        sqlite3_progress_handler(db.get(), stepsPerQuestion, askToStop, &watch);
        auto rows = readPlaces(db.get(), limits);
        if (watch.fired)
            return PlacesFailure::stopped;
        return rows;
    }

    std::optional<std::vector<Leaf>> safariLeaves(const QByteArray &bytes) override
    {
        plist_t parsed = nullptr;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &parsed);
        const std::unique_ptr<void, PlistFree> top(parsed);
        if (!top || plist_get_node_type(top.get()) != PLIST_DICT)
            return std::nullopt;
        return collectSafari(top.get());
    }
};

} // namespace

} // namespace tavrix::platform

extern "C" __attribute__((visibility("default"))) tavrix::platform::BookmarkFormats *tavrix_bookmark_formats()
{
    static tavrix::platform::Readers readers;
    return &readers;
}
