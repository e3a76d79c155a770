#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tavrix {

// The launcher's two Option layers: Left Alt and Right Alt on this platform. The raw value is
// the layer's stable name in stored data (preference keys, file names).
class LauncherModifier {
public:
    enum Case : quint8 { leftOption, rightOption };

    constexpr LauncherModifier(Case value)
        : m_case(value)
    {
    }

    static QList<LauncherModifier> allCases() { return {leftOption, rightOption}; }
    // Exactly "leftOption" or "rightOption"; nothing for any other text.
    static std::optional<LauncherModifier> fromRawValue(const QString &rawValue);

    constexpr Case value() const { return m_case; }
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // The virtual key code of the layer's Option key: 58 left, 61 right.
    quint32 keyCode() const;
    // The device-side bit of the layer's Option key in event modifier flags: 0x20 left, 0x40 right.
    quint64 deviceFlag() const;
    // On Linux the layers are the Alt keys: their caps say so instead of the Option glyph.
    QString typeName() const { return QStringLiteral("Alt"); }
    QString symbol() const { return QStringLiteral("Alt"); }
    // The localised name of the layer's own key, "Left Alt" or "Right Alt".
    QString keyName() const;
    // A launcher chord as a panel hints it: the layer's key, or plain Alt where either layer
    // is meant, then the key, as in "Left Alt+B" and "Alt+H".
    static QString chordHint(std::optional<LauncherModifier> layer, const QString &key);
    bool isPrimary() const { return m_case == leftOption; }
    // "bindings.json" for the primary layer, "bindings-<raw value>.json" for the other, in the data folder.
    QString bindingsFile() const;
    // The localised name a layer has until the user names it; the same for both layers.
    QString defaultName() const;

    constexpr bool operator==(const LauncherModifier &other) const = default;

private:
    Case m_case;
};

inline size_t qHash(LauncherModifier modifier, size_t seed = 0)
{
    return ::qHash(int(modifier.value()), seed);
}

} // namespace tavrix
