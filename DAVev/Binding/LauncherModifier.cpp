#include "DAVev/Binding/LauncherModifier.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/L10n.h"

namespace tavrix {

std::optional<LauncherModifier> LauncherModifier::fromRawValue(const QString &rawValue)
{
    for (const LauncherModifier modifier : allCases()) {
        if (modifier.rawValue() == rawValue)
            return modifier;
    }
    return std::nullopt;
}

QString LauncherModifier::rawValue() const
{
    return m_case == leftOption ? QStringLiteral("leftOption") : QStringLiteral("rightOption");
}

quint32 LauncherModifier::keyCode() const
{
    return m_case == leftOption ? 58 : 61;
}

quint64 LauncherModifier::deviceFlag() const
{
    return m_case == leftOption ? 0x20 : 0x40;
}

QString LauncherModifier::bindingsFile() const
{
    return isPrimary() ? AppPaths::bindingsFile() : AppPaths::layerBindingsFile(rawValue());
}

QString LauncherModifier::keyName() const
{
    return L(m_case == leftOption ? QStringLiteral("key.alt.left") : QStringLiteral("key.alt.right"));
}

QString LauncherModifier::chordHint(std::optional<LauncherModifier> layer, const QString &key)
{
    return (layer ? layer->keyName() : L(QStringLiteral("key.alt"))) + QLatin1Char('+') + key;
}

QString LauncherModifier::defaultName() const
{
    return L(QStringLiteral("panel.layer.defaultName"), typeName());
}

} // namespace tavrix
