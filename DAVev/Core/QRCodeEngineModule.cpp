// Built into libtavrix-qr.so, never into the application (see QRCodeEngine.h).
#include "DAVev/Core/QRCodeEngine.h"

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace tavrix {

namespace {

constexpr int eccLevelM = 4; // zxing's 0…8 scale

// Grey levels of the image laid on white, so transparent pixels read as background.
QImage luminance(const QImage &image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

std::vector<ZXing::Result> readQRCodes(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage grey = luminance(image);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setTryRotate(true);
    return ZXing::ReadBarcodes(view, hints);
}

class ZXingEngine final : public QRCodeEngine {
public:
    std::optional<QImage> generate(const QString &text, int moduleSize, int quietZone) override
    {
        if (text.isEmpty() || !text.isValidUtf16())
            return std::nullopt;
        ZXing::BitMatrix matrix;
        try {
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
            // ASCII reads alike in every reader's default character set, so it goes without an ECI
            // header (any named set writes one), whose 12 bits can cost a version, or the whole
            // code at full capacity.
            const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
            writer.setEncoding(ascii ? ZXing::CharacterSet::Unknown : ZXing::CharacterSet::UTF8)
                .setEccLevel(eccLevelM)
                .setMargin(quietZone);
            matrix = writer.encode(text.toStdString(), 0, 0);
        } catch (const std::exception &) {
            return std::nullopt;
        }
        if (matrix.width() <= 0 || matrix.height() <= 0)
            return std::nullopt;
        QImage image(matrix.width() * moduleSize, matrix.height() * moduleSize, QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                line[x] = matrix.get(x / moduleSize, y / moduleSize) ? 0 : 255;
        }
        return image;
    }

    std::vector<ReadCode> read(const QImage &image) override
    {
        std::vector<ReadCode> codes;
        for (const ZXing::Result &result : readQRCodes(image)) {
            const ZXing::ContentType type = result.contentType();
            if (result.isValid())
                codes.push_back({result.text(), type == ZXing::ContentType::Text || type == ZXing::ContentType::UnknownECI});
        }
        return codes;
    }
};

} // namespace

} // namespace tavrix

extern "C" __attribute__((visibility("default"))) tavrix::QRCodeEngine *tavrix_qr_code_engine()
{
    static tavrix::ZXingEngine engine;
    return &engine;
}
