#pragma once

#include "DAVev/System/CPUTemperatureSampler.h"
#include "DAVev/System/SystemStats.h"
#include "Platform/System/KernelStats.h"
#include "Platform/System/PowerSupplies.h"

#include <map>

namespace tavrix {

// Takes one snapshot of the whole machine from proc and sys under a root folder. Loads and
// rates are differences to the previous call, so the first call gives zeros. Never fails: a
// reading that cannot be taken leaves its fields at their fresh values. Main thread only.
class SystemSampler {
public:
    explicit SystemSampler(const QString &root = QStringLiteral("/"));

    SystemStats sample();

private:
    struct NetBaseline {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        double at = 0;
    };

    void sampleCPU(SystemStats &stats, const platform::CpuStatReading &reading);
    std::vector<double> sampleCores(const platform::CpuStatReading &reading);
    void sampleMemory(SystemStats &stats) const;
    void sampleNetwork(SystemStats &stats, std::optional<double> now);
    std::optional<BatteryInfo> sampleBattery() const;

    platform::KernelStats m_kernel;
    platform::PowerSupplies m_power;
    CPUTemperatureSampler m_temperature;
    std::optional<platform::CpuTimes> m_prevCPUTicks;
    std::optional<std::map<int, platform::CpuTimes>> m_prevCores;
    std::optional<NetBaseline> m_prevNet;
};

} // namespace tavrix
