#pragma once

#include <QAbstractButton>

#include <functional>

namespace tavrix {

class HoverFade;

namespace platform {
class Scheduler;
}

// What every control of the capture toolbar shares: its action on a click, a selected flag the
// toolbar sets, and eased hover and press states on the scheduler's clock.
class ToolbarControl : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double pressDuration = 0.07;

    ToolbarControl(std::function<void()> action, platform::Scheduler &scheduler, double hoverDuration,
                   QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const;

protected:
    const HoverFade &hover() const { return *m_hover; }
    const HoverFade &press() const { return *m_press; }

private:
    bool m_selected = false;
    HoverFade *m_hover;
    HoverFade *m_press;
};

} // namespace tavrix
