#pragma once

#include "Platform/Runtime/TimerHandle.h"

#include <QObject>

#include <functional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelPresentation;

// The pop-in of a panel card on the scheduler's clock: shown, it grows from 90 % to full size
// on a spring (response 0.5 s, damping 0.6) while fading in; hidden, it fades out over 0.2 s
// (ease-out) back to 90 %. With reduce motion it never scales and fades over 0.15 s both ways.
class PanelPop : public QObject {
    Q_OBJECT
public:
    static constexpr double hiddenScale = 0.9;
    static constexpr double frameInterval = 1.0 / 60.0;
    // Clock readings this close to the end of a curve count as its end.
    static constexpr double timeTolerance = 1e-6;

    PanelPop(PanelPresentation &presentation, platform::Scheduler &scheduler, std::function<bool()> reduceMotion,
             QObject *parent = nullptr);
    ~PanelPop() override;

    double scale() const { return m_scale; }
    double opacity() const { return m_opacity; }
    bool isAnimating() const { return m_ticker.isValid() && !m_ticker.isCancelled(); }
    // Where the running animation ends (the current values at rest).
    double targetScale() const { return m_toScale; }
    double targetOpacity() const { return m_toOpacity; }

    // Curves, in seconds since the change: the spring's progress from 0 to 1 (overshooting
    // a little), and the ease-out progress over `duration`.
    static double springProgress(double elapsed);
    static double easeOutProgress(double elapsed, double duration);
    static double springSettleTime();

signals:
    void frameChanged();

private:
    enum class Curve { spring, easeOut };

    void retarget(bool visible);
    void tick();
    void apply(double progress);

    PanelPresentation &m_presentation;
    platform::Scheduler &m_scheduler;
    std::function<bool()> m_reduceMotion;
    double m_scale = hiddenScale;
    double m_opacity = 0;
    double m_fromScale = hiddenScale, m_fromOpacity = 0;
    double m_toScale = hiddenScale, m_toOpacity = 0;
    Curve m_curve = Curve::easeOut;
    double m_duration = 0;
    double m_startedAt = 0;
    platform::TimerHandle m_ticker;
};

} // namespace tavrix
