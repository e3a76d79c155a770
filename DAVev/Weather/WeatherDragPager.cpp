#include "DAVev/Weather/WeatherDragPager.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace tavrix {

WeatherDragPager::WeatherDragPager(QWidget &area, std::function<void(int)> page) : QObject(&area), m_page(std::move(page))
{
    watch(area);
}

void WeatherDragPager::watch(QObject &object)
{
    object.installEventFilter(this);
    for (QObject *child : object.children())
        if (child->isWidgetType())
            watch(*child);
}

int WeatherDragPager::pageDelta(QPointF translation)
{
    const double dx = translation.x();
    const double dy = translation.y();
    if (std::abs(dx) <= std::abs(dy) + 8 || std::abs(dx) <= 44)
        return 0;
    return dx < 0 ? +1 : -1;
}

bool WeatherDragPager::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto &mouse = static_cast<const QMouseEvent &>(*event);
        if (mouse.button() == Qt::LeftButton) {
            m_pressedAt = mouse.globalPosition();
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_pressedAt) {
            const QPointF moved = static_cast<const QMouseEvent &>(*event).globalPosition() - *m_pressedAt;
            m_dragging = m_dragging || std::hypot(moved.x(), moved.y()) >= minimumDistance;
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto &mouse = static_cast<const QMouseEvent &>(*event);
        if (!m_pressedAt || mouse.button() != Qt::LeftButton)
            break;
        const QPointF translation = mouse.globalPosition() - *m_pressedAt;
        const bool dragged = m_dragging || std::hypot(translation.x(), translation.y()) >= minimumDistance;
        m_pressedAt.reset();
        m_dragging = false;
        if (const int delta = dragged ? pageDelta(translation) : 0)
            m_page(delta);
        break;
    }
    default: break;
    }
    return false;
}

} // namespace tavrix
