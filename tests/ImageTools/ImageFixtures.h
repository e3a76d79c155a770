#pragma once

// GLib names a member `signals`, which the precompiled Qt headers made a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")

#include "DAVev/ImageTools/ImageToolsLogic.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QFile>
#include <QString>

#include <vector>

namespace tavrix::test {

// Images the image tools' tests convert, made with libvips.
class ImageFixtures {
public:
    // Grey with a red block in the corner the viewer sees top-left once `orientation` is applied.
    static vips::VImage cornerPhoto(int storedWidth, int storedHeight, int orientation)
    {
        ImageTools::start();
        const int block = std::max(4, std::min(storedWidth, storedHeight) / 8);
        // Where the displayed top-left corner sits in the stored pixels.
        const bool right = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
        const bool bottom = orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
        const int x = right ? storedWidth - block : 0;
        const int y = bottom ? storedHeight - block : 0;
        vips::VImage grey = vips::VImage::black(storedWidth, storedHeight, vips::VImage::option()->set("bands", 3)) + 128;
        vips::VImage red = vips::VImage::black(block, block, vips::VImage::option()->set("bands", 3)) + std::vector<double>{255, 0, 0};
        vips::VImage image = grey.insert(red, x, y).cast(VIPS_FORMAT_UCHAR).copy(
            vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        image.set(VIPS_META_ORIENTATION, orientation);
        return image;
    }

    // A photo's metadata: camera, date, GPS position and XMP.
    static vips::VImage withCameraMetadata(const vips::VImage &image)
    {
        vips::VImage out = image.copy();
        out.set("exif-ifd0-Make", "Testcam (Testcam, ASCII, 8 components, 8 bytes)");
        out.set("exif-ifd0-DateTime", "2024:05:12 14:30:05 (2024:05:12 14:30:05, ASCII, 20 components, 20 bytes)");
        out.set("exif-ifd3-GPSLatitudeRef", "N (N, ASCII, 2 components, 2 bytes)");
        out.set("exif-ifd3-GPSLatitude", "48/1 51/1 24/1 (48, 51, 24, Rational, 3 components, 24 bytes)");
        const QByteArray xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
        vips_image_set_blob_copy(out.get_image(), VIPS_META_XMP_NAME, xmp.constData(), size_t(xmp.size()));
        return out;
    }

    // A source as a paste makes it, without decodable bytes: for the panel's bookkeeping.
    static SourceImage memorySource(const QString &name, qint64 bytes, qint64 w = 100, qint64 h = 100)
    {
        SourceImage source;
        source.displayName = name;
        source.byteCount = bytes;
        source.pixelWidth = w;
        source.pixelHeight = h;
        source.data = QByteArray(8, 'x');
        return source;
    }

    static QByteArray jpeg(const vips::VImage &image, int q = 92)
    {
        return take(image.jpegsave_buffer(vips::VImage::option()->set("Q", q)));
    }

    static QByteArray png(const vips::VImage &image) { return take(image.pngsave_buffer()); }

    static vips::VImage decode(const QByteArray &bytes)
    {
        // Decoded whole while the bytes live: libvips reads a buffer without copying it.
        return vips::VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "").copy_memory();
    }

    static QByteArray qtPng(const QImage &image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static QString fileText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static QString field(const vips::VImage &image, const char *name)
    {
        if (image.get_typeof(name) == 0)
            return {};
        return QString::fromUtf8(image.get_string(name));
    }

    static bool isRedAt(const vips::VImage &image, int x, int y)
    {
        const std::vector<double> pixel = image.getpoint(x, y);
        return pixel.size() >= 3 && pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
    }

private:
    static QByteArray take(VipsBlob *blob)
    {
        size_t length = 0;
        const void *bytes = vips_blob_get(blob, &length);
        QByteArray out(static_cast<const char *>(bytes), qsizetype(length));
        vips_area_unref(VIPS_AREA(blob));
        return out;
    }
};

} // namespace tavrix::test
