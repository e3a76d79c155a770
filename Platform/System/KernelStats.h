#pragma once

#include "Platform/System/SystemFiles.h"

#include <array>
#include <map>
#include <vector>

namespace tavrix::platform {

// One "cpu" line of proc/stat: user, nice, system, idle, iowait, irq, softirq, steal.
struct CpuTimes {
    std::array<std::uint64_t, 8> fields{};
    bool operator==(const CpuTimes &) const = default;
};

struct CpuStatReading {
    std::optional<CpuTimes> total;
    // The "cpuN" lines as listed, with their N.
    std::vector<std::pair<int, CpuTimes>> cores;
};

// A network interface's 64-bit byte counters.
struct InterfaceCounters {
    QString name;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
};

// The machine-wide counters of proc and sys: processor time, memory, network, load, uptime.
class KernelStats {
public:
    explicit KernelStats(SystemFiles files) : m_files(std::move(files)) {}

    CpuStatReading cpuStat() const;
    // The processors listed in sys/devices/system/cpu/online ("0-3,6" is 5).
    std::optional<int> onlineProcessors() const;
    // proc/meminfo in bytes by field name; absent when unreadable.
    std::optional<std::map<QByteArray, std::uint64_t>> memInfo() const;
    // Memory the zram devices take (third field of each mm_stat).
    std::uint64_t zramMemoryUsed() const;
    // The interfaces of proc/net/dev that stand for a device of their own: not loopback and
    // backed by a device (a bridge, veth or tunnel would count the same bytes again). In
    // the file's order; absent when the file cannot be read.
    std::optional<std::vector<InterfaceCounters>> deviceInterfaces() const;
    std::optional<std::array<double, 3>> loadAverage() const;
    // Seconds since boot: the clock every rate is measured on.
    std::optional<double> uptime() const;

    static std::optional<int> countCpuList(const QByteArray &list);

private:
    bool isDeviceInterface(const QString &name) const;

    SystemFiles m_files;
};

} // namespace tavrix::platform
