#include "DAVev/Favorites/FavoritesHub.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/BookmarkImporter.h"
#include "DAVev/Favorites/BookmarkLimits.h"
#include "DAVev/Favorites/ChromeBookmarks.h"
#include "Platform/Accessibility/AtspiBrowserPages.h"

namespace tavrix {

namespace {

const QString failureSymbol = QStringLiteral("exclamationmark.triangle.fill");

} // namespace

FavoritesHub::FavoritesHub(Services services)
    : m_services(std::move(services))
    , m_self(std::make_shared<FavoritesHub *>(this))
    , m_stopReads(std::make_shared<std::atomic_bool>(false))
    , m_reads(std::make_unique<platform::SerialQueue>(QStringLiteral("me.melnor.tavrix.bookmarks"), m_services.scheduler,
                                                      m_services.queueMode))
{
}

FavoritesHub::~FavoritesHub()
{
    *m_self = nullptr;
    // The queue joins its running read as it goes: the read stops first, so a quit is prompt.
    m_stopReads->store(true);
}

FavoritesStore &FavoritesHub::store()
{
    if (!m_store) {
        m_store = std::make_unique<FavoritesStore>();
        if (m_services.watchSaves)
            m_services.watchSaves(m_store->saveState());
        if (const UnreadRecords::Notice setAside = m_store->setAside(); setAside.count > 0 && m_services.toast)
            m_services.toast(setAside.text(), QStringLiteral("exclamationmark.triangle.fill"));
    }
    return *m_store;
}

FaviconStore &FavoritesHub::favicons()
{
    if (!m_favicons)
        m_favicons = std::make_unique<FaviconStore>(m_services.http, m_services.scheduler, m_services.queueMode);
    return *m_favicons;
}

BrowserURLReader &FavoritesHub::pageReader()
{
    if (!m_pageReader) {
        m_pages = std::make_unique<platform::AtspiBrowserPages>(m_services.accessibility, m_services.windows, m_services.scheduler,
                                                                m_services.queueMode);
        m_pageReader = std::make_unique<BrowserURLReader>(*m_pages, m_services.scheduler);
    }
    return *m_pageReader;
}

void FavoritesHub::importBookmarks(BookmarkBrowser browser)
{
    m_reads->async<ReadResult>([browser, stop = std::shared_ptr<const std::atomic_bool>(m_stopReads)] {
                                   return BookmarkImporter::read(browser, BookmarkReadBudget(stop));
                               },
                               [self = std::weak_ptr(m_self), browser](ReadResult result) {
                                   if (const auto hub = self.lock(); hub && *hub)
                                       (*hub)->finishImport(browser, result);
                               });
}

void FavoritesHub::finishImport(BookmarkBrowser browser, const ReadResult &result)
{
    if (const auto *error = std::get_if<BookmarkImportError>(&result)) {
        m_services.toast(importFailureText(*error, browser), failureSymbol);
        return;
    }
    const FavoritesStore::ImportCounts counts = store().importing(std::get<QList<ImportedBookmark>>(result));
    m_services.toast(importDoneText(counts), QStringLiteral("square.and.arrow.down"));
}

QString FavoritesHub::saveFailedText()
{
    return L(QStringLiteral("bookmark.saveFailed"));
}

QString FavoritesHub::importDoneText(const FavoritesStore::ImportCounts &counts)
{
    const QString done = Lp(QStringLiteral("bookmark.import.done"), counts.added);
    QStringList notes;
    if (counts.refused > 0)
        notes << Lp(QStringLiteral("bookmark.import.limited"), counts.refused, counts.refused, int(FavoritesStore::maxImportedFavorites),
                    int(FavoritesStore::maxImportedTitleLength), int(FavoritesStore::maxImportedAddressLength),
                    int(FavoritesStore::maxFileBytes / (1024 * 1024)));
    if (counts.scripts > 0)
        notes << Lp(QStringLiteral("bookmark.import.scripts"), counts.scripts);
    return notes.isEmpty() ? done : L(QStringLiteral("bookmark.import.doneThen"), done, notes.join(u' '));
}

QString FavoritesHub::importFailureText(BookmarkImportError error, BookmarkBrowser browser)
{
    switch (error) {
    case BookmarkImportError::notInstalled:
        return L10n::string(QStringLiteral("bookmark.import.notFound"));
    case BookmarkImportError::permissionDenied:
        return L(QStringLiteral("bookmark.import.denied"), L10n::string(QStringLiteral("bookmark.import.") + rawValue(browser)));
    case BookmarkImportError::tooLarge:
        return L(QStringLiteral("bookmark.import.tooLarge"), int(BookmarkLimits::maxRows), int(BookmarkLimits::maxValueBytes / 1024),
                 int(BookmarkLimits::maxTotalBytes / (1024 * 1024)));
    case BookmarkImportError::tooDeep:
        return L(QStringLiteral("bookmark.import.tooDeep"), ChromeBookmarks::maxFolderDepth);
    case BookmarkImportError::stopped:
        return L(QStringLiteral("bookmark.import.tooSlow"), int(BookmarkReadBudget::allowed.count()));
    case BookmarkImportError::link:
        return L10n::string(QStringLiteral("bookmark.import.link"));
    case BookmarkImportError::parseFailed:
        break;
    }
    return L10n::string(QStringLiteral("bookmark.import.failed"));
}

QCoro::Task<void> FavoritesHub::syncFavorites(FavoritesSync::Mode mode)
{
    if (!m_sync)
        m_sync = std::make_unique<FavoritesSync>(store(), m_services.account);
    const FavoritesSync::Outcome outcome = co_await m_sync->sync(mode);
    m_services.toast(outcome.message(), outcome.isSuccess() ? QStringLiteral("checkmark.circle.fill") : failureSymbol);
}

} // namespace tavrix
