#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <variant>

namespace tavrix::platform {

// Decoding, resizing and encoding of photos with libvips (and libheif through it). They live in
// a module of their own (libtavrix-images.so beside the executable), opened by the image tools'
// first show: a process that never converts an image maps none of their codecs. An image is a
// file (`path`) or its encoded bytes (`bytes`, when `path` is empty). Callable from any thread.
class ImageCodec {
public:
    // Larger headers are refused: decoding them could take gigabytes or minutes.
    struct Limits {
        qint64 maxPixels = 0;
        qint64 maxSide = 0;
    };
    struct Header {
        // Upright, as a viewer shows it.
        qint64 width = 0;
        qint64 height = 0;
        bool hasExif = false;
        // Upright, shrunk on load to at most the side asked for.
        QImage preview;
    };
    // Stored sizes beyond the limits.
    struct TooLarge {
        qint64 width = 0;
        qint64 height = 0;
    };
    using Reading = std::variant<Header, TooLarge>;

    enum class Format { png, jpeg, heic };
    struct Encoding {
        // The upright size written; the source's own size: no resampling.
        qint64 width = 0;
        qint64 height = 0;
        Format format = Format::jpeg;
        double quality = 0.8;
        // No EXIF, XMP or IPTC; else the source's EXIF block, upright.
        bool strip = true;
    };

    virtual ~ImageCodec() = default;

    // The loader libvips would pick for the file or the bytes, when it is one we trust.
    virtual std::optional<QString> trustedLoader(const QString &path) = 0;
    virtual std::optional<QString> trustedBufferLoader(const QByteArray &bytes) = 0;
    // Nothing when the image cannot be read (or is of a format we do not trust).
    virtual std::optional<Reading> read(const QString &path, const QByteArray &bytes, int previewSide, Limits limits) = 0;
    virtual std::optional<QByteArray> convert(const QString &path, const QByteArray &bytes, const Encoding &encoding, Limits limits) = 0;
    // Whether HEIC can be written here, tried once by encoding a 2 × 2 image.
    virtual bool canWriteHeic() = 0;
    // Encoded bytes of a trusted format as PNG.
    virtual std::optional<QByteArray> toPng(const QByteArray &encoded) = 0;

    // The module's codec, the module opened (and libvips started) by the first call; or why there
    // is none. Safe from any thread.
    static std::variant<ImageCodec *, QString> loaded();
};

// The module's entry point; null when libvips could not start.
using ImageCodecEntry = ImageCodec *(*)();
inline constexpr char imagesModuleFile[] = "libtavrix-images.so";
inline constexpr char imageCodecSymbol[] = "tavrix_image_codec";

} // namespace tavrix::platform
