#pragma once

#include "DAVev/Core/AppLanguage.h"

#include <QObject>
#include <QPointer>

namespace tavrix::platform {
class Preferences;
}

namespace tavrix {

// The chosen interface language, kept in the preference "tv.lang" and published on change so
// that views look their texts up again. Main thread only.
class LocalizationManager : public QObject {
    Q_OBJECT
public:
    explicit LocalizationManager(QObject *parent = nullptr);

    // The process-wide instance. Until `attach` it follows the system and stores nothing.
    static LocalizationManager &shared();

    // Reads the choice from `preferences` and keeps later choices there. An absent or
    // unknown value reads as `system` (an unknown stored code still means English texts).
    void attach(platform::Preferences &preferences);

    AppLanguage language() const { return m_language; }
    void set(AppLanguage language);
    QString effectiveCode() const;
    // "zh" for any Chinese interface, otherwise "en".
    static QString apiAcceptLanguage();

    static constexpr const char *preferenceKey = "tv.lang";

signals:
    void languageChanged(tavrix::AppLanguage language);

private:
    QPointer<platform::Preferences> m_preferences;
    AppLanguage m_language = AppLanguage::system;
};

} // namespace tavrix
