#include "DAVev/Panel/EasedValue.h"

namespace tavrix {

EasedValue::EasedValue(platform::Scheduler &scheduler, double duration, double initial, QObject *parent)
    : QObject(parent), m_tween(scheduler), m_duration(duration), m_from(initial), m_target(initial), m_value(initial)
{
}

void EasedValue::setTarget(double target)
{
    if (target == m_target)
        return;
    m_from = m_value;
    m_target = target;
    m_tween.start(PanelTween::Curve::easeOut(m_duration), [this](double progress) { show(m_from + (m_target - m_from) * progress); },
                  [this] { show(m_target); });
}

void EasedValue::jumpTo(double target)
{
    m_tween.finish();
    m_from = target;
    m_target = target;
    show(target);
}

void EasedValue::show(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

} // namespace tavrix
