#include "DAVev/Hotkey/HotkeyPreferences.h"

#include "Platform/Runtime/Preferences.h"

namespace tavrix {

HotkeyPreferences::HotkeyPreferences(platform::Preferences &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_globalArrowShortcuts(defaults.boolOr(globalArrowsKey, true))
    , m_forceLayoutCollisions(defaults.boolOr(forceLayoutCollisionsKey, false))
{
}

void HotkeyPreferences::setGlobalArrowShortcuts(bool enabled)
{
    m_globalArrowShortcuts = enabled;
    emit globalArrowShortcutsChanged(enabled);
    m_defaults.set(globalArrowsKey, enabled);
}

void HotkeyPreferences::setForceLayoutCollisions(bool enabled)
{
    m_forceLayoutCollisions = enabled;
    emit forceLayoutCollisionsChanged(enabled);
    m_defaults.set(forceLayoutCollisionsKey, enabled);
}

} // namespace tavrix
