#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tavrix {

// The QR tab's engine, on zxing-cpp.
class DevQR {
public:
    static constexpr int moduleSize = 12; // pixels per module of a generated code
    static constexpr int quietZone = 1;   // modules of white around a generated code

    // The smallest code holding the text's UTF-8 bytes at error-correction level M, black on
    // white; nothing for an empty text or one too long for a QR code.
    static std::optional<QImage> generate(const QString &text);
    // The message of the first QR code found (rotated ones too) whose message is not empty.
    static std::optional<QString> decode(const QImage &image);
    // Why codes can be neither made nor read here; nothing when they can.
    static std::optional<QString> unavailable();
};

} // namespace tavrix
