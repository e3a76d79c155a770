#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavrix {

// The byte and text codecs behind the crypto tab's hashes, encodings and AES formats.
// Where the tab's rules speak of characters they mean user-perceived characters (grapheme
// clusters: a CR LF pair is one).
class DevCodec {
public:
    static QList<QStringView> characters(const QString &text);

    // An unsigned number of at most `maximum` in `base` (10 or 16, either letter case): one
    // leading "+" is allowed, a leading "-" only when every digit is zero.
    static std::optional<quint32> readNumber(QStringView digits, int base, quint32 maximum);

    static quint32 crc32(const QByteArray &bytes);

    static QString hexEncode(const QByteArray &bytes);
    // White space anywhere is dropped; the rest must be pairs of hex digits.
    static std::optional<QByteArray> hexDecode(const QString &text);

    static QString base64Encode(const QByteArray &bytes);
    // Trims the ends, fills with "=" to a multiple of four characters and decodes, skipping
    // characters outside the alphabet.
    static std::optional<QByteArray> base64Decode(const QString &text);

    static QString percentEncode(const QString &text);
    static std::optional<QString> percentDecode(const QString &text);

    static QString unicodeEscape(const QString &text);
    static QString unicodeUnescape(const QString &text);

    static QString htmlEscape(const QString &text);
    static QString htmlUnescape(const QString &text);

    static QString base32Encode(const QByteArray &bytes);
    static std::optional<QByteArray> base32Decode(const QString &text);
};

} // namespace tavrix
