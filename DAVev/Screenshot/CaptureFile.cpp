#include "DAVev/Screenshot/CaptureFile.h"

#include "DAVev/Core/PosixDateText.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/sendfile.h>
#include <unistd.h>

namespace tavrix {

namespace {

// Enough for any burst of captures; past it something else is wrong with the folder.
constexpr int maxNumber = 1000;

QString numbered(const QString &name, int number)
{
    if (number == 1)
        return name;
    const QFileInfo info(name);
    return QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(number).arg(info.suffix());
}

CaptureFile::Result notEncoded()
{
    return CaptureFile::Failed{QStringLiteral("the image could not be encoded as PNG")};
}

// Moves `from` to the first free numbered `name` in `folder`: 0 with `placed` set, else the
// error of the move that failed (EEXIST when every name is taken).
int moveToFreeName(const QString &from, const QString &folder, const QString &name, QString &placed)
{
    const QByteArray source = QFile::encodeName(from);
    for (int number = 1; number <= maxNumber; ++number) {
        const QString target = QDir(folder).filePath(numbered(name, number));
        if (platform::FileQuarantine::moveWithoutReplacing(source.constData(), QFile::encodeName(target).constData()) == 0) {
            placed = target;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

bool copyAll(int from, int to)
{
    for (;;) {
        const ssize_t sent = ::sendfile(to, from, nullptr, std::size_t(1) << 30);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return sent == 0;
    }
}

// Copies `source` to a hidden partial file beside `target`, named in `partial`.
std::optional<QString> copyBeside(const QString &source, const QString &target, QString &partial)
{
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return QStringLiteral("Cannot read %1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno)));
    auto error = platform::AtomicFile::writeBeside(target, [from](int to) { return copyAll(from, to); }, partial);
    ::close(from);
    return error;
}

} // namespace

QString CaptureFile::fileName(double secondsSince1970)
{
    return fileName(QStringLiteral("tavrix_"), QStringLiteral("yyyy-MM-dd_HH.mm.ss"), QStringLiteral("png"), secondsSince1970);
}

QString CaptureFile::fileName(const QString &prefix, const QString &pattern, const QString &extension,
                              double secondsSince1970)
{
    return prefix + PosixDateText::format(pattern, secondsSince1970) + QLatin1Char('.') + extension;
}

QString CaptureFile::firstFreePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    for (int number = 1; number <= maxNumber; ++number) {
        const QString path = dir.filePath(numbered(name, number));
        if (!QFileInfo::exists(path))
            return path;
    }
    return dir.filePath(name);
}

std::optional<QString> CaptureFile::writeNewImage(const QString &folder, const QString &name, const QImage &image)
{
    if (folder.isEmpty())
        return std::nullopt;
    const Result result = writeNew(folder, name, encodePNG(image));
    if (const auto *written = std::get_if<Written>(&result))
        return written->path;
    return std::nullopt;
}

CaptureFile::Result CaptureFile::writeNew(const QString &folder, const QString &name, const QByteArray &png)
{
    if (png.isEmpty())
        return notEncoded();
    QString partial;
    if (auto error = platform::AtomicFile::writeBeside(QDir(folder).filePath(name), png, partial))
        return Failed{*error};
    Result result = placeNew(partial, folder, name);
    if (std::holds_alternative<Failed>(result))
        ::unlink(QFile::encodeName(partial).constData());
    return result;
}

CaptureFile::Result CaptureFile::placeNew(const QString &source, const QString &folder, const QString &name)
{
    if (auto error = platform::AtomicFile::ensureFolder(folder))
        return Failed{*error};
    QString placed;
    int error = moveToFreeName(source, folder, name, placed);
    if (error == EXDEV) {
        QString partial;
        if (auto copyError = copyBeside(source, QDir(folder).filePath(name), partial))
            return Failed{*copyError};
        error = moveToFreeName(partial, folder, name, placed);
        ::unlink(QFile::encodeName(error == 0 ? source : partial).constData());
    }
    if (error == EEXIST)
        return Failed{QStringLiteral("Cannot create %1 in %2: %3 names are taken").arg(name, folder).arg(maxNumber)};
    if (error != 0)
        return Failed{QStringLiteral("Cannot create %1 in %2: %3").arg(name, folder, QString::fromLocal8Bit(std::strerror(error)))};
    return Written{placed};
}

CaptureFile::Result CaptureFile::replace(const QString &path, const QByteArray &png)
{
    if (png.isEmpty())
        return notEncoded();
    if (auto error = platform::AtomicFile::write(path, png))
        return Failed{*error};
    return Written{path};
}

QByteArray CaptureFile::encodePNG(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace tavrix
