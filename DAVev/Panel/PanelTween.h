#pragma once

#include "DAVev/Panel/Spring.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>
#include <utility>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// A progress from 0 to 1 on the scheduler's clock, along an eased curve of a given duration or
// along a spring (which overshoots 1 a little). At rest it stands at 1. Frames tick only while
// it runs.
class PanelTween : public QObject {
    Q_OBJECT
public:
    struct Curve {
        double duration = 0; // eased when there is no spring
        const Spring *spring = nullptr;
        bool outOnly = false; // ease-out instead of ease-in-out
        // A cubic Bézier from (0, 0) to (1, 1) through these two control points, when set.
        std::optional<std::pair<QPointF, QPointF>> bezier;

        static Curve easeInOut(double duration) { return {duration, nullptr, false, {}}; }
        static Curve easeOut(double duration) { return {duration, nullptr, true, {}}; }
        static Curve springing(const Spring &spring) { return {spring.settleTime(), &spring, false, {}}; }
        static Curve cubic(double duration, QPointF control1, QPointF control2)
        {
            return {duration, nullptr, false, std::pair(control1, control2)};
        }
    };

    explicit PanelTween(platform::Scheduler &scheduler, QObject *parent = nullptr);
    ~PanelTween() override;

    // Restarts at 0.
    void start(Curve curve);
    // Also hands every progress to `frame`, and runs `done` once at rest; a restart drops both.
    void start(Curve curve, std::function<void(double)> frame, std::function<void()> done);
    // Jumps to rest.
    void finish();

    double progress() const { return m_progress; }
    bool isAnimating() const { return m_ticker.isValid() && !m_ticker.isCancelled(); }

    // The standard ease-in-out cubic (0.42, 0, 0.58, 1) at `t` in 0...1.
    static double easeInOut(double t);
    // The cubic Bézier through `control1` and `control2` at `t` in 0...1.
    static double cubicBezier(double t, QPointF control1, QPointF control2);

signals:
    void changed();

private:
    void tick();
    void show(double progress);

    platform::Scheduler &m_scheduler;
    Curve m_curve;
    double m_startedAt = 0;
    double m_progress = 1;
    platform::TimerHandle m_ticker;
    std::function<void(double)> m_frame;
    std::function<void()> m_done;
};

} // namespace tavrix
