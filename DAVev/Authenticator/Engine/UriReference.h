#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tavrix {

struct UriQueryItem {
    QString name;
    // None for an item without "=", which is not the same as an empty value.
    std::optional<QString> value;
};

// A URI reference split into its parts (RFC 3986). Only well-formed references are read:
// every character must be one the grammar allows where it stands, every "%" must start a
// two-digit escape, and escapes must decode to UTF-8. The one repair: a raw space in the path
// or the query reads as %20, as links copied from web pages and documents often carry spaces
// in their label or issuer.
class UriReference {
public:
    static std::optional<UriReference> parse(QStringView text);

    // As written (not lower-cased).
    const std::optional<QString> &scheme() const { return m_scheme; }
    // Percent-decoded; none without an authority ("//"), empty for an empty one.
    const std::optional<QString> &host() const { return m_host; }
    // Percent-decoded.
    const QString &path() const { return m_path; }
    // In order of appearance; names and values percent-decoded, "+" kept as a plus sign.
    const QList<UriQueryItem> &queryItems() const { return m_queryItems; }

    // The first item whose lower-cased name equals `lowerCaseName`, if any.
    const UriQueryItem *firstItem(QStringView lowerCaseName) const;
    // That item's value; none when there is no such item or it has no "=".
    std::optional<QString> firstValue(QStringView lowerCaseName) const;

private:
    std::optional<QString> m_scheme;
    std::optional<QString> m_host;
    QString m_path;
    QList<UriQueryItem> m_queryItems;
};

} // namespace tavrix
