#pragma once

#include "Platform/System/SystemFiles.h"

namespace tavrix::platform {

// The machine's battery as sys/class/power_supply reports it, in the kernel's units
// (µWh, µAh, µW, µA, µV, seconds, tenths of a degree). Every value is optional.
struct BatteryReading {
    QString status; // "Charging", "Discharging", "Not charging", "Full"...
    bool externalPower = false;
    std::optional<std::int64_t> capacity;
    std::optional<std::int64_t> energyNow, energyFull, energyFullDesign;
    std::optional<std::int64_t> chargeNow, chargeFull, chargeFullDesign;
    std::optional<std::int64_t> timeToFull, timeToEmpty;
    std::optional<std::int64_t> powerNow, currentNow, voltageNow, voltageMinDesign;
    std::optional<std::int64_t> cycleCount, temperature;
};

class PowerSupplies {
public:
    explicit PowerSupplies(SystemFiles files) : m_files(std::move(files)) {}

    // The first supply in name order of type "Battery" whose scope is not "Device" (a
    // mouse's battery is not the machine's); absent when there is none.
    std::optional<BatteryReading> battery() const;

private:
    bool externalPowerOnline(const QStringList &supplies) const;

    SystemFiles m_files;
};

} // namespace tavrix::platform
