#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace tavrix {

// Strict standard Base64 (alphabet with "+" and "/", "=" padding to a multiple of 4): no
// white space, no URL-safe characters, padding only at the end.
class StandardBase64 {
public:
    static std::optional<QByteArray> decode(QStringView text);
};

} // namespace tavrix
