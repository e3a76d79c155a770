#include "Platform/Files/AtomicFile.h"

#include "Platform/Files/FileQuarantine.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

QString failure(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A temporary file is ".<target>.tmp-" and mkostemp's six letters or digits: a mark no name
// a person or another program gives is likely to end with.
constexpr int temporarySuffixLength = 6;
const QString temporaryMark = QStringLiteral(".tmp-");

QString temporaryPrefix(const QString &targetName)
{
    return QStringLiteral(".") + targetName + temporaryMark;
}

bool isTemporarySuffix(QStringView suffix)
{
    if (suffix.size() != temporarySuffixLength)
        return false;
    return std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

bool removeIfRegular(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(name.constData()) == 0;
}

// A new hidden file beside `path`, with `mode` from the first byte, filled and flushed; on
// failure nothing is left.
std::optional<QString> makeBeside(const QString &path, const std::function<bool(int fd)> &fill, QString &temporary,
                                  int mode)
{
    const QFileInfo info(path);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + u'/' + temporaryPrefix(info.fileName())
                                           + QString(temporarySuffixLength, u'X'));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(QStringLiteral("Cannot create a temporary file beside"), path);
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && fill(fd) && ::fsync(fd) == 0;
    std::optional<QString> error;
    if (!ok)
        error = failure(QStringLiteral("Cannot write"), path);
    if (::close(fd) != 0 && !error)
        error = failure(QStringLiteral("Cannot write"), path);
    if (error)
        ::unlink(pattern.constData());
    else
        temporary = QFile::decodeName(pattern);
    return error;
}

} // namespace

std::optional<QString> AtomicFile::write(const QString &path, const QByteArray &bytes, int mode, Folders folders)
{
    if (auto failure = put(path, bytes, mode, folders, true))
        return failure->message;
    return std::nullopt;
}

std::optional<AtomicFile::NewFileFailure> AtomicFile::writeNew(const QString &path, const QByteArray &bytes, int mode,
                                                               Folders folders)
{
    return put(path, bytes, mode, folders, false);
}

std::optional<QString> AtomicFile::writeBeside(const QString &path, const std::function<bool(int fd)> &fill,
                                               QString &temporary, int mode)
{
    if (auto error = ensureFolder(QFileInfo(path).absolutePath()))
        return error;
    return makeBeside(path, fill, temporary, mode);
}

std::optional<QString> AtomicFile::writeBeside(const QString &path, const QByteArray &bytes, QString &temporary, int mode)
{
    return writeBeside(path, [&bytes](int fd) { return writeAll(fd, bytes); }, temporary, mode);
}

std::optional<AtomicFile::NewFileFailure> AtomicFile::put(const QString &path, const QByteArray &bytes, int mode,
                                                          Folders folders, bool replace)
{
    if (folders == Folders::create) {
        if (auto error = ensureFolder(QFileInfo(path).absolutePath()))
            return NewFileFailure{*error};
    }
    QString temporaryPath;
    if (auto error = makeBeside(path, [&bytes](int fd) { return writeAll(fd, bytes); }, temporaryPath, mode))
        return NewFileFailure{*error};
    const QByteArray temporary = QFile::encodeName(temporaryPath);
    const QByteArray target = QFile::encodeName(path);
    std::optional<NewFileFailure> error;
    if (replace && ::rename(temporary.constData(), target.constData()) != 0)
        error = NewFileFailure{failure(QStringLiteral("Cannot replace"), path)};
    if (!replace && FileQuarantine::moveWithoutReplacing(temporary.constData(), target.constData()) != 0) {
        const bool taken = errno == EEXIST;
        error = NewFileFailure{failure(QStringLiteral("Cannot create"), path), taken};
    }
    if (error)
        ::unlink(temporary.constData());
    return error;
}

std::optional<QString> AtomicFile::leftoverTarget(const QString &name)
{
    const qsizetype mark = name.size() - temporarySuffixLength - temporaryMark.size();
    if (mark < 2 || !name.startsWith(u'.') || QStringView(name).mid(mark, temporaryMark.size()) != temporaryMark
        || !isTemporarySuffix(QStringView(name).mid(mark + temporaryMark.size())))
        return std::nullopt;
    return name.mid(1, mark - 1);
}

int AtomicFile::sweepLeftovers(const QString &path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    int removed = 0;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftoverTarget(name) == target.fileName() && removeIfRegular(folder.filePath(name)))
            ++removed;
    }
    return removed;
}

int AtomicFile::sweepLeftoversIn(const QString &folderPath, const std::function<bool(const QString &target)> &ours)
{
    const QDir folder(folderPath);
    int removed = 0;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::optional<QString> target = leftoverTarget(name);
        if (target && ours(*target) && removeIfRegular(folder.filePath(name)))
            ++removed;
    }
    return removed;
}

std::optional<QString> AtomicFile::ensureFolder(const QString &path, int mode)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return std::nullopt;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean) {
        if (auto error = ensureFolder(parent, mode))
            return error;
    }
    if (::mkdir(QFile::encodeName(clean).constData(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
        return failure(QStringLiteral("Cannot create the folder"), clean);
    return std::nullopt;
}

} // namespace tavrix::platform
