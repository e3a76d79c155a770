#pragma once

#include "DAVev/Panel/PanelTween.h"

#include <QObject>

namespace tavrix {

// A number that eases out to each new target on the scheduler's clock. It ticks only while it
// moves, and says `changed` only when the number it stands at changes.
class EasedValue : public QObject {
    Q_OBJECT
public:
    EasedValue(platform::Scheduler &scheduler, double duration, double initial = 0, QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isMoving() const { return m_tween.isAnimating(); }
    // From where it stands now; the same target again changes nothing.
    void setTarget(double target);
    // Stands at `target` at once.
    void jumpTo(double target);

signals:
    void changed();

private:
    void show(double value);

    PanelTween m_tween;
    double m_duration;
    double m_from;
    double m_target;
    double m_value;
};

} // namespace tavrix
