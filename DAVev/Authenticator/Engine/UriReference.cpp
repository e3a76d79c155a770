#include "DAVev/Authenticator/Engine/UriReference.h"

#include "Platform/Files/Utf8.h"

#include <algorithm>

namespace tavrix {

namespace {

bool isAlpha(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHex(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isUnreserved(QChar c) { return isAlpha(c) || isDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~'; }
bool isSubDelim(QChar c) { return QStringView(u"!$&'()*+,;=").contains(c); }

// Every character is unreserved, a sub-delimiter, one of `extra`, or a valid escape.
bool isEncodedText(QStringView text, QStringView extra)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%') {
            if (text.size() - i < 3 || !isHex(text.at(i + 1)) || !isHex(text.at(i + 2)))
                return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && !extra.contains(c)) {
            return false;
        }
    }
    return true;
}

// Links copied from web pages and documents carry raw spaces in their label and query: there
// a space is taken as the escape %20 would be.
constexpr QStringView queryExtra = u":@/? ";
constexpr QStringView pathExtra = u":@/ ";

bool isScheme(QStringView text)
{
    if (text.isEmpty() || !isAlpha(text.front()))
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isAlpha(c) || isDigit(c) || c == u'+' || c == u'-' || c == u'.'; });
}

std::optional<QString> percentDecoded(QStringView text)
{
    return platform::Utf8::strictText(QByteArray::fromPercentEncoding(text.toLatin1()));
}

// host = IP-literal / reg-name, optionally followed by ":" port; userinfo is allowed before "@".
std::optional<QStringView> hostOfAuthority(QStringView authority)
{
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        if (!isEncodedText(authority.first(at), u":"))
            return std::nullopt;
        authority = authority.sliced(at + 1);
    }
    QStringView host = authority;
    QStringView port;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = authority.first(close + 1);
        port = authority.sliced(close + 1);
        if (!port.isEmpty() && !port.startsWith(u':'))
            return std::nullopt;
        if (!isEncodedText(host.sliced(1, host.size() - 2), u":") || host.contains(u'%'))
            return std::nullopt;
    } else {
        const qsizetype colon = authority.indexOf(u':');
        if (colon >= 0) {
            host = authority.first(colon);
            port = authority.sliced(colon);
        }
        if (!isEncodedText(host, u""))
            return std::nullopt;
    }
    if (!port.isEmpty() && !std::all_of(port.begin() + 1, port.end(), isDigit))
        return std::nullopt;
    return host;
}

std::optional<QList<UriQueryItem>> queryItemsOf(QStringView query)
{
    QList<UriQueryItem> items;
    for (QStringView part : query.split(u'&')) {
        const qsizetype equals = part.indexOf(u'=');
        const auto name = percentDecoded(equals < 0 ? part : part.first(equals));
        if (!name)
            return std::nullopt;
        UriQueryItem item{*name, std::nullopt};
        if (equals >= 0) {
            item.value = percentDecoded(part.sliced(equals + 1));
            if (!item.value)
                return std::nullopt;
        }
        items.append(item);
    }
    return items;
}

} // namespace

std::optional<UriReference> UriReference::parse(QStringView text)
{
    UriReference uri;
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0) {
        if (!isEncodedText(text.sliced(hash + 1), u":@/?"))
            return std::nullopt;
        text = text.first(hash);
    }
    std::optional<QStringView> query;
    const qsizetype question = text.indexOf(u'?');
    if (question >= 0) {
        query = text.sliced(question + 1);
        text = text.first(question);
        if (!isEncodedText(*query, queryExtra))
            return std::nullopt;
    }
    const qsizetype colon = text.indexOf(u':');
    const qsizetype slash = text.indexOf(u'/');
    if (colon >= 0 && (slash < 0 || colon < slash)) {
        // A colon in the first segment makes it a scheme, or the reference is malformed.
        if (!isScheme(text.first(colon)))
            return std::nullopt;
        uri.m_scheme = text.first(colon).toString();
        text = text.sliced(colon + 1);
    }
    if (text.startsWith(u"//")) {
        text = text.sliced(2);
        const qsizetype pathStart = text.indexOf(u'/');
        const QStringView authority = pathStart < 0 ? text : text.first(pathStart);
        text = pathStart < 0 ? QStringView() : text.sliced(pathStart);
        const auto host = hostOfAuthority(authority);
        if (!host || !(uri.m_host = percentDecoded(*host)))
            return std::nullopt;
    }
    const auto path = isEncodedText(text, pathExtra) ? percentDecoded(text) : std::nullopt;
    if (!path)
        return std::nullopt;
    uri.m_path = *path;
    if (query) {
        auto items = queryItemsOf(*query);
        if (!items)
            return std::nullopt;
        uri.m_queryItems = std::move(*items);
    }
    return uri;
}

const UriQueryItem *UriReference::firstItem(QStringView lowerCaseName) const
{
    const auto it = std::find_if(m_queryItems.begin(), m_queryItems.end(),
                                 [&](const UriQueryItem &item) { return item.name.toLower() == lowerCaseName; });
    return it == m_queryItems.end() ? nullptr : &*it;
}

std::optional<QString> UriReference::firstValue(QStringView lowerCaseName) const
{
    const UriQueryItem *item = firstItem(lowerCaseName);
    return item ? item->value : std::nullopt;
}

} // namespace tavrix
