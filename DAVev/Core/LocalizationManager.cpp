#include "DAVev/Core/LocalizationManager.h"

#include "DAVev/Core/L10n.h"
#include "Platform/Runtime/Preferences.h"

namespace tavrix {

LocalizationManager::LocalizationManager(QObject *parent) : QObject(parent) {}

LocalizationManager &LocalizationManager::shared()
{
    static LocalizationManager instance;
    return instance;
}

void LocalizationManager::attach(platform::Preferences &preferences)
{
    m_preferences = &preferences;
    const std::optional<QString> stored = preferences.stringValue(QString::fromLatin1(preferenceKey));
    L10n::setStoredChoice(stored);
    const AppLanguage language = AppLanguages::fromRawValue(stored.value_or(QStringLiteral("system"))).value_or(AppLanguage::system);
    if (language == m_language)
        return;
    m_language = language;
    emit languageChanged(m_language);
}

void LocalizationManager::set(AppLanguage language)
{
    if (language == m_language)
        return;
    const QString code = AppLanguages::rawValue(language);
    if (m_preferences)
        m_preferences->set(QString::fromLatin1(preferenceKey), code);
    L10n::setStoredChoice(code);
    m_language = language;
    emit languageChanged(m_language);
}

QString LocalizationManager::effectiveCode() const
{
    return L10n::currentCode();
}

QString LocalizationManager::apiAcceptLanguage()
{
    return L10n::currentCode().startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
}

} // namespace tavrix
