#include "DAVev/Panel/PanelPop.h"

#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/Spring.h"
#include "Platform/Runtime/Scheduler.h"

#include <algorithm>

namespace tavrix {

namespace {

constexpr double springResponse = 0.5;
constexpr double springDamping = 0.6;
constexpr double fadeOutDuration = 0.2;
constexpr double reducedDuration = 0.15;

constexpr Spring spring{springResponse, springDamping};

// Cubic Bézier timing curve with control points (0, 0), (0.58, 1): the standard ease-out.
double bezier(double u, double p1, double p2)
{
    const double v = 1 - u;
    return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
}

} // namespace

PanelPop::PanelPop(PanelPresentation &presentation, platform::Scheduler &scheduler, std::function<bool()> reduceMotion,
                   QObject *parent)
    : QObject(parent), m_presentation(presentation), m_scheduler(scheduler), m_reduceMotion(std::move(reduceMotion))
{
    m_scale = m_reduceMotion() ? 1.0 : (presentation.visible() ? 1.0 : hiddenScale);
    m_opacity = presentation.visible() ? 1 : 0;
    connect(&presentation, &PanelPresentation::visibleChanged, this, &PanelPop::retarget);
}

PanelPop::~PanelPop()
{
    m_ticker.cancel();
}

double PanelPop::springProgress(double elapsed)
{
    return spring.progress(elapsed);
}

double PanelPop::springSettleTime()
{
    return spring.settleTime();
}

double PanelPop::easeOutProgress(double elapsed, double duration)
{
    if (elapsed <= 0)
        return 0;
    if (elapsed >= duration - timeTolerance)
        return 1;
    const double x = elapsed / duration;
    double low = 0, high = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (bezier(mid, 0, 0.58) < x ? low : high) = mid;
    }
    return bezier((low + high) / 2, 0, 1);
}

void PanelPop::retarget(bool visible)
{
    const bool reduce = m_reduceMotion();
    m_fromScale = reduce ? 1.0 : m_scale;
    m_fromOpacity = m_opacity;
    m_toScale = reduce || visible ? 1.0 : hiddenScale;
    m_toOpacity = visible ? 1 : 0;
    m_curve = !reduce && visible ? Curve::spring : Curve::easeOut;
    m_duration = reduce ? reducedDuration : (visible ? springSettleTime() : fadeOutDuration);
    m_startedAt = std::min(m_presentation.askedAt().value_or(m_scheduler.now()), m_scheduler.now());
    m_ticker.cancel();
    m_ticker = m_scheduler.every(frameInterval, [this] { tick(); });
    tick();
}

void PanelPop::tick()
{
    const double elapsed = m_scheduler.now() - m_startedAt;
    if (elapsed >= m_duration - timeTolerance) {
        m_ticker.cancel();
        apply(1);
        return;
    }
    apply(m_curve == Curve::spring ? springProgress(elapsed) : easeOutProgress(elapsed, m_duration));
    // The last frame comes at the end itself, not up to a frame after it.
    if (const double left = m_duration - elapsed; left < frameInterval - timeTolerance) {
        m_ticker.cancel();
        m_ticker = m_scheduler.after(left, [this] { tick(); });
    }
}

void PanelPop::apply(double progress)
{
    m_scale = m_fromScale + (m_toScale - m_fromScale) * progress;
    m_opacity = std::clamp(m_fromOpacity + (m_toOpacity - m_fromOpacity) * progress, 0.0, 1.0);
    emit frameChanged();
}

} // namespace tavrix
