#pragma once

#include <QImage>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tavrix {

// zxing-cpp's QR writer and reader, in a module of their own (libtavrix-qr.so beside the
// executable) opened by the first code made or read (QRCodec): a process that never shows nor
// scans a code maps no zxing. Any thread.
class QRCodeEngine {
public:
    struct ReadCode {
        std::string bytes; // the message as stored, UTF-8 for text
        bool isText = false;
    };

    virtual ~QRCodeEngine() = default;
    virtual std::optional<QImage> generate(const QString &text, int moduleSize, int quietZone) = 0;
    // The valid QR codes in the picture, rotated ones too, in zxing's order.
    virtual std::vector<ReadCode> read(const QImage &image) = 0;
};

using QRCodeEngineEntry = QRCodeEngine *(*)();
inline constexpr char qrModuleFile[] = "libtavrix-qr.so";
inline constexpr char qrCodeEngineSymbol[] = "tavrix_qr_code_engine";

} // namespace tavrix
