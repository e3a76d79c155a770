#pragma once

#include "Platform/Runtime/TimerHandle.h"

#include <QObject>

class QWidget;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// A control's hover state, followed from the pointer entering and leaving it, with its
// ease-out transition on the scheduler's clock: `progress` runs from 0 (rest) to 1 (hovered).
class HoverFade : public QObject {
    Q_OBJECT
public:
    HoverFade(QWidget &control, platform::Scheduler &scheduler, double duration);
    // A fade that only `setHovering` drives (a pressed state, say).
    HoverFade(QObject &owner, platform::Scheduler &scheduler, double duration);
    ~HoverFade() override;

    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    double progress() const { return m_progress; }

    // Mixes `rest` and `hovered` by the current progress.
    double mix(double rest, double hovered) const { return rest + (hovered - rest) * m_progress; }

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();

    platform::Scheduler &m_scheduler;
    double m_duration;
    bool m_hovering = false;
    double m_progress = 0;
    double m_from = 0;
    double m_startedAt = 0;
    platform::TimerHandle m_ticker;
};

} // namespace tavrix
