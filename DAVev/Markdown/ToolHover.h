#pragma once

#include "DAVev/Panel/EasedValue.h"

#include <QObject>

class QWidget;

namespace tavrix {

// The tool buttons' hover background for a control that is not one of them (a menu button):
// a rounded white 0.07 behind the control while the pointer is over it, easing out over
// 0.12 s. It changes neither the control's colours nor where it takes clicks.
class ToolHover : public QObject {
    Q_OBJECT
public:
    static constexpr double duration = 0.12;
    static constexpr double opacity = 0.07;

    ToolHover(QWidget &control, double corner, platform::Scheduler &scheduler);

    bool isHovering() const { return m_fade.target() > 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintBehind();

    QWidget &m_control;
    double m_corner;
    EasedValue m_fade;
};

} // namespace tavrix
