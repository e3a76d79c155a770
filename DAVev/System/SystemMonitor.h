#pragma once

#include "DAVev/System/ProcessSampler.h"
#include "DAVev/System/SystemSampler.h"
#include "Platform/Runtime/Scheduler.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tavrix {

// The monitor panel's state and the loop that fills it: while started, a sample of the
// machine and of the applications half a second after the start and then every second, the
// last 60 values of four series, and the ten applications using the most processor time and
// memory. Nothing is sampled while stopped. Main thread only.
class SystemMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int historyLength = 60;
    static constexpr int topLimit = 10;

    SystemMonitor(std::unique_ptr<SystemSampler> sampler, std::unique_ptr<ProcessSampler> procSampler,
                  platform::Scheduler &scheduler, QObject *parent = nullptr);
    ~SystemMonitor() override;

    const SystemStats &stats() const { return m_stats; }
    const std::vector<double> &cpuHistory() const { return m_cpuHistory; }
    const std::vector<double> &netDownHistory() const { return m_netDownHistory; }
    const std::vector<double> &netUpHistory() const { return m_netUpHistory; }
    const std::vector<double> &memHistory() const { return m_memHistory; }
    const std::vector<AppUsage> &topByCPU() const { return m_topByCPU; }
    const std::vector<AppUsage> &topByMem() const { return m_topByMem; }

    void start();
    void stop();
    bool isRunning() const { return m_timer.isValid(); }

signals:
    void changed();

private:
    void tick();
    static void push(std::vector<double> &history, double value);

    std::unique_ptr<SystemSampler> m_sampler;
    std::unique_ptr<ProcessSampler> m_procSampler;
    platform::Scheduler &m_scheduler;
    platform::TimerHandle m_timer;
    SystemStats m_stats;
    std::vector<double> m_cpuHistory, m_netDownHistory, m_netUpHistory, m_memHistory;
    std::vector<AppUsage> m_topByCPU, m_topByMem;
};

} // namespace tavrix
