#include "DAVev/Panel/PanelTween.h"

#include "DAVev/Panel/PanelPop.h"
#include "Platform/Runtime/Scheduler.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace tavrix {

PanelTween::PanelTween(platform::Scheduler &scheduler, QObject *parent) : QObject(parent), m_scheduler(scheduler) {}

PanelTween::~PanelTween()
{
    m_ticker.cancel();
}

double PanelTween::easeInOut(double t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return bezier;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

void PanelTween::start(Curve curve)
{
    m_curve = curve;
    m_startedAt = m_scheduler.now();
    m_progress = 0;
    m_ticker.cancel();
    m_ticker = m_scheduler.every(PanelPop::frameInterval, [this] { tick(); });
    emit changed();
}

void PanelTween::finish()
{
    m_ticker.cancel();
    m_progress = 1;
    emit changed();
}

void PanelTween::tick()
{
    const double elapsed = m_scheduler.now() - m_startedAt;
    if (elapsed >= m_curve.duration - PanelPop::timeTolerance) {
        finish();
        return;
    }
    m_progress = m_curve.spring ? m_curve.spring->progress(elapsed) : easeInOut(elapsed / m_curve.duration);
    emit changed();
}

} // namespace tavrix
