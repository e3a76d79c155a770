#pragma once

#include "Platform/Input/KeymapSnapshot.h"

#include <QSet>
#include <QString>

#include <unicode/uniset.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrix::KeyboardLayoutCollisions {

// The tokens whose chord with that Alt key the layout needs for typing: the chord types an
// ASCII punctuation character, or a letter of the layout language's alphabet. "`" never
// collides. Pure: everything comes from the keymap and ICU's locale data.
QSet<QString> computeCollidingTokens(const platform::KeymapSnapshot &keymap, platform::AltKey side);

// The one character (one grapheme after NFC) that the Alt chord of the key types.
std::optional<QString> optionCharacter(const platform::KeymapSnapshot &keymap, std::uint32_t keycode,
                                       platform::AltKey side);

// The standard exemplar set of an ISO 639 language code, or nothing when ICU has none.
std::unique_ptr<icu::UnicodeSet> exemplarCharacterSet(const QString &language);

} // namespace tavrix::KeyboardLayoutCollisions
