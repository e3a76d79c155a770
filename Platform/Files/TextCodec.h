#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tavrix::platform {

// Text in named encodings (ICU converter names such as "UTF-8", "UTF-16LE", "gb18030",
// "windows-1252", "macintosh"), strictly: a byte sequence that is not valid in the encoding, or
// a character the encoding has no bytes for, fails the whole conversion instead of turning into
// a substitute. Byte-order marks are neither read nor written here.
class TextCodec {
public:
    // Nothing when a byte sequence is not valid in `encoding` or the encoding is unknown.
    static std::optional<QString> decode(QByteArrayView bytes, const QString &encoding);
    // Nothing when a character cannot be written in `encoding` or the encoding is unknown.
    static std::optional<QByteArray> encode(const QString &text, const QString &encoding);

    struct Mark {
        QString encoding;
        int length = 0;
    };
    // The encoding a byte-order mark at the start of `bytes` names: UTF-8, UTF-16 or UTF-32 in
    // either byte order.
    static std::optional<Mark> detectByteOrderMark(QByteArrayView bytes);
    // The mark's bytes for one of those encodings; empty for any other.
    static QByteArray byteOrderMark(const QString &encoding);
};

} // namespace tavrix::platform
