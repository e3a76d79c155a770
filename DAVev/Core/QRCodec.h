#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// QR codes on zxing-cpp (its module opened by the first call, QRCodeEngine): made at
// error-correction level M, read from any picture. Where the module cannot load, codes are
// neither made nor read and `unavailable` says why.
class QRCodec {
public:
    // The smallest code holding the text's UTF-8 bytes, black on white, each module
    // `moduleSize` pixels, with `quietZone` modules of white around it; nothing for an empty
    // text or one too long for a QR code.
    static std::optional<QImage> generate(const QString &text, int moduleSize, int quietZone);
    // The message of the first QR code found (rotated ones too) whose message is not empty.
    static std::optional<QString> decode(const QImage &image);
    // The text of every QR code in the picture, rotated ones too, in zxing's order; a code
    // whose content is not text is left out.
    static QStringList decodeAll(const QImage &image);
    // Why no code can be made or read here, for the user; nothing when the module is loaded.
    static std::optional<QString> unavailable();
};

} // namespace tavrix
