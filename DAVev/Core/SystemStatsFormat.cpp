#include "DAVev/Core/SystemStatsFormat.h"

#include "DAVev/Core/CNumber.h"
#include "DAVev/Core/L10n.h"

#include <cmath>

namespace tavrix {

namespace {

constexpr double kib = 1024.0;
constexpr double mib = kib * 1024.0;
constexpr double gib = mib * 1024.0;

QString minutesText(long long minutes)
{
    return L(QStringLiteral("sysmon.dur.m"), minutes);
}

QString hoursText(long long hours)
{
    return L(QStringLiteral("sysmon.dur.h"), hours);
}

} // namespace

QString SystemStatsFormat::bytesTotal(std::uint64_t bytes)
{
    const double b = double(bytes);
    if (b >= gib)
        return CNumber::fixed(b / gib, 2) + QStringLiteral(" GB");
    if (b < mib)
        return CNumber::fixed(b / kib, 0) + QStringLiteral(" KB");
    return CNumber::fixed(b / mib, 0) + QStringLiteral(" MB");
}

std::pair<QString, QString> SystemStatsFormat::rate(double bytesPerSecond)
{
    const double x = std::isnan(bytesPerSecond) || bytesPerSecond < 0 ? 0 : bytesPerSecond;
    if (x >= 1'000'000)
        return {CNumber::fixed(x / 1'000'000, 1), QStringLiteral("MB/s")};
    if (x >= 1'000)
        return {CNumber::fixed(x / 1'000, 0), QStringLiteral("KB/s")};
    return {CNumber::fixed(x, 0), QStringLiteral("B/s")};
}

QString SystemStatsFormat::gb(std::uint64_t bytes, int decimals)
{
    return CNumber::fixed(double(bytes) / gib, std::max(decimals, 0));
}

QString SystemStatsFormat::uptime(double seconds)
{
    const long long s = std::isfinite(seconds) && seconds > 0 ? (long long)seconds : 0;
    if (s < 3600)
        return minutesText(s / 60);
    if (s < 86'400)
        return hoursText(s / 3600) + QLatin1Char(' ') + minutesText(s % 3600 / 60);
    return L(QStringLiteral("sysmon.dur.d"), s / 86'400) + QLatin1Char(' ') + hoursText(s % 86'400 / 3600);
}

QString SystemStatsFormat::duration(int minutes)
{
    if (minutes < 60)
        return minutesText(minutes % 60);
    return hoursText(minutes / 60) + QLatin1Char(' ') + minutesText(minutes % 60);
}

} // namespace tavrix
