#include "DAVev/Core/StandardBase64.h"

namespace tavrix {

namespace {

bool isAlphabet(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
}

bool isWellFormed(QStringView text)
{
    if (text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text.at(text.size() - 1 - padding) == u'=')
        ++padding;
    const QStringView body = text.first(text.size() - padding);
    return std::all_of(body.begin(), body.end(), isAlphabet);
}

} // namespace

std::optional<QByteArray> StandardBase64::decode(QStringView text)
{
    if (!isWellFormed(text))
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace tavrix
