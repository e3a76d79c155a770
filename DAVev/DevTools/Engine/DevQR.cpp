#include "DAVev/DevTools/Engine/DevQR.h"

#include "DAVev/Core/QRCodec.h"

namespace tavrix {

std::optional<QImage> DevQR::generate(const QString &text)
{
    return QRCodec::generate(text, moduleSize, quietZone);
}

std::optional<QString> DevQR::decode(const QImage &image)
{
    return QRCodec::decode(image);
}

std::optional<QString> DevQR::unavailable()
{
    return QRCodec::unavailable();
}

} // namespace tavrix
