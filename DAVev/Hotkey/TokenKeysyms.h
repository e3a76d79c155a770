#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace tavrix::TokenKeysyms {

// The X11 side of the key tokens: each token is the key whose name keysym
// (platform::KeymapSnapshot::nameKeysym) is the token's unshifted symbol.
const std::vector<std::pair<QString, std::uint32_t>> &table();

// Empty text when no token names the keysym.
QString token(std::uint32_t keysym);
// 0 for unknown tokens.
std::uint32_t keysym(const QString &token);

} // namespace tavrix::TokenKeysyms
