#include "DAVev/Favorites/AddressSplit.h"

#include <utility>

namespace tavrix {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexadecimal(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isAddressMark(QChar c)
{
    switch (c.unicode()) {
    case u'-': case u'.': case u'_': case u'~': case u':': case u'/': case u'?': case u'#': case u'[': case u']':
    case u'@': case u'!': case u'$': case u'&': case u'\'': case u'(': case u')': case u'*': case u'+': case u',':
    case u';': case u'=':
        return true;
    default:
        return false;
    }
}

// Only characters RFC 3986 allows unescaped, and "%" only before two hexadecimal digits.
bool isWellFormedAddress(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%') {
            if (i + 2 >= text.size() || !isHexadecimal(text.at(i + 1)) || !isHexadecimal(text.at(i + 2)))
                return false;
        } else if (!isAsciiLetter(c) && !isAsciiDigit(c) && !isAddressMark(c)) {
            return false;
        }
    }
    return true;
}

// The index of the first of `set` in `text` from `from`, or the text's size.
qsizetype firstOf(QStringView text, QStringView set, qsizetype from = 0)
{
    while (from < text.size() && !set.contains(text.at(from)))
        ++from;
    return from;
}

bool isSchemeName(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return false;
    for (QChar c : text)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    return true;
}

bool isPort(QStringView text)
{
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// Where the host of an authority ("user@host:port") starts and ends; nothing when the
// authority is malformed.
std::optional<std::pair<qsizetype, qsizetype>> hostWithin(QStringView authority)
{
    const qsizetype hostStart = authority.lastIndexOf(u'@') + 1;
    const QStringView userInfo = authority.first(hostStart);
    const QStringView hostPort = authority.sliced(hostStart);
    if (userInfo.contains(u'[') || userInfo.contains(u']'))
        return std::nullopt;
    qsizetype hostEnd = hostPort.size();
    if (hostPort.startsWith(u'[')) {
        hostEnd = hostPort.indexOf(u']') + 1;
        if (hostEnd == 0)
            return std::nullopt;
    } else {
        const qsizetype colon = hostPort.lastIndexOf(u':');
        if (colon >= 0)
            hostEnd = colon;
        if (hostPort.first(hostEnd).contains(u'[') || hostPort.first(hostEnd).contains(u']'))
            return std::nullopt;
    }
    const QStringView port = hostPort.sliced(hostEnd);
    if (!port.isEmpty() && (!port.startsWith(u':') || !isPort(port.sliced(1))))
        return std::nullopt;
    return std::pair(hostStart, hostStart + hostEnd);
}

} // namespace

std::optional<AddressSplit> AddressSplit::of(const QString &text)
{
    if (!isWellFormedAddress(text))
        return std::nullopt;
    qsizetype rest = 0;
    const qsizetype delimiter = firstOf(text, u":/?#");
    if (delimiter < text.size() && text.at(delimiter) == u':') {
        if (!isSchemeName(QStringView(text).first(delimiter)))
            return std::nullopt;
        rest = delimiter + 1;
    }
    if (!QStringView(text).sliced(rest).startsWith(u"//"))
        return std::nullopt;
    const qsizetype authorityStart = rest + 2;
    const qsizetype authorityEnd = firstOf(text, u"/?#", authorityStart);
    const auto host = hostWithin(QStringView(text).sliced(authorityStart, authorityEnd - authorityStart));
    if (!host)
        return std::nullopt;
    return AddressSplit{rest, authorityStart + host->first, authorityStart + host->second};
}

std::optional<QString> AddressSplit::host(const QString &text)
{
    const std::optional<AddressSplit> split = of(text);
    if (!split)
        return std::nullopt;
    return text.sliced(split->hostStart, split->hostEnd - split->hostStart);
}

} // namespace tavrix
