#pragma once

#include "Platform/System/SystemFiles.h"

#include <vector>

namespace tavrix::platform {

// The processor's temperature inputs: the hwmon chips of the processor's own sensor
// drivers (coretemp, k10temp, zenpower), else on ARM the CPU's thermal zone. The inputs are
// found once, when the object is made; reading touches only those files.
class ThermalSensors {
public:
    explicit ThermalSensors(SystemFiles files);

    bool isEmpty() const { return m_inputs.empty(); }
    // Degrees Celsius of every input that could be read.
    std::vector<double> readings() const;

private:
    void findHwmonInputs();
    void findThermalZones();

    SystemFiles m_files;
    std::vector<QString> m_inputs; // millidegree files, relative to the root
};

} // namespace tavrix::platform
