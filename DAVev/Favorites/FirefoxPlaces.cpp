#include "DAVev/Favorites/FirefoxPlaces.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Favorites/BookmarkFile.h"
#include "DAVev/Favorites/BookmarkLimits.h"
#include "Platform/Bookmarks/BookmarkFormats.h"
#include "Platform/Files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace tavrix {

namespace {

constexpr int bookmarkType = 1;
constexpr int folderType = 2;

using PlacesRow = platform::BookmarkFormats::PlacesRow;

struct PlacesTree {
    QHash<qint64, PlacesRow> rows;
    // Each folder's children as (position, id), in the order shown.
    QHash<qint64, std::vector<std::pair<qint64, qint64>>> children;
};

// What the import reports for a read that failed, with the reason in the log.
BookmarkImportError errorFor(platform::BookmarkFormats::PlacesFailure failure, const BookmarkReadBudget &budget)
{
    switch (failure) {
    case platform::BookmarkFormats::PlacesFailure::tooLarge:
        Log::error(QStringLiteral("bookmark"), QStringLiteral("firefox: places.sqlite passes the import's limits (%1 rows, %2 bytes a value, %3 bytes in all)")
                                                   .arg(BookmarkLimits::maxRows)
                                                   .arg(BookmarkLimits::maxValueBytes)
                                                   .arg(BookmarkLimits::maxTotalBytes));
        return BookmarkImportError::tooLarge;
    case platform::BookmarkFormats::PlacesFailure::stopped:
        Log::error(QStringLiteral("bookmark"), budget.cancelled() ? QStringLiteral("firefox: the read of places.sqlite was stopped at quit")
                                                                  : QStringLiteral("firefox: reading places.sqlite took over %1 s and was stopped")
                                                                        .arg(BookmarkReadBudget::allowed.count()));
        return BookmarkImportError::stopped;
    case platform::BookmarkFormats::PlacesFailure::notPlaces:
        break;
    }
    return BookmarkImportError::parseFailed;
}

// Every row of the bookmarks table with its address, within BookmarkLimits and `budget`;
// `parseFailed` when the file is no database with Firefox's tables or the readers' module
// cannot be loaded.
std::variant<PlacesTree, BookmarkImportError> queryTree(const QString &path, const BookmarkReadBudget &budget)
{
    auto formats = platform::BookmarkFormats::loaded();
    if (const auto *failure = std::get_if<QString>(&formats)) {
        Log::error(QStringLiteral("bookmark"), *failure);
        return BookmarkImportError::parseFailed;
    }
    auto rows = std::get<platform::BookmarkFormats *>(formats)->placesRows(
        path, {BookmarkLimits::maxRows, BookmarkLimits::maxValueBytes, BookmarkLimits::maxTotalBytes},
        [&budget] { return budget.over(); });
    if (const auto *failure = std::get_if<platform::BookmarkFormats::PlacesFailure>(&rows))
        return errorFor(*failure, budget);
    PlacesTree tree;
    for (PlacesRow &row : std::get<std::vector<PlacesRow>>(rows)) {
        tree.children[row.parent].emplace_back(row.position, row.id);
        tree.rows.insert(row.id, std::move(row));
    }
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

std::variant<QList<ImportedBookmark>, BookmarkImportError> FirefoxPlaces::read(const QString &profileFolder,
                                                                          const BookmarkReadBudget &budget)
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
    const auto tree = queryTree(copy, budget);
    if (const auto *error = std::get_if<BookmarkImportError>(&tree))
        return *error;
    return collectPlaces(std::get<PlacesTree>(tree));
}

} // namespace tavrix
