#include "Platform/System/ThermalSensors.h"

namespace tavrix::platform {

namespace {

const QStringList processorChips = {QStringLiteral("coretemp"), QStringLiteral("k10temp"), QStringLiteral("zenpower")};

} // namespace

ThermalSensors::ThermalSensors(SystemFiles files) : m_files(std::move(files))
{
    findHwmonInputs();
    if (m_inputs.empty())
        findThermalZones();
}

// On AMD chips "Tctl" carries an offset for fan control; "Tdie" is the die itself.
void ThermalSensors::findHwmonInputs()
{
    const QString root = QStringLiteral("sys/class/hwmon/");
    for (const QString &chip : m_files.entries(root)) {
        const QString base = root + chip + QLatin1Char('/');
        const QString name = QString::fromUtf8(m_files.line(base + QStringLiteral("name")).value_or(QByteArray()));
        if (!processorChips.contains(name))
            continue;
        std::vector<QString> inputs, dies, controls;
        for (const QString &file : m_files.entries(base)) {
            if (!file.startsWith(QLatin1String("temp")) || !file.endsWith(QLatin1String("_input")))
                continue;
            const QString input = base + file;
            const QString label = QString(file).replace(QLatin1String("_input"), QLatin1String("_label"));
            const auto text = m_files.line(base + label);
            if (text == "Tdie")
                dies.push_back(input);
            else if (text == "Tctl")
                controls.push_back(input);
            else
                inputs.push_back(input);
        }
        inputs.insert(inputs.end(), dies.begin(), dies.end());
        if (dies.empty())
            inputs.insert(inputs.end(), controls.begin(), controls.end());
        m_inputs.insert(m_inputs.end(), inputs.begin(), inputs.end());
    }
}

void ThermalSensors::findThermalZones()
{
    const QString root = QStringLiteral("sys/class/thermal/");
    for (const QString &zone : m_files.entries(root)) {
        if (!zone.startsWith(QLatin1String("thermal_zone")))
            continue;
        const QString base = root + zone + QLatin1Char('/');
        const QString type = QString::fromUtf8(m_files.line(base + QStringLiteral("type")).value_or(QByteArray()));
        if (type.contains(QLatin1String("cpu"), Qt::CaseInsensitive))
            m_inputs.push_back(base + QStringLiteral("temp"));
    }
}

std::vector<double> ThermalSensors::readings() const
{
    std::vector<double> values;
    for (const QString &input : m_inputs)
        if (const auto millidegrees = m_files.integer(input))
            values.push_back(double(*millidegrees) / 1000.0);
    return values;
}

} // namespace tavrix::platform
