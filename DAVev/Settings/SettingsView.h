#pragma once

#include "DAVev/Help/DiagnosticsExport.h"
#include "DAVev/Help/SettingsSection.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AccountStore;
class AuthenticatorStore;
class CalendarSettings;
class ClipboardController;
class DiagnosticsCenter;
class HotkeyPreferences;
class LocalizationManager;
class NotchPrefs;
class PanelSession;
class SettingsNavigation;
class SettingsSidebarRow;
class ThemeStore;
class WeatherSettings;

// The settings window's content, dark whatever the desktop's theme: the section sidebar, which
// follows the navigation both ways, and the page of the chosen section in a scrolling area.
// A language change redraws sidebar and page in place.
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
        platform::Scheduler &scheduler;
        DiagnosticsCenter &diagnostics;
        DiagnosticsExport::Chooser chooseExportTarget;
    };

    static constexpr int sidebarWidth = 184;
    static constexpr QSize minimumSize{700, 600};

    explicit SettingsView(Inputs inputs, QWidget *parent = nullptr);

    SettingsSection shownSection() const { return m_shown; }
    const QList<SettingsSidebarRow *> &sidebarRows() const { return m_rows; }
    // The page of the shown section.
    QWidget *page() const { return m_page; }
    // The clear-history question while it is open.
    QMessageBox *clearDialog() const { return m_clearDialog; }
    // Asks whether to clear the clipboard history's unpinned items.
    void confirmClearClipboard();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void buildSidebar();
    void showSection(SettingsSection section);
    void retranslate();
    QWidget *buildPage(SettingsSection section);

    Inputs m_inputs;
    SettingsSection m_shown;
    QVBoxLayout *m_sidebar;
    QList<SettingsSidebarRow *> m_rows;
    QVBoxLayout *m_detail;
    QPointer<QWidget> m_page;
    QPointer<QMessageBox> m_clearDialog;
};

} // namespace tavrix
