#include "DAVev/Authenticator/Engine/Base32.h"

#include "DAVev/Authenticator/Engine/OTPError.h"
#include "DAVev/Core/Graphemes.h"

#include <array>

namespace tavrix {

namespace {

// 5-bit value of each ASCII character, -1 where it is not Base32; lower-case letters too.
constexpr std::array<qint8, 128> decodeMap = [] {
    std::array<qint8, 128> map{};
    map.fill(-1);
    for (int value = 0; value < 32; ++value) {
        const char c = Base32::alphabet[value];
        map[size_t(c)] = qint8(value);
        if (c >= 'A' && c <= 'Z')
            map[size_t(c - 'A' + 'a')] = qint8(value);
    }
    return map;
}();

bool isSkipped(QStringView grapheme)
{
    return grapheme == u"=" || grapheme == u" " || grapheme == u"-" || grapheme == u"\t" || grapheme == u"\n"
        || grapheme == u"\r" || grapheme == u"\r\n";
}

int valueOf(QStringView grapheme)
{
    if (grapheme.size() != 1 || grapheme.front().unicode() >= decodeMap.size())
        return -1;
    return decodeMap[grapheme.front().unicode()];
}

} // namespace

QByteArray Base32::decode(const QString &text)
{
    QByteArray bytes;
    quint32 buffer = 0;
    int pending = 0;
    for (QStringView grapheme : Graphemes::split(text)) {
        if (isSkipped(grapheme))
            continue;
        const int value = valueOf(grapheme);
        if (value < 0)
            throw OTPError::invalidBase32(grapheme.toString());
        buffer = (buffer << 5) | quint32(value);
        pending += 5;
        if (pending >= 8) {
            pending -= 8;
            bytes.append(char((buffer >> pending) & 0xFF));
        }
    }
    return bytes;
}

QString Base32::encode(const QByteArray &bytes, bool padding)
{
    QString text;
    quint32 buffer = 0;
    int pending = 0;
    for (char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        pending += 8;
        while (pending >= 5) {
            pending -= 5;
            text.append(QLatin1Char(alphabet[(buffer >> pending) & 0x1F]));
        }
    }
    if (pending > 0)
        text.append(QLatin1Char(alphabet[(buffer << (5 - pending)) & 0x1F]));
    if (padding) {
        while (text.size() % 8 != 0)
            text.append(u'=');
    }
    return text;
}

} // namespace tavrix
