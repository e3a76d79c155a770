#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace tavrix::TokenKeyNames {

// The X11 side of the key tokens: a token is a key position, the key that carries it on the
// US (ANSI) keyboard, named as XKB names positions ("AC01" for "A", "TLDE" for "`"). The
// same key answers to the token on every layout, whatever character it types there.
const std::vector<std::pair<QString, QByteArray>> &table();

// Empty text when the position carries no token.
QString token(const QByteArray &keyName);
// Empty for unknown tokens.
QByteArray keyName(const QString &token);

} // namespace tavrix::TokenKeyNames
