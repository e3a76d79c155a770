#pragma once

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

class QWidget;

namespace tavrix {

// Drag paging on a page's head and state screens: a press, at least 22 points of movement and
// a release anywhere over the widget or its children, so the buttons inside keep working.
class WeatherDragPager : public QObject {
    Q_OBJECT
public:
    static constexpr double minimumDistance = 22;

    // Hears +1 (dragged left: next page) or -1.
    WeatherDragPager(QWidget &area, std::function<void(int delta)> page);

    // The page step of a finished drag's translation, 0 for a short or mostly vertical one.
    static int pageDelta(QPointF translation);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject &object);

    std::function<void(int)> m_page;
    std::optional<QPointF> m_pressedAt;
    bool m_dragging = false;
};

} // namespace tavrix
