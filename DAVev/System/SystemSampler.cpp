#include "DAVev/System/SystemSampler.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace tavrix {

namespace {

enum Field { user, nice, system, idle, iowait, irq, softirq, steal };

// Each counter on its own: one that went down (iowait may; a processor taken offline and
// back restarts) adds nothing instead of a difference near 2^64.
struct Busy {
    double user = 0, system = 0, idle = 0;
    double total() const { return user + system + idle; }
};

Busy difference(const platform::CpuTimes &now, const platform::CpuTimes &before)
{
    std::array<double, 8> d{};
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = now.fields[i] >= before.fields[i] ? double(now.fields[i] - before.fields[i]) : 0.0;
    return {d[user] + d[nice], d[system] + d[irq] + d[softirq] + d[steal], d[idle] + d[iowait]};
}

std::uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

int roundedPercent(double part, double whole)
{
    return int(std::min(std::round(100.0 * part / whole), 100.0));
}

std::optional<int> minutes(std::optional<std::int64_t> seconds)
{
    return seconds && *seconds > 0 ? std::optional<int>(int(*seconds / 60)) : std::nullopt;
}

// mAh from the charge pair, else from energy over the design's minimum voltage.
std::optional<int> milliampHours(std::optional<std::int64_t> charge, std::optional<std::int64_t> energy,
                                 std::optional<std::int64_t> minVoltage)
{
    if (charge)
        return int(*charge / 1000);
    if (energy && minVoltage && *minVoltage > 0)
        return int(std::llround(double(*energy) / double(*minVoltage) * 1000.0));
    return std::nullopt;
}

} // namespace

SystemSampler::SystemSampler(const QString &root)
    : m_kernel(platform::SystemFiles(root)), m_power(platform::SystemFiles(root)), m_temperature(root)
{
}

SystemStats SystemSampler::sample()
{
    SystemStats stats;
    const platform::CpuStatReading cpu = m_kernel.cpuStat();
    stats.cpuCores = m_kernel.onlineProcessors().value_or(int(cpu.cores.size()));
    sampleCPU(stats, cpu);
    stats.cores = sampleCores(cpu);
    stats.cpuTemperature = m_temperature.sample();
    sampleMemory(stats);
    const std::optional<double> now = m_kernel.uptime();
    sampleNetwork(stats, now);
    stats.battery = sampleBattery();
    if (const auto loads = m_kernel.loadAverage()) {
        stats.load1 = (*loads)[0];
        stats.load5 = (*loads)[1];
        stats.load15 = (*loads)[2];
    }
    stats.uptime = now.value_or(0);
    return stats;
}

void SystemSampler::sampleCPU(SystemStats &stats, const platform::CpuStatReading &reading)
{
    if (!reading.total)
        return;
    if (m_prevCPUTicks) {
        const Busy d = difference(*reading.total, *m_prevCPUTicks);
        if (const double total = d.total(); total > 0) {
            stats.cpuPercent = std::min(100.0 * (d.user + d.system) / total, 100.0);
            stats.cpuUser = 100.0 * d.user / total;
            stats.cpuSystem = 100.0 * d.system / total;
        }
    }
    m_prevCPUTicks = reading.total;
}

std::vector<double> SystemSampler::sampleCores(const platform::CpuStatReading &reading)
{
    if (reading.cores.empty())
        return std::vector<double>(m_prevCores ? m_prevCores->size() : 0, 0.0);
    std::map<int, platform::CpuTimes> now(reading.cores.begin(), reading.cores.end());
    std::vector<double> loads;
    const bool sameSet = m_prevCores && m_prevCores->size() == now.size()
                         && std::equal(now.begin(), now.end(), m_prevCores->begin(),
                                       [](const auto &a, const auto &b) { return a.first == b.first; });
    for (const auto &[index, times] : reading.cores) {
        if (!sameSet) {
            loads.push_back(0);
            continue;
        }
        const Busy d = difference(times, m_prevCores->at(index));
        const double total = d.total();
        loads.push_back(total > 0 ? std::min(100.0 * (d.user + d.system) / total, 100.0) : 0.0);
    }
    m_prevCores = std::move(now);
    return loads;
}

void SystemSampler::sampleMemory(SystemStats &stats) const
{
    const auto info = m_kernel.memInfo();
    const auto field = [&](const char *name) -> std::uint64_t {
        const auto found = info->find(QByteArray(name));
        return found == info->end() ? 0 : found->second;
    };
    stats.memTotal = info && field("MemTotal") > 0 ? field("MemTotal") : physicalMemory();
    if (!info)
        return;
    const std::uint64_t shmem = field("Shmem");
    const std::uint64_t cached = field("Buffers") + field("Cached") + field("SReclaimable");
    stats.memApp = field("AnonPages") + shmem;
    stats.memWired = field("Unevictable") + field("SUnreclaim") + field("KernelStack") + field("PageTables");
    stats.memCompressed = field("Zswap") + m_kernel.zramMemoryUsed();
    stats.memCached = cached > shmem ? cached - shmem : 0;
    stats.memFree = field("MemFree");
    stats.memUsed = std::min(stats.memTotal, stats.memApp + stats.memWired + stats.memCompressed);
    const double ratio = double(stats.memWired + stats.memCompressed) / double(stats.memTotal > 1 ? stats.memTotal : 1);
    stats.memPressure = ratio > 0.75 ? MemPressure::critical : ratio > 0.55 ? MemPressure::warning : MemPressure::normal;
    stats.swapTotal = field("SwapTotal");
    const std::uint64_t swapFree = field("SwapFree");
    stats.swapUsed = stats.swapTotal > swapFree ? stats.swapTotal - swapFree : 0;
}

void SystemSampler::sampleNetwork(SystemStats &stats, std::optional<double> now)
{
    const auto interfaces = m_kernel.deviceInterfaces();
    if (!interfaces)
        return;
    NetBaseline sums;
    std::uint64_t best = 0;
    for (const platform::InterfaceCounters &counters : *interfaces) {
        sums.received += counters.received;
        sums.sent += counters.sent;
        if (counters.received + counters.sent > best) {
            best = counters.received + counters.sent;
            stats.netInterface = counters.name;
            stats.netDownTotal = counters.received;
            stats.netUpTotal = counters.sent;
        }
    }
    sums.at = now.value_or(0);
    if (m_prevNet && now) {
        const double dt = sums.at - m_prevNet->at;
        if (dt > 0.01) {
            stats.netDown = sums.received >= m_prevNet->received ? double(sums.received - m_prevNet->received) / dt : 0;
            stats.netUp = sums.sent >= m_prevNet->sent ? double(sums.sent - m_prevNet->sent) / dt : 0;
        }
    }
    m_prevNet = sums;
}

std::optional<BatteryInfo> SystemSampler::sampleBattery() const
{
    const auto reading = m_power.battery();
    if (!reading)
        return std::nullopt;
    BatteryInfo battery;
    const auto now = reading->energyNow ? reading->energyNow : reading->chargeNow;
    const auto full = reading->energyNow ? reading->energyFull : reading->chargeFull;
    if (reading->capacity)
        battery.percent = int(std::clamp<std::int64_t>(*reading->capacity, 0, 100));
    else if (now && full && *full > 0)
        battery.percent = std::max(roundedPercent(double(*now), double(*full)), 0);
    battery.isCharging = reading->status == QLatin1String("Charging");
    battery.external = reading->externalPower;

    // Watts from the power, else from current and voltage; negative while discharging.
    std::optional<double> watts;
    if (reading->powerNow)
        watts = double(*reading->powerNow) / 1e6;
    else if (reading->currentNow && reading->voltageNow)
        watts = double(*reading->currentNow) / 1e6 * double(*reading->voltageNow) / 1e6;
    if (watts) {
        watts = std::abs(*watts);
        battery.watts = reading->status == QLatin1String("Discharging") ? -*watts : *watts;
    }

    // Times the kernel reports, else what energy and power give; nothing at zero power.
    std::optional<int> toFull = minutes(reading->timeToFull);
    std::optional<int> toEmpty = minutes(reading->timeToEmpty);
    const double power = watts.value_or(0);
    if (!toFull && battery.isCharging && power > 0 && reading->energyNow && reading->energyFull)
        toFull = int(double(*reading->energyFull - *reading->energyNow) / 1e6 / power * 60);
    if (!toEmpty && !battery.isCharging && power > 0 && reading->energyNow)
        toEmpty = int(double(*reading->energyNow) / 1e6 / power * 60);
    if (battery.isCharging && toFull && *toFull > 0)
        battery.minutesRemaining = toFull;
    else if (toEmpty && !battery.external && *toEmpty >= 1)
        battery.minutesRemaining = toEmpty;

    battery.cycles = reading->cycleCount ? std::optional<int>(int(*reading->cycleCount)) : std::nullopt;
    battery.designCap = milliampHours(reading->chargeFullDesign, reading->energyFullDesign, reading->voltageMinDesign);
    battery.maxCap = milliampHours(reading->chargeFull, reading->energyFull, reading->voltageMinDesign);
    const auto designRaw = reading->chargeFullDesign ? reading->chargeFullDesign : reading->energyFullDesign;
    const auto maxRaw = reading->chargeFullDesign ? reading->chargeFull : reading->energyFull;
    if (designRaw && *designRaw >= 1 && maxRaw)
        battery.health = roundedPercent(double(*maxRaw), double(*designRaw));
    if (reading->temperature)
        battery.temperature = double(*reading->temperature) / 10.0;
    if (reading->voltageNow)
        battery.voltage = double(*reading->voltageNow) / 1e6;
    return battery;
}

} // namespace tavrix
