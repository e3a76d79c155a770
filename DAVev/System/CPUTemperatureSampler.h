#pragma once

#include "Platform/System/ThermalSensors.h"

#include <optional>
#include <vector>

namespace tavrix {

// The processor's die temperature: the hottest plausible reading of its sensors, or nothing
// where the machine has no processor sensor driver (most virtual machines).
class CPUTemperatureSampler {
public:
    explicit CPUTemperatureSampler(const QString &root = QStringLiteral("/"));

    std::optional<double> sample() const;

    // The largest reading within 0…125 °C.
    static std::optional<double> hottestPlausible(const std::vector<double> &readings);

private:
    platform::ThermalSensors m_sensors;
};

} // namespace tavrix
