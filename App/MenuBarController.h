#pragma once

#include <QImage>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QWidget;

namespace tavrix {

namespace platform {
class Scheduler;
class TrayHostWatcher;
} // namespace platform

// The status item: the glyph in the desktop's tray, a red dot on it while an update is
// available, a left click for the launcher and a right click (or Control with a left click)
// for the menu card, which opens below the item, or at the pointer when the tray gives no
// place. The item is made once the desktop has a tray, and offered again to every tray that
// comes later; where there is none at start it says so once in the log, and the rest keeps
// working.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    static constexpr double badgeDiameter = 6;
    static constexpr double badgeTrailingInset = 1;
    static constexpr double badgeTopInset = 2;
    // How long after a press outside the card closed it the tray's report of a click on the
    // item counts as that same press.
    static constexpr double closingClickWindow = 0.5;

    // Given the action that closes the card, returns the card's content.
    using ContentMaker = std::function<QWidget *(std::function<void()> dismiss)>;

    // `glyph` is drawn at 1 pixel per point.
    MenuBarController(QImage glyph, std::function<void()> onLeftClick, const ContentMaker &makeContent,
                      platform::TrayHostWatcher &trayHost, platform::Scheduler &scheduler, QObject *parent = nullptr);
    ~MenuBarController() override;

    // What a click on the item does; the tray reports the reason, the keyboard the modifiers.
    void handleClick(QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers);
    // Opens the card when closed, closes it when open.
    void toggleMenu();
    bool isMenuShown() const;

    void setBadgeShown(bool shown);
    bool isBadgeShown() const { return m_badgeShown; }

    // The item's picture: the glyph, with the dot in its top right corner when `badge` is set.
    // The glyph in `ink`, with the red dot when `badge` is set.
    static QImage statusImage(const QImage &glyph, bool badge, const QColor &ink);

    // Nothing until the desktop has had a tray.
    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    // The card; its content is made by its first opening.
    QWidget &popover() const { return *m_popover; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeContentOnce();
    void placePopover();
    void trayHostSettled(bool present);
    // Shows the item in the tray that just came; one already shown registers with it anew.
    void showStatusItem();
    QIcon statusIcon() const;

    QImage m_glyph;
    std::function<void()> m_onLeftClick;
    ContentMaker m_makeContent; // until the card first opens
    platform::Scheduler &m_scheduler;
    double m_closedByPressAt = -closingClickWindow; // when a press outside last closed the card
    std::unique_ptr<QWidget> m_popover;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    bool m_badgeShown = false;
};

} // namespace tavrix
