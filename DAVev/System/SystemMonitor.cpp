#include "DAVev/System/SystemMonitor.h"

namespace tavrix {

SystemMonitor::SystemMonitor(std::unique_ptr<SystemSampler> sampler, std::unique_ptr<ProcessSampler> procSampler,
                             platform::Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_sampler(std::move(sampler)), m_procSampler(std::move(procSampler)), m_scheduler(scheduler)
{
}

SystemMonitor::~SystemMonitor()
{
    m_timer.cancel();
}

void SystemMonitor::start()
{
    if (isRunning())
        return;
    m_cpuHistory.clear();
    m_netDownHistory.clear();
    m_netUpHistory.clear();
    m_memHistory.clear();
    m_topByCPU.clear();
    m_topByMem.clear();
    emit changed();
    // The priming samples set the baselines the first tick measures from.
    m_sampler->sample();
    m_procSampler->sample(topLimit);
    // An early tick fills the panel half a second after it opens; a stop in between leaves
    // it nothing to do.
    m_scheduler.after(0.5, [self = QPointer(this)] {
        if (self && self->isRunning())
            self->tick();
    });
    m_timer = m_scheduler.every(1.0, [self = QPointer(this)] {
        if (self)
            self->tick();
    });
}

void SystemMonitor::stop()
{
    m_timer.cancel();
    m_timer = {};
    // A stopped monitor holds no descriptors of other processes.
    m_procSampler->release();
}

void SystemMonitor::tick()
{
    m_stats = m_sampler->sample();
    push(m_cpuHistory, m_stats.cpuPercent);
    push(m_netDownHistory, m_stats.netDown);
    push(m_netUpHistory, m_stats.netUp);
    push(m_memHistory, m_stats.memTotal == 0 ? 0 : double(m_stats.memUsed) / double(m_stats.memTotal) * 100.0);
    AppRanking ranking = m_procSampler->sample(topLimit);
    m_topByCPU = std::move(ranking.cpu);
    m_topByMem = std::move(ranking.mem);
    emit changed();
}

void SystemMonitor::push(std::vector<double> &history, double value)
{
    history.push_back(value);
    if (history.size() > size_t(historyLength))
        history.erase(history.begin(), history.end() - historyLength);
}

} // namespace tavrix
