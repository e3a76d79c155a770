#include "Platform/Pasteboard/PasteboardContents.h"

namespace tavrix::platform {

std::optional<QString> PasteboardContents::text() const
{
    const auto bytes = data(plainText);
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
}

std::optional<QByteArray> PasteboardContents::data(const QString &format) const
{
    const auto found = fetched.constFind(format);
    return found == fetched.cend() ? std::nullopt : std::optional(*found);
}

std::optional<std::pair<QString, QByteArray>> PasteboardContents::picture() const
{
    static const QString png = QStringLiteral("image/png");
    if (const auto bytes = data(png))
        return std::pair(png, *bytes);
    for (auto it = fetched.cbegin(); it != fetched.cend(); ++it)
        if (it.key().startsWith(QLatin1String("image/")))
            return std::pair(it.key(), it.value());
    return std::nullopt;
}

std::optional<QImage> PasteboardContents::image() const
{
    const auto found = picture();
    if (!found)
        return std::nullopt;
    QImage decoded;
    if (!decoded.loadFromData(found->second))
        return std::nullopt;
    return decoded;
}

} // namespace tavrix::platform
