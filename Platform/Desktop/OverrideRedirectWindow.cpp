#include "Platform/Desktop/OverrideRedirectWindow.h"

#include <QList>
#include <QPaintEvent>

#include <algorithm>

namespace tavrix::platform {

namespace {

QList<OverrideRedirectWindow *> &liveWindows()
{
    static QList<OverrideRedirectWindow *> windows;
    return windows;
}

} // namespace

OverrideRedirectWindow::OverrideRedirectWindow(int level, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_level(level)
{
    liveWindows().append(this);
}

OverrideRedirectWindow::~OverrideRedirectWindow()
{
    liveWindows().removeAll(this);
}

OverrideRedirectWindow *OverrideRedirectWindow::clickThrough(int level, const QRect &geometry)
{
    auto *window = new OverrideRedirectWindow(level);
    window->setWindowFlag(Qt::WindowTransparentForInput);
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setGeometry(geometry);
    return window;
}

void OverrideRedirectWindow::setVisible(bool visible)
{
    const bool mapping = visible && !isVisible();
    QWidget::setVisible(visible);
    // Only once the map is asked for: xcompmgr -c takes a window restacked before its first map
    // for opaque and keeps a shadow of its whole rectangle under it, a dark sheet under a
    // full-screen overlay.
    if (mapping && isVisible())
        raiseInLevel();
}

void OverrideRedirectWindow::showEvent(QShowEvent *event)
{
    m_outline.decide();
    QWidget::showEvent(event);
}

void OverrideRedirectWindow::paintEvent(QPaintEvent *event)
{
    if (!m_outline.paintGround(event->region()))
        QWidget::paintEvent(event);
}

void OverrideRedirectWindow::restack()
{
    raiseShown([](const OverrideRedirectWindow &) { return true; });
}

void OverrideRedirectWindow::raiseInLevel()
{
    raise();
    raiseShown([level = m_level](const OverrideRedirectWindow &window) { return window.m_level > level; });
}

void OverrideRedirectWindow::raiseShown(const std::function<bool(const OverrideRedirectWindow &)> &accept)
{
    QList<OverrideRedirectWindow *> shown;
    for (OverrideRedirectWindow *window : liveWindows()) {
        if (window->isVisible() && accept(*window))
            shown.append(window);
    }
    std::stable_sort(shown.begin(), shown.end(), [](auto *a, auto *b) { return a->m_level < b->m_level; });
    for (OverrideRedirectWindow *window : shown)
        window->raise();
}

} // namespace tavrix::platform
