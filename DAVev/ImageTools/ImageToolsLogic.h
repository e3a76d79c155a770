#pragma once

#include "DAVev/Core/RawEnum.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace tavrix {

enum class ImgFormat { png, jpeg, heic };

template <>
struct RawValues<ImgFormat> {
    static constexpr std::array<std::pair<ImgFormat, const char *>, 3> cases{
        {{ImgFormat::png, "png"}, {ImgFormat::jpeg, "jpeg"}, {ImgFormat::heic, "heic"}}};
};

QString ext(ImgFormat format);
// The MIME type of the encoded bytes, for the clipboard.
QString mimeType(ImgFormat format);
QString label(ImgFormat format);
bool isLossless(ImgFormat format);

enum class ResizeMode { original, percent, longest, dimensions };

template <>
struct RawValues<ResizeMode> {
    static constexpr std::array<std::pair<ResizeMode, const char *>, 4> cases{{{ResizeMode::original, "original"},
                                                                                {ResizeMode::percent, "percent"},
                                                                                {ResizeMode::longest, "longest"},
                                                                                {ResizeMode::dimensions, "dimensions"}}};
};

struct ImageSettings {
    ImgFormat format = ImgFormat::jpeg;
    double quality = 0.8;
    ResizeMode mode = ResizeMode::original;
    double percent = 100.0;
    qint64 longest = 1920;
    qint64 width = 0;
    qint64 height = 0;
    bool strip = true;

    qint64 percentInt() const;
    void setPercentInt(qint64 value);

    bool operator==(const ImageSettings &) const = default;
};

// One loaded image. Only the pipeline builds it; it is a value copied freely between threads.
struct SourceImage {
    QUrl url;                       // empty for an image that came from memory
    std::optional<QByteArray> data; // its encoded bytes, exactly when `url` is empty
    QImage preview;                 // upright, at most 256 pixels on its longer side
    qint64 pixelWidth = 0;          // upright
    qint64 pixelHeight = 0;
    qint64 byteCount = 0;
    bool hasExif = false; // the EXIF block itself stays in the file, read again by each conversion
    QString displayName;
};

// The stateless image operations: reading, converting and writing. Callable from any thread.
class ImageTools {
public:
    struct PixelSize {
        qint64 w = 0;
        qint64 h = 0;
        bool operator==(const PixelSize &) const = default;
    };

    // Largest source accepted: a header claiming more would decode into gigabytes.
    static constexpr qint64 maxPixels = qint64(1) << 28;
    static constexpr qint64 maxSide = 65535;

    // Opens the codecs' module once, which starts libvips (untrusted loaders blocked, operation
    // cache off). Every operation below opens it; the panel does at its first show.
    static void start();
    // Whether HEIC can be written here, tried once by encoding a 2 × 2 image.
    static bool heicAvailable();

    static std::optional<SourceImage> load(const QUrl &url);
    static std::optional<SourceImage> load(const QByteArray &data, const QUrl &url, const QString &name);
    static std::optional<SourceImage> load(const QImage &image, const QString &name);

    static QList<QUrl> imageURLs(const QString &folder);
    static bool isImageFile(const QUrl &url);
    // Kinds of file whose decoders are not trusted with dropped files, so never read.
    enum class Untrusted { svg, cameraRaw, pdf };
    static std::optional<Untrusted> untrustedKind(const QUrl &url);
    // The loader libvips would pick for the file or the bytes, when it is one we trust.
    static std::optional<QString> trustedLoader(const QString &path);
    static std::optional<QString> trustedBufferLoader(const QByteArray &data);

    static PixelSize targetSize(const SourceImage &source, const ImageSettings &settings);
    static std::optional<QByteArray> process(const SourceImage &source, const ImageSettings &settings);
    static QString humanSize(qint64 bytes);
    // Converted bytes as PNG, for applications that paste only PNG.
    static std::optional<QByteArray> toPng(const QByteArray &encoded);

    // Writing.
    static QString downloadsDir();
    static QString batchFolderName(const QString &base, double secondsSince1970);
    // Exports are owner-only as every file written for the user is: files 0600, new folders 0700.
    static std::optional<QString> makeBatchDir(const QString &base);
    // `stem[-suffix].ext`, else `stem[-suffix]-n.ext` with n = 1, 2 …: the first name free,
    // written whole and never over anything already there.
    static std::optional<QString> exportImage(const QByteArray &bytes, const QString &baseName, ImgFormat format,
                                              const std::optional<QString> &sizeSuffix, const QString &folder);
    static std::optional<QString> exportToDownloads(const QByteArray &bytes, const QString &baseName, ImgFormat format,
                                                    const std::optional<QString> &sizeSuffix);
    // The name without its last extension; a dot-name such as ".jpg" stays whole.
    static QString stem(const QString &baseName);
};

} // namespace tavrix
