// Feeds arbitrary bytes to the readers of the browsers' bookmark files. The first byte picks the
// reader (its value modulo 3): 0 an HTML bookmark export, 1 a Safari property list, 2 a
// Chromium "Bookmarks" document. A reader may refuse the bytes but must never crash, trip a
// sanitizer or hang; the HTML reader gives only addresses that begin with "http".
#include "DAVev/Favorites/ChromeBookmarks.h"
#include "DAVev/Favorites/HtmlBookmarks.h"
#include "DAVev/Favorites/SafariBookmarks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrix;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void readHtml(const QByteArray &bytes)
{
    for (const ImportedBookmark &bookmark : HtmlBookmarks::read(bytes))
        require(bookmark.url.startsWith(QStringLiteral("http")) && bookmark.group.isEmpty(), "an HTML link is a web address without a group");
}

void readChrome(const QByteArray &bytes)
{
    ChromeBookmarks::read(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: readHtml(rest); break;
    case 1: SafariBookmarks::read(rest); break;
    default: readChrome(rest); break;
    }
    return 0;
}
