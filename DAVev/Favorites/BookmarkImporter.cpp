#include "DAVev/Favorites/BookmarkImporter.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Favorites/BookmarkFile.h"
#include "DAVev/Favorites/ChromeBookmarks.h"
#include "DAVev/Favorites/FirefoxPlaces.h"
#include "DAVev/Favorites/FirefoxProfile.h"
#include "DAVev/Favorites/HtmlBookmarks.h"
#include "DAVev/Favorites/SafariBookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrix {

namespace {

using ReadResult = std::variant<QList<ImportedBookmark>, BookmarkImportError>;

ReadResult readFirefox(const BookmarkReadBudget &budget)
{
    const std::variant<QString, BookmarkImportError> profile = FirefoxProfile::folder();
    if (const auto *error = std::get_if<BookmarkImportError>(&profile))
        return *error;
    return FirefoxPlaces::read(std::get<QString>(profile), budget);
}

void logChromeRefusal(const QString &path, BookmarkImportError error, const BookmarkReadBudget &budget)
{
    if (error == BookmarkImportError::tooDeep)
        Log::error(QStringLiteral("bookmark"),
                   QStringLiteral("chrome: %1 nests folders deeper than %2 levels").arg(path).arg(ChromeBookmarks::maxFolderDepth));
    else if (error == BookmarkImportError::stopped)
        Log::error(QStringLiteral("bookmark"), budget.cancelled()
                                                   ? QStringLiteral("chrome: the read of %1 was stopped at quit").arg(path)
                                                   : QStringLiteral("chrome: reading %1 took over %2 s and was stopped")
                                                         .arg(path)
                                                         .arg(BookmarkReadBudget::allowed.count()));
}

ReadResult readChrome(const BookmarkReadBudget &budget)
{
    for (const QString &path : BookmarkImporter::chromeFiles()) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            continue;
        const std::variant<QByteArray, BookmarkImportError> bytes = BookmarkFile::read(path, BookmarkImporter::maxChromeBytes);
        if (const auto *error = std::get_if<BookmarkImportError>(&bytes))
            return *error;
        ReadResult bookmarks = ChromeBookmarks::read(std::get<QByteArray>(bytes), budget);
        if (const auto *error = std::get_if<BookmarkImportError>(&bookmarks))
            logChromeRefusal(path, *error, budget);
        return bookmarks;
    }
    return BookmarkImportError::notInstalled;
}

} // namespace

QStringList BookmarkImporter::chromeFiles()
{
    const QString home = QDir::homePath();
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const QString profile = QStringLiteral("/Default/Bookmarks");
    return {config + QStringLiteral("/google-chrome") + profile, config + QStringLiteral("/chromium") + profile,
            home + QStringLiteral("/.var/app/com.google.Chrome/config/google-chrome") + profile,
            home + QStringLiteral("/.var/app/org.chromium.Chromium/config/chromium") + profile};
}

ReadResult BookmarkImporter::read(BookmarkBrowser browser, const BookmarkReadBudget &budget)
{
    return browser == BookmarkBrowser::chrome ? readChrome(budget) : readFirefox(budget);
}

std::variant<QList<ImportedBookmark>, QString> BookmarkImporter::parse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QStringLiteral("html") && suffix != QStringLiteral("htm")) {
        if (const auto safari = SafariBookmarks::read(bytes); safari && !safari->isEmpty())
            return *safari;
        if (auto chrome = ChromeBookmarks::read(bytes); std::holds_alternative<QList<ImportedBookmark>>(chrome)
                                                        && !std::get<QList<ImportedBookmark>>(chrome).isEmpty())
            return std::get<QList<ImportedBookmark>>(std::move(chrome));
    }
    return HtmlBookmarks::read(bytes);
}

} // namespace tavrix
