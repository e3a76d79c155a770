#include "DAVev/Screenshot/CaptureFile.h"

#include "Platform/Files/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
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

} // namespace

QString CaptureFile::fileName(double secondsSince1970)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale posix("en_US_POSIX");
    icu::SimpleDateFormat format(icu::UnicodeString(u"yyyy-MM-dd_HH.mm.ss"), posix, status);
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::detectHostTimeZone(), posix, status);
    if (U_FAILURE(status))
        return QStringLiteral("tavrix_%1.png").arg(static_cast<qint64>(secondsSince1970));
    format.adoptCalendar(calendar.release());
    icu::UnicodeString text;
    format.format(secondsSince1970 * 1000.0, text);
    return QStringLiteral("tavrix_") + QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length())
           + QStringLiteral(".png");
}

CaptureFile::Result CaptureFile::writeNew(const QString &folder, const QString &name, const QByteArray &png)
{
    if (png.isEmpty())
        return notEncoded();
    if (auto error = platform::AtomicFile::ensureFolder(folder))
        return Failed{*error};
    for (int number = 1; number <= maxNumber; ++number) {
        const QString path = QDir(folder).filePath(numbered(name, number));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Failed{QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
        }
        ::close(fd);
        const Result result = replace(path, png);
        if (std::holds_alternative<Failed>(result))
            ::unlink(QFile::encodeName(path).constData());
        return result;
    }
    return Failed{QStringLiteral("Cannot create %1 in %2: %3 names are taken").arg(name, folder).arg(maxNumber)};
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
