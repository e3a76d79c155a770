#include "DAVev/Help/NotchPrefs.h"

#include "Platform/Runtime/Preferences.h"

namespace tavrix {

NotchPrefs::NotchPrefs(platform::Preferences &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_enabled(preferences.boolOr(QString::fromLatin1(preferenceKey), false))
{
}

void NotchPrefs::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_preferences.set(QString::fromLatin1(preferenceKey), enabled);
    emit enabledChanged(enabled);
}

} // namespace tavrix
