#include "DAVev/System/CPUTemperatureSampler.h"

#include <cmath>

namespace tavrix {

CPUTemperatureSampler::CPUTemperatureSampler(const QString &root) : m_sensors(platform::SystemFiles(root)) {}

std::optional<double> CPUTemperatureSampler::sample() const
{
    if (m_sensors.isEmpty())
        return std::nullopt;
    return hottestPlausible(m_sensors.readings());
}

std::optional<double> CPUTemperatureSampler::hottestPlausible(const std::vector<double> &readings)
{
    std::optional<double> hottest;
    for (const double reading : readings)
        if (std::isfinite(reading) && reading >= 0 && reading <= 125 && (!hottest || reading > *hottest))
            hottest = reading;
    return hottest;
}

} // namespace tavrix
