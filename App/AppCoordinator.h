#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

class BindingStore;
class HotkeyPreferences;
class LoginItemManager;
class MenuBarController;
class ThemeStore;
class ToastController;
class UpdaterController;

namespace platform {
class ActiveApplicationWatcher;
class Bundle;
class LoginItemService;
class Preferences;
class Scheduler;
class Screens;
class Workspace;
} // namespace platform

// Assembles the running system: builds every store, service and controller once, in a fixed
// order (see the constructor), wires them together and owns them for the life of the process.
// Main thread only.
class AppCoordinator : public QObject {
    Q_OBJECT
public:
    // What the coordinator is given rather than builds: the platform's services and the
    // update wrapper's maker. `trace`, when set, hears the name of each construction step.
    struct Services {
        platform::Preferences &defaults;
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        platform::LoginItemService &loginItems;
        platform::ActiveApplicationWatcher &activeApplications;
        platform::Workspace &workspace;
        const platform::Bundle &bundle;
        std::function<std::unique_ptr<UpdaterController>()> makeUpdater;
        std::function<void()> quit;
        std::function<void(const QString &step)> trace = {};
    };

    explicit AppCoordinator(Services services, QObject *parent = nullptr);
    ~AppCoordinator() override;

    // Creates the status item; called once, right after construction.
    void installMenuBar();

    // Opens the maker's support page in the default browser; nothing when the bundle's
    // support address is missing or not an https address.
    void showFeedback();
    // The support page's address, when the bundle's "TavrixSupportURL" gives a usable one.
    static std::optional<QUrl> feedbackURL(const platform::Bundle &bundle);

    BindingStore &leftStore() const { return *m_leftStore; }
    BindingStore &rightStore() const { return *m_rightStore; }
    ThemeStore &theme() const { return *m_theme; }
    HotkeyPreferences &hotkeyPrefs() const { return *m_hotkeyPrefs; }
    LoginItemManager &loginItem() const { return *m_loginItem; }
    UpdaterController &updater() const { return *m_updater; }
    ToastController &toast() const { return *m_toast; }
    MenuBarController *menuBar() const { return m_menuBar.get(); }

private:
    template <typename T>
    std::unique_ptr<T> traced(const QString &step, std::unique_ptr<T> made)
    {
        trace(step);
        return made;
    }
    void trace(const QString &step) const;
    void logLaunch();
    void startFrontmostTracking();
    void runRightLayerMigrations();

    Services m_services;
    std::unique_ptr<BindingStore> m_leftStore;
    std::unique_ptr<BindingStore> m_rightStore;
    std::unique_ptr<ThemeStore> m_theme;
    std::unique_ptr<HotkeyPreferences> m_hotkeyPrefs;
    std::unique_ptr<LoginItemManager> m_loginItem;
    std::unique_ptr<UpdaterController> m_updater;
    std::unique_ptr<ToastController> m_toast;
    std::unique_ptr<MenuBarController> m_menuBar;
};

} // namespace tavrix
