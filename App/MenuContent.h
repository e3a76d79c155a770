#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace tavrix {

class LocalizationManager;
class LoginItemManager;
class MenuRow;
class UpdaterController;

namespace platform {
class Scheduler;
}

// The card inside the status menu: toggle the launcher, settings, update check (only while
// the updater runs), launch at login, feedback and quit. Rows that open something close the
// card first and run their action on a later turn of the main queue; the launch-at-login row
// switches at once and leaves the card open; quit ends the application at once.
class MenuContent : public QWidget {
    Q_OBJECT
public:
    // The card's width, unless a title in the chosen language needs more.
    static constexpr int cardWidth = 210;

    struct Commands {
        std::function<void()> togglePanel;
        std::function<void()> openSettings;
        // Starts the check the user asked for; the row exists only while the updater runs.
        std::function<void()> checkForUpdates;
        std::function<void()> showFeedback;
        std::function<void()> quit;
    };

    MenuContent(Commands commands, LoginItemManager &loginItem, UpdaterController &updater,
                LocalizationManager &localization, platform::Scheduler &scheduler, std::function<void()> onDismiss,
                QWidget *parent = nullptr);

    // Top to bottom, without the dividers.
    const QList<MenuRow *> &rows() const { return m_rows; }
    int dividerCount() const { return int(m_dividers.size()); }

private:
    MenuRow *addRow(const QString &icon, const QString &titleKey, std::function<void()> onClick);
    void addDivider();
    // Closes the card, then runs `action` on a later turn of the main queue.
    std::function<void()> dismissingThen(std::function<void()> action);
    void retitle();
    void fitWidth();

    Commands m_commands;
    LoginItemManager &m_loginItem;
    UpdaterController &m_updater;
    platform::Scheduler &m_scheduler;
    std::function<void()> m_onDismiss;
    QList<MenuRow *> m_rows;
    QStringList m_titleKeys;
    MenuRow *m_updateRow = nullptr;
    MenuRow *m_loginRow = nullptr;
    QList<QWidget *> m_dividers;
};

} // namespace tavrix
