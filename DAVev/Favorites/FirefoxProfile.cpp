#include "DAVev/Favorites/FirefoxProfile.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Favorites/BookmarkFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <optional>
#include <utility>

namespace tavrix {

namespace {

// "profiles.ini" is small; anything larger is not Firefox's.
constexpr qint64 maxIniBytes = 1024 * 1024;

struct IniSection {
    QString name;
    QMap<QString, QString> values;
};

QList<IniSection> iniSections(const QByteArray &bytes)
{
    QList<IniSection> sections;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections << IniSection{line.mid(1, line.size() - 2), {}};
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && !sections.isEmpty() && !line.startsWith(u';') && !line.startsWith(u'#'))
            sections.last().values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return sections;
}

// The path the profile list names as the one in use, or nothing when it names none.
std::optional<QString> chosenPath(const QList<IniSection> &sections)
{
    for (const IniSection &section : sections)
        if (section.name.startsWith(QStringLiteral("Install")) && !section.values.value(QStringLiteral("Default")).isEmpty())
            return section.values.value(QStringLiteral("Default"));
    QStringList profiles;
    for (const IniSection &section : sections) {
        if (!section.name.startsWith(QStringLiteral("Profile")) || section.values.value(QStringLiteral("Path")).isEmpty())
            continue;
        if (section.values.value(QStringLiteral("Default")) == QStringLiteral("1"))
            return section.values.value(QStringLiteral("Path"));
        profiles << section.values.value(QStringLiteral("Path"));
    }
    if (profiles.size() == 1)
        return profiles.front();
    return std::nullopt;
}

bool isInside(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty() && path.startsWith(canonicalFolder + u'/');
}

// The profile's folder once resolved, when it stays where it must.
std::variant<QString, BookmarkImportError> resolvedProfile(const QString &root, const QString &named)
{
    const bool absolute = QDir::isAbsolutePath(named);
    const QString resolved = QFileInfo(absolute ? named : root + u'/' + named).canonicalFilePath();
    if (resolved.isEmpty())
        return BookmarkImportError::notInstalled;
    if (!isInside(resolved, absolute ? QDir::homePath() : root)) {
        Log::error(QStringLiteral("bookmark"), QStringLiteral("firefox: profile path %1 leaves %2, not read").arg(named, absolute ? QDir::homePath() : root));
        return BookmarkImportError::notInstalled;
    }
    return resolved;
}

} // namespace

QStringList FirefoxProfile::roots()
{
    const QString home = QDir::homePath();
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    return {home + QStringLiteral("/.mozilla/firefox"), config + QStringLiteral("/mozilla/firefox"),
            home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"), home + QStringLiteral("/snap/firefox/common/.mozilla/firefox")};
}

std::variant<QString, BookmarkImportError> FirefoxProfile::folder()
{
    std::optional<BookmarkImportError> firstError;
    for (const QString &root : roots()) {
        const std::variant<QByteArray, BookmarkImportError> ini = BookmarkFile::read(root + QStringLiteral("/profiles.ini"), maxIniBytes);
        if (const auto *error = std::get_if<BookmarkImportError>(&ini)) {
            if (*error == BookmarkImportError::permissionDenied && !firstError)
                firstError = *error;
            continue;
        }
        if (const std::optional<QString> named = chosenPath(iniSections(std::get<QByteArray>(ini))))
            return resolvedProfile(root, *named);
    }
    return firstError.value_or(BookmarkImportError::notInstalled);
}

} // namespace tavrix
