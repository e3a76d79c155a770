#include "DAVev/Core/SafeStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/Log.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"
#include "Platform/Files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <sys/stat.h>

namespace tavrix {

namespace {

using platform::RegularFile;
using Refusal = RegularFile::Refusal;

constexpr qint64 noLimit = std::numeric_limits<qint64>::max();

bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

const Refusal *refusalOf(const std::variant<QByteArray, Refusal> &read)
{
    return std::get_if<Refusal>(&read);
}

// Only a regular file within the limit that opens and reads completely counts as read.
std::optional<QByteArray> readFile(const QString &path, qint64 maxBytes)
{
    auto read = RegularFile::read(path, maxBytes);
    if (refusalOf(read))
        return std::nullopt;
    return std::get<QByteArray>(std::move(read));
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

std::optional<QString> quarantine(const QString &path, QString *error = nullptr)
{
    return platform::FileQuarantine::moveAside(path, error);
}

void logStore(const QString &message)
{
    Log::error(QStringLiteral("store"), message);
}

// The document as the log names it when it is there but cannot be used: nothing of a
// refusal means its bytes did not decode.
QString unusable(const QString &name, const Refusal *refusal, qint64 maxBytes)
{
    if (!refusal)
        return QStringLiteral("undecodable ") + name;
    if (refusal->kind == Refusal::Kind::tooLarge)
        return name + QStringLiteral(" too large (%1, limit %2 bytes)").arg(refusal->detail).arg(maxBytes);
    return name + QStringLiteral(" not a regular file (") + refusal->detail + QLatin1Char(')');
}

// The backup's decoded document, when it reads and decodes.
bool backupDecodes(const QString &backup, qint64 maxBytes, const std::function<bool(const QByteArray &)> &tryDecode,
                   std::optional<QByteArray> *bytesOut = nullptr)
{
    auto bytes = readFile(backup, maxBytes);
    if (!bytes || !tryDecode(*bytes))
        return false;
    if (bytesOut)
        *bytesOut = std::move(bytes);
    return true;
}

// The unusable document cannot be moved aside, so nothing may be written over it.
bool serveBackupInPlaceOf(const QString &path, const QString &subject, const QString &reason, bool undecodable,
                          qint64 maxBytes, const std::function<bool(const QByteArray &)> &tryDecode)
{
    const QString name = fileName(path);
    logStore(subject + QStringLiteral(" could not be moved aside (") + reason + QStringLiteral(") \u2014 left in place"));
    if (!backupDecodes(SafeStore::backupPath(path), maxBytes, tryDecode))
        return false;
    logStore(name + (undecodable ? QStringLiteral(" undecodable") : QStringLiteral(" unusable"))
             + QStringLiteral(" \u2192 served from .bak"));
    return true;
}

void restoreFromBackup(const QByteArray &bytes, const QString &path)
{
    platform::AtomicFile::write(path, bytes, 0600);
    AppPaths::protectFile(path);
}

} // namespace

void SafeStore::write(const QByteArray &bytes, const QString &path)
{
    const auto current = readFile(path, noLimit);
    if (current && current->size() >= 2) {
        platform::AtomicFile::write(backupPath(path), *current, 0600);
        AppPaths::protectFile(backupPath(path));
    } else if (QString reason; !current && exists(path) && !quarantine(path, &reason)) {
        throw WriteError(QStringLiteral("Cannot write %1: it exists but cannot be read, and it could not be moved aside "
                                        "(%2). Check the permissions of the file and its folder.")
                             .arg(path, reason));
    }
    if (auto error = platform::AtomicFile::write(path, bytes, 0600))
        throw WriteError(*error);
    AppPaths::protectFile(path);
}

bool SafeStore::loadWith(const QString &path, qint64 maxBytes, const std::function<bool(const QByteArray &)> &tryDecode)
{
    const QString backup = backupPath(path);
    const QString name = fileName(path);
    if (const int swept = platform::AtomicFile::sweepLeftovers(path) + platform::AtomicFile::sweepLeftovers(backup))
        Log::event(QStringLiteral("store"), name + QStringLiteral(": removed %1 partial file(s) of writes cut off earlier").arg(swept));
    if (exists(path))
        AppPaths::protectFile(path);
    if (exists(backup))
        AppPaths::protectFile(backup);

    const auto read = RegularFile::read(path, maxBytes);
    const Refusal *refusal = refusalOf(read);
    if (refusal && refusal->kind == Refusal::Kind::missing) {
        std::optional<QByteArray> bytes;
        if (!backupDecodes(backup, maxBytes, tryDecode, &bytes))
            return false;
        logStore(name + QStringLiteral(" missing \u2192 recovered from .bak"));
        restoreFromBackup(*bytes, path);
        return true;
    }

    if (refusal && (refusal->kind == Refusal::Kind::folder || refusal->kind == Refusal::Kind::unreadable)) {
        logStore(name + QStringLiteral(" present but unreadable \u2014 not reseeding"));
        if (!backupDecodes(backup, maxBytes, tryDecode))
            return false;
        logStore(name + QStringLiteral(" unreadable \u2192 served from .bak"));
        return true;
    }

    if (!refusal && tryDecode(std::get<QByteArray>(read)))
        return true;

    // Undecodable, too large or not a regular file: set aside, never read again.
    const QString subject = unusable(name, refusal, maxBytes);
    QString reason;
    const auto quarantined = quarantine(path, &reason);
    if (!quarantined)
        return serveBackupInPlaceOf(path, subject, reason, !refusal, maxBytes, tryDecode);
    logStore(subject + QStringLiteral(" \u2192 quarantined ") + fileName(*quarantined));
    std::optional<QByteArray> backupBytes;
    if (backupDecodes(backup, maxBytes, tryDecode, &backupBytes)) {
        logStore(QStringLiteral("recovered ") + name + QStringLiteral(" from .bak"));
        restoreFromBackup(*backupBytes, path);
        return true;
    }
    if (exists(backup))
        quarantine(backup);
    return false;
}

bool SafeStore::hasPersisted(const QString &path)
{
    return exists(path) || exists(backupPath(path));
}

QList<SafeStore::Copy> SafeStore::everyCopy(const QString &path, qint64 maxBytes)
{
    const QFileInfo document(path);
    const QString name = document.fileName();
    const QStringList names = QDir(document.path()).entryList({name, name + QStringLiteral(".bak"), name + QStringLiteral(".corrupt-*"),
                                                         name + QStringLiteral(".bak.corrupt-*")},
                                                        QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
    QList<Copy> copies;
    for (const QString &copy : std::as_const(names))
        copies << Copy{copy, readFile(document.path() + QLatin1Char('/') + copy, maxBytes)};
    return copies;
}

} // namespace tavrix
