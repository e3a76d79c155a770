#pragma once

#include <QHashFunctions>
#include <QString>

#include <nlohmann/json.hpp>

namespace tavrix {

class JsonReader;

// A key token with four modifier flags. Every chord the system creates is Option alone; the
// flags are stored and shown but take no part in lookups (the layer's Option key is implied).
struct KeyChord {
    QString token;
    bool control = false;
    bool option = false;
    bool shift = false;
    bool command = false;

    // Option alone on `token`.
    static KeyChord optionOnly(QString token);

    // The token is one of the 52 key tokens.
    bool isValid() const;
    // The token's virtual key code; 0 for an unknown token (also the code of "A": check `isValid`).
    quint32 keyCode() const;
    // control 0x1000, option 0x800, shift 0x200, command 0x100.
    quint32 carbonModifiers() const;
    // The glyphs of the set flags in the order ⌃⌥⇧⌘, then the token's display text.
    QString displayString() const;
    // The glyphs of the flags that are set, in the order ⌃⌥⇧⌘.
    static QString modifierGlyphs(bool control, bool option, bool shift, bool command);

    nlohmann::json toJson() const;
    // All five members are required with their types. Throws `JsonReader::Error`.
    static KeyChord fromJson(const JsonReader &reader);

    bool operator==(const KeyChord &other) const = default;
};

inline size_t qHash(const KeyChord &chord, size_t seed = 0)
{
    return qHashMulti(seed, chord.token, chord.control, chord.option, chord.shift, chord.command);
}

} // namespace tavrix
