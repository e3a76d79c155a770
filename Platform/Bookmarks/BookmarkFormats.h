#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tavrix::platform {

// Browsers' bookmark files read with SQLite (Firefox's places database) and libplist (Safari's
// property lists). They live in a module of their own (libtavrix-bookmarks.so beside the
// executable), opened by the first import: a process that never imports maps neither.
// Callable from any thread.
class BookmarkFormats {
public:
    // One row of Firefox's bookmarks table with its place's address.
    struct PlacesRow {
        qint64 id = 0;
        qint64 parent = 0;
        int type = 0;
        qint64 position = 0;
        std::optional<QString> title;
        QString guid;
        std::optional<QString> url;
    };
    // How much of a places database one read takes before it stops with `tooLarge`.
    struct PlacesLimits {
        qint64 maxRows = 0;
        // One title or address.
        qint64 maxValueBytes = 0;
        // Every title and address together.
        qint64 maxTotalBytes = 0;
    };
    enum class PlacesFailure { notPlaces, tooLarge, stopped };
    // Asked on the reading thread every few thousand of SQLite's steps, from the opening of the
    // file to the last row: true stops the read with `stopped`.
    using PlacesStop = std::function<bool()>;
    // One bookmark of a Safari property list and its innermost folder's title.
    struct Leaf {
        QString url;
        QString title;
        QString group;
    };

    virtual ~BookmarkFormats() = default;

    // Every row of the database at `path`, opened read-only and distrusting its schema;
    // `notPlaces` when the file is no database with Firefox's tables (plain tables: no views, no
    // virtual tables, no hidden or generated columns), `tooLarge` past one of `limits`,
    // `stopped` when `stop` said so.
    virtual std::variant<std::vector<PlacesRow>, PlacesFailure> placesRows(const QString &path, const PlacesLimits &limits,
                                                                           const PlacesStop &stop) = 0;
    // The bookmarks of a property list (XML or binary), the bookmarks bar and menu adding no
    // group and the Reading List left out; nothing when the bytes are no property list with a
    // dictionary at the top. Walks with a stack of its own.
    virtual std::optional<std::vector<Leaf>> safariLeaves(const QByteArray &bytes) = 0;

    // The module's readers, the module opened by the first call; or why there are none. Safe
    // from any thread.
    static std::variant<BookmarkFormats *, QString> loaded();
};

// The module's entry point.
using BookmarkFormatsEntry = BookmarkFormats *(*)();
inline constexpr char bookmarksModuleFile[] = "libtavrix-bookmarks.so";
inline constexpr char bookmarkFormatsSymbol[] = "tavrix_bookmark_formats";

} // namespace tavrix::platform
