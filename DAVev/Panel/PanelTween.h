#pragma once

#include "DAVev/Panel/Spring.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// A progress from 0 to 1 on the scheduler's clock, along an ease-in-out curve of a given
// duration or along a spring (which overshoots 1 a little). At rest it stands at 1.
class PanelTween : public QObject {
    Q_OBJECT
public:
    struct Curve {
        double duration = 0; // ease-in-out when there is no spring
        const Spring *spring = nullptr;

        static Curve easeInOut(double duration) { return {duration, nullptr}; }
        static Curve springing(const Spring &spring) { return {spring.settleTime(), &spring}; }
    };

    explicit PanelTween(platform::Scheduler &scheduler, QObject *parent = nullptr);
    ~PanelTween() override;

    // Restarts at 0.
    void start(Curve curve);
    // Jumps to rest.
    void finish();

    double progress() const { return m_progress; }
    bool isAnimating() const { return m_ticker.isValid() && !m_ticker.isCancelled(); }

    // The standard ease-in-out cubic (0.42, 0, 0.58, 1) at `t` in 0...1.
    static double easeInOut(double t);

signals:
    void changed();

private:
    void tick();

    platform::Scheduler &m_scheduler;
    Curve m_curve;
    double m_startedAt = 0;
    double m_progress = 1;
    platform::TimerHandle m_ticker;
};

} // namespace tavrix
