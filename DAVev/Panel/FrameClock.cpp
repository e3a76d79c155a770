#include "DAVev/Panel/FrameClock.h"

#include "Platform/Runtime/Scheduler.h"

#include <algorithm>

namespace tavrix {

FrameClock::FrameClock(platform::Scheduler &scheduler, QObject *parent) : QObject(parent), m_scheduler(scheduler) {}

FrameClock::~FrameClock()
{
    m_ticker.cancel();
}

void FrameClock::start(const void *owner, std::function<void()> step)
{
    const auto running = std::find_if(m_steps.begin(), m_steps.end(), [owner](const Step &s) { return s.owner == owner; });
    if (running != m_steps.end()) {
        running->run = std::move(step);
        return;
    }
    m_steps.push_back({owner, std::move(step)});
    if (m_steps.size() == 1)
        m_ticker = m_scheduler.every(interval, [this] { tick(); });
}

void FrameClock::stop(const void *owner)
{
    std::erase_if(m_steps, [owner](const Step &s) { return s.owner == owner; });
    if (m_steps.empty())
        m_ticker.cancel();
}

void FrameClock::tick()
{
    // A step may stop itself or start and stop others: each owner running when the tick came
    // steps once, as long as it still runs.
    std::vector<const void *> owners;
    owners.reserve(m_steps.size());
    for (const Step &step : m_steps)
        owners.push_back(step.owner);
    for (const void *owner : owners) {
        const auto running = std::find_if(m_steps.begin(), m_steps.end(), [owner](const Step &s) { return s.owner == owner; });
        if (running != m_steps.end()) {
            const std::function<void()> run = running->run;
            run();
        }
    }
}

} // namespace tavrix
