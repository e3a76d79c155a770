#include <vips/vips8>

#include "DAVev/ImageTools/ImageToolsLogic.h"

#include "DAVev/Core/CNumber.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/PosixDateText.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/Places.h"

#include <QBuffer>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sys/stat.h>

namespace tavrix {

namespace {

const QString imgCategory = QStringLiteral("imgtools");
constexpr int previewSide = 256;

// What libvips may decode: its own loaders for the common photo formats. Its ImageMagick,
// PDF, SVG, FITS and Matlab loaders never see a dropped file.
bool isTrustedLoaderName(QString nickname)
{
    static const QStringList trusted{QStringLiteral("jpegload"), QStringLiteral("pngload"), QStringLiteral("webpload"),
                                     QStringLiteral("gifload"),  QStringLiteral("tiffload"), QStringLiteral("heifload")};
    if (nickname.endsWith(QStringLiteral("_buffer")))
        nickname.chop(7);
    return trusted.contains(nickname);
}

std::optional<QString> nicknameOfLoader(const char *className)
{
    if (!className)
        return std::nullopt;
    const char *nickname = vips_nickname_find(g_type_from_name(className));
    if (!nickname)
        return std::nullopt;
    return QString::fromUtf8(nickname);
}

// One image to read: a file, encoded bytes, or an image Qt decoded (BMP, which libvips reads
// only through ImageMagick).
struct ImageInput {
    QString path;
    QByteArray bytes;
    std::optional<vips::VImage> memory;
};

vips::VImage fromQImage(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    vips::VImage wrapped = vips::VImage::new_from_memory(const_cast<uchar *>(rgba.constBits()), size_t(rgba.sizeInBytes()),
                                                         rgba.width(), rgba.height(), 4, VIPS_FORMAT_UCHAR)
                               .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    vips::VImage copied = wrapped.copy_memory();
    return image.hasAlphaChannel() ? copied : copied.extract_band(0, vips::VImage::option()->set("n", 3));
}

// Qt's own BMP reader, under its allocation limit, after the header says the size is sane.
std::optional<vips::VImage> readBmp(QIODevice &device)
{
    QImageReader reader(&device, "bmp");
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > ImageTools::maxPixels || size.width() > ImageTools::maxSide
        || size.height() > ImageTools::maxSide)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return fromQImage(image);
}

bool looksLikeBmp(const QByteArray &head)
{
    return head.startsWith("BM");
}

std::optional<ImageInput> openInput(const QString &path, const QByteArray &bytes)
{
    if (!path.isEmpty()) {
        if (ImageTools::trustedLoader(path))
            return ImageInput{path, {}, std::nullopt};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !looksLikeBmp(file.peek(2)))
            return std::nullopt;
        if (auto image = readBmp(file))
            return ImageInput{{}, {}, image};
        return std::nullopt;
    }
    if (ImageTools::trustedBufferLoader(bytes))
        return ImageInput{{}, bytes, std::nullopt};
    if (!looksLikeBmp(bytes))
        return std::nullopt;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    if (auto image = readBmp(buffer))
        return ImageInput{{}, {}, image};
    return std::nullopt;
}

// The image as its header describes it; pixels are decoded only when read.
vips::VImage header(const ImageInput &input)
{
    if (input.memory)
        return *input.memory;
    if (!input.path.isEmpty())
        return vips::VImage::new_from_file(QFile::encodeName(input.path).constData());
    return vips::VImage::new_from_buffer(input.bytes.constData(), size_t(input.bytes.size()), "");
}

// Shrunk on load and turned upright; `options` says how to fit (width, height) in.
vips::VImage thumbnailOf(const ImageInput &input, int width, vips::VOption *options)
{
    if (input.memory)
        return input.memory->thumbnail_image(width, options);
    if (!input.path.isEmpty())
        return vips::VImage::thumbnail(QFile::encodeName(input.path).constData(), width, options);
    VipsBlob *blob = vips_blob_new(nullptr, input.bytes.constData(), size_t(input.bytes.size()));
    vips::VImage out = vips::VImage::thumbnail_buffer(blob, width, options);
    vips_area_unref(VIPS_AREA(blob));
    return out;
}

bool isRotatedQuarter(const vips::VImage &image)
{
    return vips_image_get_orientation_swap(image.get_image());
}

ImageTools::PixelSize uprightSize(const vips::VImage &image)
{
    if (isRotatedQuarter(image))
        return {image.height(), image.width()};
    return {image.width(), image.height()};
}

// Refuses a header that claims more pixels than any camera makes: decoding it could take
// gigabytes or minutes.
bool acceptableSize(const vips::VImage &image, const QString &name)
{
    const qint64 w = image.width();
    const qint64 h = image.height();
    if (w * h <= ImageTools::maxPixels && w <= ImageTools::maxSide && h <= ImageTools::maxSide)
        return true;
    Log::error(imgCategory, QStringLiteral("too large: %1 %2 × %3").arg(name).arg(w).arg(h));
    return false;
}

vips::VImage eightBitSRGB(const vips::VImage &image)
{
    vips::VImage out = image;
    if (out.interpretation() != VIPS_INTERPRETATION_sRGB)
        out = out.colourspace(VIPS_INTERPRETATION_sRGB);
    if (out.format() != VIPS_FORMAT_UCHAR)
        out = out.cast(VIPS_FORMAT_UCHAR);
    return out;
}

QImage toQImage(const vips::VImage &image)
{
    vips::VImage rgba = eightBitSRGB(image);
    if (rgba.bands() == 3)
        rgba = rgba.bandjoin_const({255});
    size_t size = 0;
    void *pixels = rgba.write_to_memory(&size);
    QImage out(static_cast<const uchar *>(pixels), rgba.width(), rgba.height(), rgba.width() * 4, QImage::Format_RGBA8888);
    QImage copy = out.copy();
    g_free(pixels);
    return copy;
}

std::optional<SourceImage> build(const ImageInput &input, const QUrl &url, const std::optional<QByteArray> &data,
                                 qint64 byteCount, const QString &name)
{
    const vips::VImage head = header(input);
    if (!acceptableSize(head, name))
        return std::nullopt;
    SourceImage source;
    source.url = url;
    source.data = data;
    const ImageTools::PixelSize size = uprightSize(head);
    source.pixelWidth = size.w;
    source.pixelHeight = size.h;
    source.byteCount = byteCount;
    source.hasExif = head.get_typeof(VIPS_META_EXIF_NAME) != 0;
    source.displayName = name;
    source.preview = toQImage(thumbnailOf(input, previewSide, vips::VImage::option()->set("height", previewSide)->set("size", VIPS_SIZE_DOWN)));
    return source;
}

std::optional<SourceImage> guarded(const std::function<std::optional<SourceImage>()> &work)
{
    try {
        return work();
    } catch (const vips::VError &) {
        vips_error_clear();
        return std::nullopt;
    }
}

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// The pixels to encode: upright, at the target size, flattened onto white for JPEG.
vips::VImage convertPixels(const ImageInput &input, const SourceImage &source, const ImageSettings &settings)
{
    const vips::VImage head = header(input);
    const ImageTools::PixelSize target = ImageTools::targetSize(source, settings);
    vips::VImage image = target == uprightSize(head)
                             ? head.autorot()
                             : eightBitSRGB(thumbnailOf(input, int(target.w), vips::VImage::option()
                                                                                   ->set("height", int(target.h))
                                                                                   ->set("size", VIPS_SIZE_FORCE)));
    if (settings.format == ImgFormat::jpeg && image.has_alpha())
        image = eightBitSRGB(image).flatten(vips::VImage::option()->set("background", std::vector<double>{255.0}));
    return image;
}

bool isMetadataToDrop(const QString &field, bool strip)
{
    if (field == QLatin1String(VIPS_META_XMP_NAME) || field == QLatin1String(VIPS_META_IPTC_NAME)
        || field == QStringLiteral("jpeg-thumbnail-data"))
        return true;
    return strip && (field.startsWith(QStringLiteral("exif-")) || field == QLatin1String(VIPS_META_ORIENTATION));
}

QStringList fieldNames(const vips::VImage &image)
{
    QStringList names;
    gchar **fields = vips_image_get_fields(image.get_image());
    for (gchar **field = fields; *field; ++field)
        names << QString::fromUtf8(*field);
    g_strfreev(fields);
    return names;
}

// Strip on: nothing of the source's EXIF, XMP or IPTC; the colour profile stays, since it is
// the pixels' colour space. Strip off: the source's EXIF block, upright in every IFD.
vips::VImage withMetadata(const vips::VImage &pixels, bool strip)
{
    vips::VImage image = pixels.copy();
    for (const QString &field : fieldNames(image)) {
        if (isMetadataToDrop(field, strip))
            image.remove(field.toUtf8().constData());
        else if (field.endsWith(QStringLiteral("-Orientation")) && field.startsWith(QStringLiteral("exif-ifd")))
            image.set(field.toUtf8().constData(), "1 (Top-left, Short, 1 components, 2 bytes)");
    }
    if (!strip)
        image.set(VIPS_META_ORIENTATION, 1);
    return image;
}

QByteArray takeBlob(VipsBlob *blob)
{
    size_t length = 0;
    const void *bytes = vips_blob_get(blob, &length);
    QByteArray out(static_cast<const char *>(bytes), qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return out;
}

QByteArray encode(const vips::VImage &image, ImgFormat format, double quality)
{
    const int q = std::clamp(int(std::lround(quality * 100.0)), 1, 100);
    switch (format) {
    case ImgFormat::png:
        return takeBlob(image.pngsave_buffer());
    case ImgFormat::jpeg:
        return takeBlob(image.jpegsave_buffer(vips::VImage::option()->set("Q", q)));
    case ImgFormat::heic:
        return takeBlob(image.heifsave_buffer(
            vips::VImage::option()->set("Q", q)->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC)));
    }
    return {};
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
    static std::once_flag started;
    std::call_once(started, [] {
        if (VIPS_INIT("tavrix") != 0)
            Log::error(imgCategory, QStringLiteral("libvips did not start: %1").arg(QString::fromUtf8(vips_error_buffer())));
        vips_block_untrusted_set(TRUE);
        vips_cache_set_max(0);
    });
}

bool ImageTools::heicAvailable()
{
    static const bool available = [] {
        start();
        try {
            const vips::VImage tiny = vips::VImage::black(2, 2, vips::VImage::option()->set("bands", 3)).cast(VIPS_FORMAT_UCHAR);
            return !encode(tiny, ImgFormat::heic, 0.5).isEmpty();
        } catch (const vips::VError &) {
            vips_error_clear();
            return false;
        }
    }();
    return available;
}

std::optional<QString> ImageTools::trustedLoader(const QString &path)
{
    start();
    auto nickname = nicknameOfLoader(vips_foreign_find_load(QFile::encodeName(path).constData()));
    vips_error_clear();
    if (nickname && isTrustedLoaderName(*nickname))
        return nickname;
    return std::nullopt;
}

std::optional<QString> ImageTools::trustedBufferLoader(const QByteArray &data)
{
    start();
    auto nickname = nicknameOfLoader(vips_foreign_find_load_buffer(data.constData(), size_t(data.size())));
    vips_error_clear();
    if (nickname && isTrustedLoaderName(*nickname))
        return nickname;
    return std::nullopt;
}

std::optional<SourceImage> ImageTools::load(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return guarded([&]() -> std::optional<SourceImage> {
        const auto input = openInput(path, {});
        if (!input)
            return std::nullopt;
        return build(*input, url, std::nullopt, qint64(info.st_size), QFileInfo(path).fileName());
    });
}

std::optional<SourceImage> ImageTools::load(const QByteArray &data, const QUrl &url, const QString &name)
{
    start();
    return guarded([&]() -> std::optional<SourceImage> {
        const auto input = openInput({}, data);
        if (!input)
            return std::nullopt;
        return build(*input, url, url.isEmpty() ? std::optional<QByteArray>(data) : std::nullopt, data.size(), name);
    });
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
    start();
    std::optional<QByteArray> out;
    try {
        const QString path = source.url.isLocalFile() ? source.url.toLocalFile() : QString();
        const auto input = path.isEmpty() || isRegularFile(path) ? openInput(path, source.data.value_or(QByteArray()))
                                                                 : std::nullopt;
        if (input && acceptableSize(header(*input), source.displayName)) {
            const vips::VImage pixels = convertPixels(*input, source, settings);
            out = encode(withMetadata(pixels, settings.strip), settings.format, settings.quality);
        }
    } catch (const vips::VError &) {
        vips_error_clear();
        out.reset();
    }
    if (!out || out->isEmpty()) {
        Log::error(imgCategory, QStringLiteral("convert failed: %1").arg(source.displayName));
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> ImageTools::toPng(const QByteArray &encoded)
{
    start();
    if (!trustedBufferLoader(encoded))
        return std::nullopt;
    try {
        return takeBlob(vips::VImage::new_from_buffer(encoded.constData(), size_t(encoded.size()), "").pngsave_buffer());
    } catch (const vips::VError &) {
        vips_error_clear();
        return std::nullopt;
    }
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
