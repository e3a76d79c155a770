// One import of the capture panel in a process of its own: the browser's bookmarks read, then
// added to an empty favourites store, which saves once.
//   tavrix-bookmark-import-run firefox|chrome
// Prints "read <seconds>", "total <seconds>", "growth <megabytes>" (peak RSS above the RSS
// before the first file opened) and "added <n> skipped <n>"; exits 0 when the import ran.
#include "DAVev/Favorites/BookmarkImporter.h"
#include "DAVev/Favorites/FavoritesStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace tavrix;

namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in megabytes.
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray which = argc == 2 ? QByteArray(argv[1]) : QByteArray();
    if (which != "firefox" && which != "chrome") {
        std::fprintf(stderr, "usage: tavrix-bookmark-import-run firefox|chrome\n");
        return 2;
    }
    const double rssBefore = statusMegabytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    const auto read = BookmarkImporter::read(which == "firefox" ? BookmarkBrowser::firefox : BookmarkBrowser::chrome);
    const double readSeconds = double(clock.nsecsElapsed()) / 1e9;
    if (!std::holds_alternative<QList<ImportedBookmark>>(read)) {
        std::fprintf(stderr, "the read failed (%d)\n", int(std::get<BookmarkImportError>(read)));
        return 1;
    }
    FavoritesStore store;
    const FavoritesStore::ImportCounts counts = store.importing(std::get<QList<ImportedBookmark>>(read));
    const double totalSeconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("read %.4f\ntotal %.4f\ngrowth %.1f\nadded %d skipped %d\n", readSeconds, totalSeconds,
                statusMegabytes("VmHWM:") - rssBefore, int(counts.added), int(counts.skipped));
    return 0;
}
