#include "DAVev/Core/QRCodec.h"

#include "DAVev/Core/QRCodeEngine.h"
#include "Platform/Files/Utf8.h"
#include "Platform/Runtime/ToolModule.h"

#include <variant>

namespace tavrix {

namespace {

std::variant<QRCodeEngine *, QString> engine()
{
    const auto entry = platform::ToolModule::resolve(qrModuleFile, qrCodeEngineSymbol);
    if (const auto *reason = std::get_if<QString>(&entry))
        return QStringLiteral("The QR code reader could not be loaded (%1). Reinstall Tavrix and try again.").arg(*reason);
    return reinterpret_cast<QRCodeEngineEntry>(std::get<platform::ToolModule::Symbol>(entry))();
}

std::vector<QRCodeEngine::ReadCode> readCodes(const QImage &image)
{
    if (image.isNull())
        return {};
    const auto loaded = engine();
    return std::holds_alternative<QRCodeEngine *>(loaded) ? std::get<QRCodeEngine *>(loaded)->read(image)
                                                          : std::vector<QRCodeEngine::ReadCode>{};
}

} // namespace

std::optional<QImage> QRCodec::generate(const QString &text, int moduleSize, int quietZone)
{
    const auto loaded = engine();
    if (!std::holds_alternative<QRCodeEngine *>(loaded))
        return std::nullopt;
    return std::get<QRCodeEngine *>(loaded)->generate(text, moduleSize, quietZone);
}

std::optional<QString> QRCodec::decode(const QImage &image)
{
    for (const QRCodeEngine::ReadCode &code : readCodes(image)) {
        if (!code.bytes.empty())
            return platform::Utf8::text(code.bytes);
    }
    return std::nullopt;
}

QStringList QRCodec::decodeAll(const QImage &image)
{
    QStringList texts;
    for (const QRCodeEngine::ReadCode &code : readCodes(image)) {
        if (code.isText)
            texts << platform::Utf8::text(code.bytes);
    }
    return texts;
}

std::optional<QString> QRCodec::unavailable()
{
    const auto loaded = engine();
    if (const auto *reason = std::get_if<QString>(&loaded))
        return *reason;
    return std::nullopt;
}

} // namespace tavrix
