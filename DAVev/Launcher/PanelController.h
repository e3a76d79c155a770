#pragma once

#include "DAVev/Binding/Binding.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/AppScanner.h"
#include "DAVev/Help/SettingsNavigation.h"
#include "DAVev/Launcher/BindingPickerView.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Panel/PanelCardView.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace tavrix::platform {
class Preferences;
class Scheduler;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class AccountStore;
class AuthenticatorStore;
class CalendarSettings;
class ClipboardController;
class HotkeyPreferences;
class NotchPrefs;
class PanelSession;
class PanelTransition;
class ScaledPanelChrome;
class ThemeStore;
class WeatherSettings;

// The launcher: shows the keyboard of one Option layer on the screen under the pointer, runs
// bindings from it, binds keys through the picker and opens the settings window. Owns the three
// windows and the interactions "panel.launcher", "panel.bindingPicker" and "panel.settings".
// Main thread only.
class PanelController : public QObject {
    Q_OBJECT
public:
    using OnRun = std::function<void(const Binding &)>;
    using FocusRestore = std::function<void()>;

    // What the settings window is handed and the launcher itself never touches.
    struct Neighbours {
        AccountStore *account = nullptr;
        AuthenticatorStore *authenticator = nullptr;
        ClipboardController *clipboard = nullptr;
        CalendarSettings *calendar = nullptr;
        WeatherSettings *weather = nullptr;
    };

    struct Environment {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        platform::Preferences &preferences;
        // Called when the keyboard is shown: remembers the application in front and returns what
        // gives focus back to it. Without one, focus stays where the window manager puts it.
        std::function<FocusRestore()> rememberFocus;
        // Whether this application is the active one; Qt's application state when not set.
        std::function<bool()> applicationActive;
        // The applications the picker offers; the scanner's when not set.
        std::function<QList<AppEntry>()> installedApps;
        // The picker's open dialogs; file dialogs when not set.
        BindingPickerView::Choose choose;
        // The token of a key by its native scan code (the X keycode), from the session's keymap;
        // nothing while no keymap is known. Without it keys are named by what Qt reports.
        std::function<std::optional<QString>(quint32 scanCode)> tokenOfKey = {};
    };

    PanelController(PanelSession &session, ThemeStore &themeStore, Neighbours neighbours, HotkeyPreferences &hotkeyPrefs, OnRun onRun,
                    Environment environment, QObject *parent = nullptr);
    ~PanelController() override;

    // Without a layer the current one stays.
    void show(std::optional<LauncherModifier> layer = std::nullopt);
    void hide(bool restoreFocus);
    // A hide under way takes the keyboard off the screen now rather than after its fade.
    void orderOutNow();
    void toggle(LauncherModifier layer);
    void switchTo(LauncherModifier layer);
    void rename(LauncherModifier layer, const QString &name);
    void openSettings(SettingsSection section);
    void presentBindingPicker(const QString &token);
    // True when the Escape was taken.
    bool handleEscape();
    // Whether Escape would be taken now: the keyboard, the picker or the settings window is up.
    bool handlesEscape() const;
    bool isVisible() const;

    NotchPrefs &notchPrefs() const { return *m_notchPrefs; }
    // The shell's own instance, shared with the notch view.
    void setNotchPrefs(NotchPrefs &prefs) { m_notchPrefs = &prefs; }
    void setOnToggleNotch(std::function<void()> onToggleNotch) { m_onToggleNotch = std::move(onToggleNotch); }
    // The account menu's quit row.
    void setOnQuit(std::function<void()> onQuit) { m_onQuit = std::move(onQuit); }

    // Base card 1246 by 597 times the scale (1.2 while it is being adjusted), plus the shadow
    // margin where the shadow shows.
    QSize windowSize() const;
    static QSize windowSize(double scale, bool withShadow = true);

    QWidget *panel() const { return m_panel; }
    KeyboardPanelView *keyboardView() const { return m_keyboard; }
    QWidget *pickerWindow() const { return m_pickerWindow; }
    BindingPickerView *pickerView() const { return m_pickerView; }
    QWidget *settingsWindow() const { return m_settingsWindow; }
    SettingsNavigation &settingsNavigation() { return m_settingsNav; }
    int suppressCount() const { return m_suppressCount; }
    bool isLauncherInteractionActive() const { return m_interaction.isActive(); }

private:
    class WindowCloseWatcher;

    QWidget &ensurePanel();
    void installMonitors();
    bool handleKey(QKeyEvent &event);
    void handleOutsideClick();
    void resizePanel();
    bool isKeyWindow(const QWidget *window) const;
    // Shown, asked to be key, and no activation has come since: the window key at the show
    // still is.
    bool activationUnderWay() const;
    bool applicationActive() const;
    bool hasSheet(const QWidget *window) const;
    void runFromView(const Binding &binding);
    void closePicker();
    void teardownPickerState();
    void closeSettings();
    void teardownSettings();
    void takeKeyboardBack();
    void watchClose(QWidget &window, InteractionLifecycle &lifecycle, std::function<void()> teardown);
    void positionSettings(QWidget &window) const;
    void applyAppearance(QWidget &window) const;

    PanelSession &m_session;
    ThemeStore &m_themeStore;
    Neighbours m_neighbours;
    HotkeyPreferences &m_hotkeyPrefs;
    OnRun m_onRun;
    Environment m_environment;
    std::unique_ptr<NotchPrefs> m_ownNotchPrefs;
    NotchPrefs *m_notchPrefs;
    std::function<void()> m_onToggleNotch;
    std::function<void()> m_onQuit;
    std::unique_ptr<ScaledPanelChrome> m_chrome;
    std::unique_ptr<PanelTransition> m_transition;
    QPointer<QWidget> m_panel;
    QPointer<KeyboardPanelView> m_keyboard;
    QPointer<PanelCardView> m_card;
    QPointer<QWidget> m_pickerWindow;
    QPointer<BindingPickerView> m_pickerView;
    QPointer<QWidget> m_settingsWindow;
    SettingsNavigation m_settingsNav;
    InteractionLifecycle m_interaction{QStringLiteral("panel.launcher")};
    InteractionLifecycle m_pickerLifecycle{QStringLiteral("panel.bindingPicker")};
    InteractionLifecycle m_settingsLifecycle{QStringLiteral("panel.settings")};
    FocusRestore m_focusRestore;
    // The window that was key when the launcher was last shown, until an activation comes.
    QPointer<QWidget> m_keyAtShow;
    int m_suppressCount = 0;
};

} // namespace tavrix
