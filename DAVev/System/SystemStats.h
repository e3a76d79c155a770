#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix {

enum class MemPressure { normal, warning, critical };

// The machine's battery in the monitor's units.
struct BatteryInfo {
    int percent = 0;
    bool isCharging = false;
    bool external = false;
    std::optional<int> health;      // maximum capacity in percent of the design capacity
    std::optional<int> cycles;
    std::optional<double> temperature; // °C
    std::optional<double> voltage;     // V
    std::optional<double> watts;       // negative while discharging
    std::optional<int> designCap;      // mAh
    std::optional<int> maxCap;         // mAh
    std::optional<int> minutesRemaining;
    bool operator==(const BatteryInfo &) const = default;
};

// One snapshot of the whole machine. Loads in percent, memory in bytes, rates in bytes per
// second, times in seconds.
struct SystemStats {
    double cpuPercent = 0;
    int cpuCores = 0;
    std::uint64_t memUsed = 0;
    std::uint64_t memTotal = 0;
    MemPressure memPressure = MemPressure::normal;
    double netDown = 0;
    double netUp = 0;
    std::optional<BatteryInfo> battery;
    double load1 = 0;
    double uptime = 0;
    double cpuUser = 0;
    double cpuSystem = 0;
    std::optional<double> cpuTemperature;
    std::vector<double> cores;
    double load5 = 0;
    double load15 = 0;
    std::uint64_t memApp = 0;
    std::uint64_t memWired = 0;
    std::uint64_t memCompressed = 0;
    std::uint64_t memCached = 0;
    std::uint64_t memFree = 0;
    std::uint64_t swapUsed = 0;
    std::uint64_t swapTotal = 0;
    std::optional<QString> netInterface;
    std::uint64_t netDownTotal = 0;
    std::uint64_t netUpTotal = 0;

    double memFraction() const { return memTotal == 0 ? 0 : double(memUsed) / double(memTotal); }
    bool operator==(const SystemStats &) const = default;
};

} // namespace tavrix
