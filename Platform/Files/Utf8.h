#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string>

namespace tavrix::platform {

// UTF-8 to text keeping every character. Qt's own conversions (QString::fromUtf8,
// fromStdString, a new QStringDecoder) drop a U+FEFF at the start as a byte order mark, which
// changes a name or value that begins with one. Whole files may still drop it where they are
// read; a value inside them must not.
class Utf8 {
public:
    // Malformed sequences become U+FFFD.
    static QString text(QByteArrayView bytes);
    static QString text(const std::string &bytes);
    // Nothing when the bytes are not well-formed UTF-8.
    static std::optional<QString> strictText(QByteArrayView bytes);
};

} // namespace tavrix::platform
