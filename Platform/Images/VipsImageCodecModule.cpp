// Built into libtavrix-images.so, never into the application (see ImageCodec.h).
#include <vips/vips8>
// After vips8, which defines what it needs.
#include <vips/vector.h>

#include "Platform/Images/ImageCodec.h"
#include "Platform/Images/JpegPreviewShrink.h"
#include "Platform/Images/VectorCodeRoom.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tavrix::platform {

namespace {

using Limits = ImageCodec::Limits;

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

std::optional<QString> trusted(const char *className)
{
    if (!className)
        return std::nullopt;
    const char *nickname = vips_nickname_find(g_type_from_name(className));
    if (!nickname || !isTrustedLoaderName(QString::fromUtf8(nickname)))
        return std::nullopt;
    return QString::fromUtf8(nickname);
}

std::optional<QString> trustedFileLoader(const QString &path)
{
    const char *found = vips_foreign_find_load(QFile::encodeName(path).constData());
    vips_error_clear();
    return trusted(found);
}

std::optional<QString> trustedBytesLoader(const QByteArray &bytes)
{
    const char *found = vips_foreign_find_load_buffer(bytes.constData(), size_t(bytes.size()));
    vips_error_clear();
    return trusted(found);
}

bool withinLimits(qint64 width, qint64 height, Limits limits)
{
    return width * height <= limits.maxPixels && width <= limits.maxSide && height <= limits.maxSide;
}

// One image to read: a file, encoded bytes, or an image Qt decoded (BMP, which libvips reads
// only through ImageMagick).
struct ImageInput {
    QString path;
    QByteArray bytes;
    std::optional<vips::VImage> memory;
    bool jpeg = false;
};

bool isJpegLoader(const QString &nickname)
{
    return nickname.startsWith(QStringLiteral("jpegload"));
}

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
std::optional<vips::VImage> readBmp(QIODevice &device, Limits limits)
{
    QImageReader reader(&device, "bmp");
    const QSize size = reader.size();
    if (!size.isValid() || !withinLimits(size.width(), size.height(), limits))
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

std::optional<ImageInput> openInput(const QString &path, const QByteArray &bytes, Limits limits)
{
    if (!path.isEmpty()) {
        if (const auto loader = trustedFileLoader(path))
            return ImageInput{path, {}, std::nullopt, isJpegLoader(*loader)};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !looksLikeBmp(file.peek(2)))
            return std::nullopt;
        if (auto image = readBmp(file, limits))
            return ImageInput{{}, {}, image};
        return std::nullopt;
    }
    if (const auto loader = trustedBytesLoader(bytes))
        return ImageInput{{}, bytes, std::nullopt, isJpegLoader(*loader)};
    if (!looksLikeBmp(bytes))
        return std::nullopt;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    if (auto image = readBmp(buffer, limits))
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

// A preview fitted in side × side, upright. libvips' thumbnail keeps a factor of two for its
// own resize and so decodes a JPEG at 1/4 where 1/8 holds the preview; a JPEG is therefore
// shrunk on load here and resized after.
vips::VImage previewOf(const ImageInput &input, const vips::VImage &head, int side)
{
    const auto fit = [side] { return vips::VImage::option()->set("height", side)->set("size", VIPS_SIZE_DOWN); };
    if (!input.jpeg)
        return thumbnailOf(input, side, fit());
    const int shrink = jpegPreviewShrink(head.width(), head.height(), side);
    const auto load = [shrink] { return vips::VImage::option()->set("shrink", shrink)->set("access", VIPS_ACCESS_SEQUENTIAL); };
    const vips::VImage shrunk = input.path.isEmpty()
                                    ? vips::VImage::new_from_buffer(input.bytes.constData(), size_t(input.bytes.size()), "", load())
                                    : vips::VImage::new_from_file(QFile::encodeName(input.path).constData(), load());
    return shrunk.thumbnail_image(side, fit());
}

std::pair<qint64, qint64> uprightSize(const vips::VImage &image)
{
    if (vips_image_get_orientation_swap(image.get_image()))
        return {image.height(), image.width()};
    return {image.width(), image.height()};
}

bool acceptable(const vips::VImage &image, Limits limits)
{
    return withinLimits(image.width(), image.height(), limits);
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

// The pixels to encode: upright, at the target size, flattened onto white for JPEG.
vips::VImage convertPixels(const ImageInput &input, const vips::VImage &head, const ImageCodec::Encoding &encoding)
{
    const bool sameSize = std::pair(encoding.width, encoding.height) == uprightSize(head);
    vips::VImage image = sameSize ? head.autorot()
                                  : eightBitSRGB(thumbnailOf(input, int(encoding.width), vips::VImage::option()
                                                                                               ->set("height", int(encoding.height))
                                                                                               ->set("size", VIPS_SIZE_FORCE)));
    if (encoding.format == ImageCodec::Format::jpeg && image.has_alpha())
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

QByteArray encode(const vips::VImage &image, ImageCodec::Format format, double quality)
{
    const int q = std::clamp(int(std::lround(quality * 100.0)), 1, 100);
    switch (format) {
    case ImageCodec::Format::png:
        return takeBlob(image.pngsave_buffer());
    case ImageCodec::Format::jpeg:
        return takeBlob(image.jpegsave_buffer(vips::VImage::option()->set("Q", q)));
    case ImageCodec::Format::heic:
        return takeBlob(image.heifsave_buffer(
            vips::VImage::option()->set("Q", q)->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC)));
    }
    return {};
}

VectorCodeRoom &vectorCodeRoom()
{
    static VectorCodeRoom room([](bool enabled) { vips_vector_set_enabled(enabled); }, vips_vector_isenabled());
    return room;
}

// libvips' failures come as exceptions; the caller hears only that there is no result. Its
// vector code is on only while it cannot fault (see VectorCodeRoom).
template <typename Result>
std::optional<Result> guarded(const std::function<std::optional<Result>()> &work)
{
    const VectorCodeRoom::Use use(vectorCodeRoom());
    try {
        return work();
    } catch (const vips::VError &) {
        vips_error_clear();
        return std::nullopt;
    }
}

class VipsImageCodec final : public ImageCodec {
public:
    // Untrusted loaders blocked, operation cache off, one thread per image: callers run several
    // images at once, and libvips' own workers would mostly wait on a JPEG's sequential decoder.
    VipsImageCodec()
    {
        m_started = VIPS_INIT("tavrix") == 0;
        vips_block_untrusted_set(TRUE);
        vips_cache_set_max(0);
        vips_concurrency_set(1);
    }

    std::optional<QString> trustedLoader(const QString &path) override { return trustedFileLoader(path); }

    std::optional<QString> trustedBufferLoader(const QByteArray &bytes) override { return trustedBytesLoader(bytes); }

    std::optional<Reading> read(const QString &path, const QByteArray &bytes, int previewSide, Limits limits) override
    {
        return guarded<Reading>([&]() -> std::optional<Reading> {
            const auto input = openInput(path, bytes, limits);
            if (!input)
                return std::nullopt;
            const vips::VImage head = header(*input);
            if (!acceptable(head, limits))
                return TooLarge{head.width(), head.height()};
            Header read;
            std::tie(read.width, read.height) = uprightSize(head);
            read.hasExif = head.get_typeof(VIPS_META_EXIF_NAME) != 0;
            read.preview = toQImage(previewOf(*input, head, previewSide));
            return read;
        });
    }

    std::optional<QByteArray> convert(const QString &path, const QByteArray &bytes, const Encoding &encoding, Limits limits) override
    {
        const auto out = guarded<QByteArray>([&]() -> std::optional<QByteArray> {
            const auto input = openInput(path, bytes, limits);
            if (!input)
                return std::nullopt;
            const vips::VImage head = header(*input);
            if (!acceptable(head, limits))
                return std::nullopt;
            return encode(withMetadata(convertPixels(*input, head, encoding), encoding.strip), encoding.format, encoding.quality);
        });
        if (!out || out->isEmpty())
            return std::nullopt;
        return out;
    }

    bool canWriteHeic() override
    {
        static const bool available = [] {
            const auto made = guarded<QByteArray>([]() -> std::optional<QByteArray> {
                const vips::VImage tiny = vips::VImage::black(2, 2, vips::VImage::option()->set("bands", 3)).cast(VIPS_FORMAT_UCHAR);
                return encode(tiny, Format::heic, 0.5);
            });
            return made && !made->isEmpty();
        }();
        return available;
    }

    std::optional<QByteArray> toPng(const QByteArray &encoded) override
    {
        if (!trustedBytesLoader(encoded))
            return std::nullopt;
        return guarded<QByteArray>([&]() -> std::optional<QByteArray> {
            return takeBlob(vips::VImage::new_from_buffer(encoded.constData(), size_t(encoded.size()), "").pngsave_buffer());
        });
    }

    bool started() const { return m_started; }

private:
    bool m_started = false;
};

} // namespace

} // namespace tavrix::platform

extern "C" __attribute__((visibility("default"))) tavrix::platform::ImageCodec *tavrix_image_codec()
{
    static tavrix::platform::VipsImageCodec codec;
    return codec.started() ? &codec : nullptr;
}
