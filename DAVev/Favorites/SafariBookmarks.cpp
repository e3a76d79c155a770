#include "DAVev/Favorites/SafariBookmarks.h"

#include "DAVev/Core/Log.h"
#include "Platform/Bookmarks/BookmarkFormats.h"

namespace tavrix {

std::optional<QList<ImportedBookmark>> SafariBookmarks::read(const QByteArray &bytes)
{
    auto formats = platform::BookmarkFormats::loaded();
    if (const auto *failure = std::get_if<QString>(&formats)) {
        Log::error(QStringLiteral("bookmark"), *failure);
        return std::nullopt;
    }
    const auto leaves = std::get<platform::BookmarkFormats *>(formats)->safariLeaves(bytes);
    if (!leaves)
        return std::nullopt;
    QList<ImportedBookmark> out;
    out.reserve(qsizetype(leaves->size()));
    for (const platform::BookmarkFormats::Leaf &leaf : *leaves)
        out << ImportedBookmark{leaf.url, leaf.title, leaf.group};
    return out;
}

} // namespace tavrix
