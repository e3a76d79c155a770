#include "Platform/System/PowerSupplies.h"

namespace tavrix::platform {

namespace {

const QString folder = QStringLiteral("sys/class/power_supply/");

} // namespace

std::optional<BatteryReading> PowerSupplies::battery() const
{
    const QStringList supplies = m_files.entries(folder);
    for (const QString &name : supplies) {
        const QString base = folder + name + QLatin1Char('/');
        if (m_files.line(base + QStringLiteral("type")) != "Battery" || m_files.line(base + QStringLiteral("scope")) == "Device")
            continue;
        const auto value = [&](const char *file) { return m_files.integer(base + QLatin1String(file)); };
        BatteryReading reading;
        reading.status = QString::fromUtf8(m_files.line(base + QStringLiteral("status")).value_or(QByteArray()));
        reading.externalPower = externalPowerOnline(supplies);
        reading.capacity = value("capacity");
        reading.energyNow = value("energy_now");
        reading.energyFull = value("energy_full");
        reading.energyFullDesign = value("energy_full_design");
        reading.chargeNow = value("charge_now");
        reading.chargeFull = value("charge_full");
        reading.chargeFullDesign = value("charge_full_design");
        reading.timeToFull = value("time_to_full_now");
        reading.timeToEmpty = value("time_to_empty_now");
        reading.powerNow = value("power_now");
        reading.currentNow = value("current_now");
        reading.voltageNow = value("voltage_now");
        reading.voltageMinDesign = value("voltage_min_design");
        reading.cycleCount = value("cycle_count");
        reading.temperature = value("temp");
        return reading;
    }
    return std::nullopt;
}

bool PowerSupplies::externalPowerOnline(const QStringList &supplies) const
{
    for (const QString &name : supplies) {
        const QString base = folder + name + QLatin1Char('/');
        const auto type = m_files.line(base + QStringLiteral("type"));
        if ((type == "Mains" || type == "USB") && m_files.integer(base + QStringLiteral("online")) == 1)
            return true;
    }
    return false;
}

} // namespace tavrix::platform
