#include "App/MenuBarController.h"

#include "App/MenuRow.h"
#include "DAVev/Core/Log.h"
#include "Platform/Desktop/TrayHostWatcher.h"
#include "Platform/Runtime/Scheduler.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace tavrix {

namespace {

// Trays here draw the image as given rather than recolouring a template: the glyph takes the
// text colour of the desktop's theme, so it shows on light and dark panels alike.
QColor glyphInk()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

} // namespace

MenuBarController::MenuBarController(QImage glyph, std::function<void()> onLeftClick, const ContentMaker &makeContent,
                                     platform::TrayHostWatcher &trayHost, platform::Scheduler &scheduler,
                                     QObject *parent)
    : QObject(parent)
    , m_glyph(std::move(glyph))
    , m_onLeftClick(std::move(onLeftClick))
    , m_makeContent(makeContent)
    , m_scheduler(scheduler)
    , m_popover(std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint))
{
    // The press that closes the card from outside goes on to where it was made: a left click
    // on the item then also does what a left click does (see handleClick).
    m_popover->installEventFilter(this);
    connect(&trayHost, &platform::TrayHostWatcher::appeared, this, &MenuBarController::showStatusItem);
    if (trayHost.isSettled())
        trayHostSettled(trayHost.isPresent());
    else
        connect(&trayHost, &platform::TrayHostWatcher::settled, this,
                [this, &trayHost] { trayHostSettled(trayHost.isPresent()); });
}

// The card's rows are widgets of their own: made when the card first opens, not at start.
void MenuBarController::makeContentOnce()
{
    if (!m_makeContent)
        return;
    auto *frame = new QVBoxLayout(m_popover.get());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSizeConstraint(QLayout::SetFixedSize);
    QPointer<MenuBarController> weak(this);
    frame->addWidget(std::exchange(m_makeContent, nullptr)([weak] {
        if (weak)
            weak->m_popover->hide();
    }));
}

MenuBarController::~MenuBarController() = default;

void MenuBarController::trayHostSettled(bool present)
{
    if (present)
        showStatusItem();
    else
        Log::event(QStringLiteral("app"), QStringLiteral("no system tray on this desktop: the status item is not shown; "
                                                         "double-tap Alt to open the launcher"));
}

// Qt picks its kind of tray when the first item is made, so none is made before a tray is there.
void MenuBarController::showStatusItem()
{
    if (m_statusItem) {
        m_statusItem->hide();
        m_statusItem->show();
        return;
    }
    m_statusItem = std::make_unique<QSystemTrayIcon>(statusIcon());
    m_statusItem->setToolTip(QStringLiteral("Tavrix"));
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        handleClick(reason, QGuiApplication::queryKeyboardModifiers());
    });
    m_statusItem->show();
}

void MenuBarController::handleClick(QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers)
{
    if (reason == QSystemTrayIcon::Context
        || (reason == QSystemTrayIcon::Trigger && modifiers.testFlag(Qt::ControlModifier))) {
        // The press of this click already closed the card; a second menu click closes it.
        if (m_scheduler.now() - m_closedByPressAt < closingClickWindow) {
            m_closedByPressAt = -closingClickWindow;
            return;
        }
        toggleMenu();
        return;
    }
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (isMenuShown())
        m_popover->hide();
    if (m_onLeftClick)
        m_onLeftClick();
}

void MenuBarController::toggleMenu()
{
    if (isMenuShown()) {
        m_popover->hide();
        return;
    }
    makeContentOnce();
    placePopover();
    m_popover->show();
    m_popover->raise();
    m_popover->activateWindow();
}

bool MenuBarController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover.get() && event->type() == QEvent::MouseButtonPress && isMenuShown()
        && !m_popover->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        m_closedByPressAt = m_scheduler.now();
    return false;
}

bool MenuBarController::isMenuShown() const
{
    return m_popover->isVisible();
}

void MenuBarController::placePopover()
{
    m_popover->adjustSize();
    const QRect item = m_statusItem ? m_statusItem->geometry() : QRect();
    const QPoint anchor = item.isValid() ? QPoint(item.center().x(), item.bottom() + 1) : QCursor::pos();
    QPoint origin(anchor.x() - m_popover->width() / 2, anchor.y());
    if (const QScreen *screen = QGuiApplication::screenAt(anchor)) {
        const QRect area = screen->availableGeometry();
        // A tray at the bottom of the screen gets the card above the item.
        if (origin.y() + m_popover->height() > area.bottom() + 1)
            origin.setY((item.isValid() ? item.top() : anchor.y()) - m_popover->height());
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - m_popover->width())));
        origin.setY(std::max(origin.y(), area.top()));
    }
    m_popover->move(origin);
}

void MenuBarController::setBadgeShown(bool shown)
{
    if (shown == m_badgeShown)
        return;
    m_badgeShown = shown;
    if (m_statusItem)
        m_statusItem->setIcon(statusIcon());
}

QIcon MenuBarController::statusIcon() const
{
    QIcon icon(QPixmap::fromImage(statusImage(m_glyph, m_badgeShown, glyphInk())));
    // A template glyph may be recoloured by the tray; the red dot must not be.
    icon.setIsMask(!m_badgeShown);
    return icon;
}

QImage MenuBarController::statusImage(const QImage &glyph, bool badge, const QColor &ink)
{
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), ink);
    if (!badge)
        return image;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double ratio = image.devicePixelRatio();
    const double width = image.width() / ratio;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MenuRow::systemRed());
    painter.drawEllipse(QRectF(width - badgeTrailingInset - badgeDiameter, badgeTopInset, badgeDiameter, badgeDiameter));
    return image;
}

} // namespace tavrix
