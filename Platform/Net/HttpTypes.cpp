#include "Platform/Net/HttpTypes.h"

namespace tavrix::platform {

std::optional<QByteArray> mediaType(const QByteArray &contentType)
{
    for (const QByteArray &piece : contentType.split(';')) {
        const QByteArray trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            return trimmed.toLower();
    }
    return std::nullopt;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace tavrix::platform
