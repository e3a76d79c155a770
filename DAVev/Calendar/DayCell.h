#pragma once

#include "DAVev/Calendar/CalendarPanelModel.h"

#include <QAbstractButton>

#include <memory>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class HoverFade;
class PointingCursor;

// One day of the calendar grid: its number, the text under it and the mainland rest or work
// badge; today on the accent gradient, the selected day ringed. A cell without a date takes
// no pointer: no hover light, no hand, and a click does nothing.
class DayCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int height = 54;
    static constexpr double cornerRadius = 9;
    static constexpr double ringWidth = 1.5;
    static constexpr double hoverDuration = 0.12;

    explicit DayCell(platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~DayCell() override;

    void setCell(const CalendarPanelModel::Cell &cell);
    const CalendarPanelModel::Cell &cell() const { return m_cell; }
    bool isHovering() const;
    bool showsPointingHand() const;

    QSize sizeHint() const override { return {56, height}; }

    // The badge's colour for a holiday kind.
    static QColor badgeColour(HolidayKind kind);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor restFill() const;
    QColor numberInk() const;
    QColor sublabelInk() const;
    void paintBadge(QPainter &painter, HolidayKind kind) const;

    CalendarPanelModel::Cell m_cell;
    HoverFade *m_hover;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
