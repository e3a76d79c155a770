#pragma once

#include "DAVev/Favorites/BookmarkBrowser.h"
#include "DAVev/Favorites/BookmarkImportError.h"
#include "DAVev/Favorites/BrowserURLReader.h"
#include "DAVev/Favorites/FaviconStore.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/FavoritesSync.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>

namespace tavrix {

namespace platform {
class AccessibleTree;
class BrowserPages;
class WindowSystem;
} // namespace platform

class FavoritesSyncAccount;

// What the application does with favourites beyond the panels: it makes the one store, the
// site icons and the reader of the front browser's page with their first user (so that a
// start reads nothing), imports a browser's bookmarks (read on the
// "me.melnor.tavrix.bookmarks" queue within a BookmarkReadBudget, stopped when the hub goes,
// added on the main thread) and runs a sync made on the
// first request, each reporting by toast. Main thread only.
class FavoritesHub {
public:
    using Toast = std::function<void(const QString &text, const QString &symbol)>;

    struct Services {
        FavoritesSyncAccount &account;
        platform::HttpTransport &http;
        platform::Scheduler &scheduler;
        // Where the front browser's page is read from.
        platform::AccessibleTree &accessibility;
        platform::WindowSystem &windows;
        Toast toast;
        platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded;
        // Given the store's save state once it is made, for the failures to be said and retried.
        std::function<void(platform::SaveState &)> watchSaves = {};
    };

    explicit FavoritesHub(Services services);
    ~FavoritesHub();

    // Made and loaded on the first call; never reloaded.
    FavoritesStore &store();
    FavoritesStore *storeIfMade() const { return m_store.get(); }
    // The one cache of site icons, made on the first call.
    FaviconStore &favicons();
    FaviconStore *faviconsIfMade() const { return m_favicons.get(); }
    // The reader of the front browser's page over the accessibility bus, made on the first call.
    BrowserURLReader &pageReader();
    BrowserURLReader *pageReaderIfMade() const { return m_pageReader.get(); }

    void importBookmarks(BookmarkBrowser browser);
    QCoro::Task<void> syncFavorites(FavoritesSync::Mode mode);

    // The toast's text for an import that ended with `error`.
    static QString importFailureText(BookmarkImportError error, BookmarkBrowser browser);
    // The toast's text when the favourites could not be saved.
    static QString saveFailedText();
    // The toast's text for an import that ended with `counts`.
    static QString importDoneText(const FavoritesStore::ImportCounts &counts);

private:
    using ReadResult = std::variant<QList<ImportedBookmark>, BookmarkImportError>;
    void finishImport(BookmarkBrowser browser, const ReadResult &result);

    Services m_services;
    std::unique_ptr<FavoritesStore> m_store;
    std::unique_ptr<FavoritesSync> m_sync;
    std::unique_ptr<FaviconStore> m_favicons;
    std::unique_ptr<platform::BrowserPages> m_pages;
    std::unique_ptr<BrowserURLReader> m_pageReader;
    // Results of reads still queued when the hub goes are dropped.
    std::shared_ptr<FavoritesHub *> m_self;
    // Set when the hub goes: a read still running stops.
    std::shared_ptr<std::atomic_bool> m_stopReads;
    // Last: destroyed first, so that a read still running ends while the rest exists.
    std::unique_ptr<platform::SerialQueue> m_reads;
};

} // namespace tavrix
