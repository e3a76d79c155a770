#include "DAVev/Panel/PanelTween.h"

#include "DAVev/Panel/PanelPop.h"
#include "Platform/Runtime/Scheduler.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <utility>

namespace tavrix {

PanelTween::PanelTween(platform::Scheduler &scheduler, QObject *parent) : QObject(parent), m_scheduler(scheduler) {}

PanelTween::~PanelTween()
{
    m_ticker.cancel();
}

namespace {

QEasingCurve tweenBezier(QPointF control1, QPointF control2)
{
    QEasingCurve bezier(QEasingCurve::BezierSpline);
    bezier.addCubicBezierSegment(control1, control2, QPointF(1, 1));
    return bezier;
}

} // namespace

double PanelTween::easeInOut(double t)
{
    static const QEasingCurve curve = tweenBezier(QPointF(0.42, 0), QPointF(0.58, 1));
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double PanelTween::cubicBezier(double t, QPointF control1, QPointF control2)
{
    return tweenBezier(control1, control2).valueForProgress(std::clamp(t, 0.0, 1.0));
}

void PanelTween::start(Curve curve)
{
    start(curve, {}, {});
}

void PanelTween::start(Curve curve, std::function<void(double)> frame, std::function<void()> done)
{
    m_curve = curve;
    m_frame = std::move(frame);
    m_done = std::move(done);
    m_startedAt = m_scheduler.now();
    m_ticker.cancel();
    m_ticker = m_scheduler.every(PanelPop::frameInterval, [this] { tick(); });
    show(0);
}

void PanelTween::finish()
{
    m_ticker.cancel();
    show(1);
    m_frame = {};
    if (const std::function<void()> done = std::exchange(m_done, {}))
        done();
}

void PanelTween::tick()
{
    const double elapsed = m_scheduler.now() - m_startedAt;
    if (elapsed >= m_curve.duration - PanelPop::timeTolerance) {
        finish();
        return;
    }
    if (m_curve.spring)
        show(m_curve.spring->progress(elapsed));
    else if (m_curve.bezier)
        show(cubicBezier(elapsed / m_curve.duration, m_curve.bezier->first, m_curve.bezier->second));
    else
        show(m_curve.outOnly ? PanelPop::easeOutProgress(elapsed, m_curve.duration) : easeInOut(elapsed / m_curve.duration));
}

void PanelTween::show(double progress)
{
    m_progress = progress;
    emit changed();
    if (m_frame)
        m_frame(progress);
}

} // namespace tavrix
