#include "DAVev/Markdown/AssetSchemeHandler.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace {

std::optional<QString> realPath(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(QFile::encodeName(path).constData(), nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    return QFile::decodeName(resolved.get());
}

// Opened without following a last link (the path is already resolved) and without blocking on a
// FIFO; only a regular file within the size limit is read.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || bytes.size() + got > limit)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(chunk, qsizetype(got));
    }
}

const QHash<QString, QString> &extensionTypes()
{
    static const QHash<QString, QString> types{
        {QStringLiteral("png"), QStringLiteral("image/png")},   {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")}, {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},   {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")}, {QStringLiteral("heic"), QStringLiteral("image/heic")},
    };
    return types;
}

} // namespace

std::optional<QString> AssetSchemeHandler::containedPath(const QString &path) const
{
    if (!allowedRoot)
        return std::nullopt;
    const std::optional<QString> root = realPath(*allowedRoot);
    const std::optional<QString> candidate = realPath(path);
    if (!root || !candidate)
        return std::nullopt;
    const QString prefix = root->endsWith(QLatin1Char('/')) ? *root : *root + QLatin1Char('/');
    if (*candidate != *root && !candidate->startsWith(prefix))
        return std::nullopt;
    return candidate;
}

bool AssetSchemeHandler::isAllowed(const QString &path) const
{
    return containedPath(path).has_value();
}

std::optional<AssetSchemeHandler::Image> AssetSchemeHandler::image(const QString &path) const
{
    const std::optional<QString> resolved = containedPath(path);
    if (!resolved)
        return std::nullopt;
    std::optional<QByteArray> bytes = readRegularFile(*resolved, maxBytes);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> type = imageType(*bytes);
    if (!type)
        return std::nullopt;
    return Image{type->toLatin1(), std::move(*bytes)};
}

platform::WebView::AssetAnswer AssetSchemeHandler::answer(const QString &path) const
{
    std::optional<Image> found = image(path);
    if (!found)
        return platform::WebView::AssetFailure::UrlNotFound;
    return platform::WebView::Asset{std::move(found->mime), std::move(found->bytes)};
}

std::optional<QString> AssetSchemeHandler::imageType(const QByteArray &bytes)
{
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    for (const QString &image : extensionTypes())
        if (type.inherits(image))
            return image;
    return std::nullopt;
}

QString AssetSchemeHandler::mime(const QString &extension)
{
    return extensionTypes().value(extension.toLower(), QStringLiteral("application/octet-stream"));
}

} // namespace tavrix
