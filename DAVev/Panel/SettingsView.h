#pragma once

#include "DAVev/Help/SettingsSection.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;

namespace tavrix {

class AccountStore;
class AuthenticatorStore;
class CalendarSettings;
class ClipboardController;
class HotkeyPreferences;
class LocalizationManager;
class NotchPrefs;
class PanelSession;
class SettingsNavigation;
class ThemeStore;
class WeatherSettings;

// The settings window's content: the section sidebar, which follows the navigation both ways,
// and the page of the chosen section. The pages themselves belong to the settings subsystem;
// until it provides them a page says it is not available yet.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        PanelSession &session;
        ThemeStore &themeStore;
        AccountStore *account;
        AuthenticatorStore *authenticator;
        ClipboardController *clipboard;
        HotkeyPreferences &hotkeyPrefs;
        SettingsNavigation &navigation;
        NotchPrefs &notchPrefs;
        std::function<void()> onToggleNotch;
        LocalizationManager &localization;
        CalendarSettings *calendar;
        WeatherSettings *weather;
    };

    explicit SettingsView(Inputs inputs, QWidget *parent = nullptr);

    SettingsSection shownSection() const { return m_shown; }
    QListWidget *sidebar() const { return m_sidebar; }
    QLabel *pageTitle() const { return m_pageTitle; }

private:
    void showSection(SettingsSection section);

    Inputs m_inputs;
    SettingsSection m_shown;
    QListWidget *m_sidebar;
    QLabel *m_pageTitle;
};

} // namespace tavrix
