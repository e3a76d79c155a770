#include "DAVev/Core/AppScanner.h"

#include "DAVev/Core/DesktopEntry.h"
#include "DAVev/Core/L10n.h"

#include <QDir>
#include <QSet>
#include <QStandardPaths>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace tavrix {

namespace {

icu::UnicodeString icuText(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

} // namespace

QList<AppEntry> AppScanner::installedApps()
{
    return installedApps(directories());
}

QList<AppEntry> AppScanner::installedApps(const QStringList &directories)
{
    const QStringList locales = DesktopEntry::localesFor(L10n::currentCode());
    QSet<QString> seenIds;
    QList<AppEntry> result;
    for (const QString &folder : directories) {
        const QDir dir(folder);
        const QStringList names = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &fileName : names) {
            if (seenIds.contains(fileName))
                continue;
            seenIds.insert(fileName);
            const QString path = dir.filePath(fileName);
            const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
            if (!entry || !entry->isListedApplication())
                continue;
            result.append({path, entry->localized(QStringLiteral("Name"), locales), path});
        }
    }
    sortByName(result, L10n::currentCode());
    return result;
}

QStringList AppScanner::directories()
{
    QStringList folders;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty())
        folders.append(dataHome + QStringLiteral("/applications"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        const QString folder = QDir::cleanPath(dir) + QStringLiteral("/applications");
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

void AppScanner::sortByName(QList<AppEntry> &entries, const QString &code)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(code.toStdString(), status);
    std::unique_ptr<icu::Collator> collator(U_SUCCESS(status) ? icu::Collator::createInstance(locale, status) : nullptr);
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(entries.begin(), entries.end(), [](const AppEntry &a, const AppEntry &b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        return;
    }
    collator->setStrength(icu::Collator::SECONDARY);
    std::stable_sort(entries.begin(), entries.end(), [&](const AppEntry &a, const AppEntry &b) {
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compare(icuText(a.name), icuText(b.name), compareStatus) == UCOL_LESS;
    });
}

} // namespace tavrix
