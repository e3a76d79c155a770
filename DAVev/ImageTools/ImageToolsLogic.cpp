#include "DAVev/ImageTools/ImageToolsLogic.h"

#include "DAVev/Core/CNumber.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/PosixDateText.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/Places.h"
#include "Platform/Images/ImageCodec.h"

#include <QBuffer>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace tavrix {

namespace {

const QString imgCategory = QStringLiteral("imgtools");
constexpr int previewSide = 256;
constexpr platform::ImageCodec::Limits limits{ImageTools::maxPixels, ImageTools::maxSide};

// The codecs' module, opened by the first call; none when it cannot be, which is logged once.
platform::ImageCodec *codec()
{
    static platform::ImageCodec *const opened = [] {
        auto loaded = platform::ImageCodec::loaded();
        if (const auto *failure = std::get_if<QString>(&loaded)) {
            Log::error(imgCategory, *failure);
            return static_cast<platform::ImageCodec *>(nullptr);
        }
        return std::get<platform::ImageCodec *>(loaded);
    }();
    return opened;
}

std::optional<SourceImage> build(const QString &path, const QByteArray &bytes, const QUrl &url, const std::optional<QByteArray> &data,
                                 qint64 byteCount, const QString &name)
{
    platform::ImageCodec *images = codec();
    const auto read = images ? images->read(path, bytes, previewSide, limits) : std::nullopt;
    if (!read)
        return std::nullopt;
    if (const auto *tooLarge = std::get_if<platform::ImageCodec::TooLarge>(&*read)) {
        Log::error(imgCategory, QStringLiteral("too large: %1 %2 × %3").arg(name).arg(tooLarge->width).arg(tooLarge->height));
        return std::nullopt;
    }
    const auto &header = std::get<platform::ImageCodec::Header>(*read);
    SourceImage source;
    source.url = url;
    source.data = data;
    source.pixelWidth = header.width;
    source.pixelHeight = header.height;
    source.byteCount = byteCount;
    source.hasExif = header.hasExif;
    source.displayName = name;
    source.preview = header.preview;
    return source;
}

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

platform::ImageCodec::Format codecFormat(ImgFormat format)
{
    switch (format) {
    case ImgFormat::png:
        return platform::ImageCodec::Format::png;
    case ImgFormat::jpeg:
        return platform::ImageCodec::Format::jpeg;
    case ImgFormat::heic:
        return platform::ImageCodec::Format::heic;
    }
    return platform::ImageCodec::Format::jpeg;
}

} // namespace

QString ext(ImgFormat format)
{
    return format == ImgFormat::jpeg ? QStringLiteral("jpg") : rawValue(format);
}

QString mimeType(ImgFormat format)
{
    return QStringLiteral("image/") + rawValue(format);
}

QString label(ImgFormat format)
{
    return rawValue(format).toUpper();
}

bool isLossless(ImgFormat format)
{
    return format == ImgFormat::png;
}

qint64 ImageSettings::percentInt() const
{
    return qint64(std::round(percent));
}

void ImageSettings::setPercentInt(qint64 value)
{
    percent = double(std::clamp<qint64>(value, 1, 100));
}

void ImageTools::start()
{
    codec();
}

bool ImageTools::heicAvailable()
{
    platform::ImageCodec *images = codec();
    return images && images->canWriteHeic();
}

std::optional<QString> ImageTools::trustedLoader(const QString &path)
{
    platform::ImageCodec *images = codec();
    return images ? images->trustedLoader(path) : std::nullopt;
}

std::optional<QString> ImageTools::trustedBufferLoader(const QByteArray &data)
{
    platform::ImageCodec *images = codec();
    return images ? images->trustedBufferLoader(data) : std::nullopt;
}

std::optional<SourceImage> ImageTools::load(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return build(path, {}, url, std::nullopt, qint64(info.st_size), QFileInfo(path).fileName());
}

std::optional<SourceImage> ImageTools::load(const QByteArray &data, const QUrl &url, const QString &name)
{
    return build({}, data, url, url.isEmpty() ? std::optional<QByteArray>(data) : std::nullopt, data.size(), name);
}

std::optional<SourceImage> ImageTools::load(const QImage &image, const QString &name)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return load(png, QUrl(), name);
}

bool ImageTools::isImageFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    if (!isRegularFile(path))
        return false;
    static const QStringList extensions{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
                                        QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("bmp"),
                                        QStringLiteral("webp")};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.isDefault())
        return extensions.contains(QFileInfo(path).suffix().toLower());
    return type.name().startsWith(QStringLiteral("image/"));
}

std::optional<ImageTools::Untrusted> ImageTools::untrustedKind(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url.toLocalFile());
    // Camera makers' formats all derive from the one raw type.
    const std::pair<const char *, Untrusted> kinds[] = {{"image/svg+xml", Untrusted::svg},
                                                        {"image/svg+xml-compressed", Untrusted::svg},
                                                        {"image/x-dcraw", Untrusted::cameraRaw},
                                                        {"application/pdf", Untrusted::pdf}};
    for (const auto &[name, kind] : kinds)
        if (type.inherits(QLatin1String(name)))
            return kind;
    return std::nullopt;
}

QList<QUrl> ImageTools::imageURLs(const QString &folder)
{
    const QDir dir(folder);
    QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&dir](const QString &name) {
                                   return name.startsWith(QLatin1Char('.')) || !isImageFile(QUrl::fromLocalFile(dir.filePath(name)));
                               }),
                names.end());
    // Qt's collator ignores the numeric mode in the C locale.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(dir.filePath(name));
    return urls;
}

ImageTools::PixelSize ImageTools::targetSize(const SourceImage &source, const ImageSettings &settings)
{
    const qint64 w = source.pixelWidth;
    const qint64 h = source.pixelHeight;
    double f = 1.0;
    switch (settings.mode) {
    case ResizeMode::original:
        return {w, h};
    case ResizeMode::percent:
        f = settings.percent < 100.0 ? std::max(settings.percent, 1.0) / 100.0 : 1.0;
        break;
    case ResizeMode::longest:
        if (settings.longest < 1)
            return {w, h};
        f = std::min(double(settings.longest) / double(std::max(w, h)), 1.0);
        break;
    case ResizeMode::dimensions: {
        const double boxW = settings.width > 0 ? double(settings.width) : double(w);
        const double boxH = settings.height > 0 ? double(settings.height) : double(h);
        f = std::min({boxH / double(h), boxW / double(w), 1.0});
        break;
    }
    }
    return {std::max<qint64>(1, qint64(f * double(w))), std::max<qint64>(1, qint64(f * double(h)))};
}

std::optional<QByteArray> ImageTools::process(const SourceImage &source, const ImageSettings &settings)
{
    platform::ImageCodec *images = codec();
    const QString path = source.url.isLocalFile() ? source.url.toLocalFile() : QString();
    std::optional<QByteArray> out;
    if (images && (path.isEmpty() || isRegularFile(path))) {
        const PixelSize target = targetSize(source, settings);
        const platform::ImageCodec::Encoding encoding{target.w, target.h, codecFormat(settings.format), settings.quality, settings.strip};
        out = images->convert(path, source.data.value_or(QByteArray()), encoding, limits);
    }
    if (!out) {
        Log::error(imgCategory, QStringLiteral("convert failed: %1").arg(source.displayName));
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> ImageTools::toPng(const QByteArray &encoded)
{
    platform::ImageCodec *images = codec();
    return images ? images->toPng(encoded) : std::nullopt;
}

QString ImageTools::humanSize(qint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1000000)
        return CNumber::fixed(double(bytes) / 1024.0, 0) + QStringLiteral(" KB");
    return CNumber::fixed(double(bytes) / 1048576.0, 1) + QStringLiteral(" MB");
}

QString ImageTools::downloadsDir()
{
    return platform::Places::downloads();
}

QString ImageTools::batchFolderName(const QString &base, double secondsSince1970)
{
    QString name = base;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name + QLatin1Char('-') + PosixDateText::format(QStringLiteral("yyyyMMdd-HHmmss"), secondsSince1970);
}

std::optional<QString> ImageTools::makeBatchDir(const QString &base)
{
    const QString path = QDir(downloadsDir()).filePath(batchFolderName(base, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0));
    auto error = platform::AtomicFile::ensureFolder(path);
    if (!error && !QFileInfo(path).isDir())
        error = QStringLiteral("%1 is a file, not a folder").arg(path);
    if (error) {
        Log::error(imgCategory, QStringLiteral("makeBatchDir: ") + *error);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> ImageTools::exportImage(const QByteArray &bytes, const QString &baseName, ImgFormat format,
                                               const std::optional<QString> &sizeSuffix, const QString &folder)
{
    const QString start = stem(baseName) + (sizeSuffix ? QLatin1Char('-') + *sizeSuffix : QString());
    const QString dot = QLatin1Char('.') + ext(format);
    for (qint64 counter = 0;; ++counter) {
        const QString name = counter == 0 ? start + dot : start + QLatin1Char('-') + QString::number(counter) + dot;
        const QString path = QDir(folder).filePath(name);
        const auto failure = platform::AtomicFile::writeNew(path, bytes, 0600, platform::AtomicFile::Folders::mustExist);
        if (!failure)
            return path;
        if (!failure->nameTaken) {
            Log::error(imgCategory, QStringLiteral("export: ") + failure->message);
            return std::nullopt;
        }
    }
}

std::optional<QString> ImageTools::exportToDownloads(const QByteArray &bytes, const QString &baseName, ImgFormat format,
                                                     const std::optional<QString> &sizeSuffix)
{
    return exportImage(bytes, baseName, format, sizeSuffix, downloadsDir());
}

QString ImageTools::stem(const QString &baseName)
{
    const qsizetype dot = baseName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return baseName;
    return baseName.left(dot);
}

} // namespace tavrix
