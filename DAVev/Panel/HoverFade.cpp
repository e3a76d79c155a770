#include "DAVev/Panel/HoverFade.h"

#include "DAVev/Panel/PanelPop.h"
#include "Platform/Runtime/Scheduler.h"

#include <QEvent>
#include <QWidget>

namespace tavrix {

HoverFade::HoverFade(QWidget &control, platform::Scheduler &scheduler, double duration)
    : QObject(&control), m_scheduler(scheduler), m_duration(duration)
{
    control.installEventFilter(this);
}

HoverFade::HoverFade(QObject &owner, platform::Scheduler &scheduler, double duration)
    : QObject(&owner), m_scheduler(scheduler), m_duration(duration)
{
}

bool HoverFade::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Enter)
        setHovering(true);
    else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
        setHovering(false);
    return false;
}

HoverFade::~HoverFade()
{
    m_ticker.cancel();
}

void HoverFade::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_from = m_progress;
    m_startedAt = m_scheduler.now();
    m_ticker.cancel();
    m_ticker = m_scheduler.every(PanelPop::frameInterval, [this] { tick(); });
    emit changed();
}

void HoverFade::tick()
{
    const double elapsed = m_scheduler.now() - m_startedAt;
    const double target = m_hovering ? 1 : 0;
    m_progress = m_from + (target - m_from) * PanelPop::easeOutProgress(elapsed, m_duration);
    if (elapsed >= m_duration - PanelPop::timeTolerance)
        m_ticker.cancel();
    emit changed();
}

} // namespace tavrix
