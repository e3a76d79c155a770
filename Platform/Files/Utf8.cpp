#include "Platform/Files/Utf8.h"

#include <QStringDecoder>

namespace tavrix::platform {

namespace {

QStringDecoder decoder()
{
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

} // namespace

QString Utf8::text(QByteArrayView bytes)
{
    QStringDecoder utf8 = decoder();
    return utf8.decode(bytes);
}

QString Utf8::text(const std::string &bytes)
{
    return text(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<QString> Utf8::strictText(QByteArrayView bytes)
{
    QStringDecoder utf8 = decoder();
    QString decoded = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace tavrix::platform
