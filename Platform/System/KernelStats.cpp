#include "Platform/System/KernelStats.h"

#include <cmath>

namespace tavrix::platform {

namespace {

constexpr std::int64_t loopbackFlag = 0x8;

std::optional<CpuTimes> parseCpuFields(const QList<QByteArray> &words)
{
    // The first four fields exist on every kernel; later ones count as 0 when missing.
    if (words.size() < 5)
        return std::nullopt;
    CpuTimes times;
    for (qsizetype i = 1; i < words.size() && i <= qsizetype(times.fields.size()); ++i) {
        bool ok = false;
        times.fields[size_t(i - 1)] = words[i].toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return times;
}

} // namespace

CpuStatReading KernelStats::cpuStat() const
{
    CpuStatReading reading;
    const auto text = m_files.read(QStringLiteral("proc/stat"));
    if (!text)
        return reading;
    for (const QByteArray &line : text->split('\n')) {
        if (!line.startsWith("cpu"))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        const auto times = parseCpuFields(words);
        if (!times)
            continue;
        if (words[0] == "cpu") {
            reading.total = times;
            continue;
        }
        bool ok = false;
        const int index = words[0].mid(3).toInt(&ok);
        if (ok)
            reading.cores.emplace_back(index, *times);
    }
    return reading;
}

std::optional<int> KernelStats::onlineProcessors() const
{
    const auto list = m_files.line(QStringLiteral("sys/devices/system/cpu/online"));
    return list ? countCpuList(*list) : std::nullopt;
}

std::optional<int> KernelStats::countCpuList(const QByteArray &list)
{
    int count = 0;
    for (const QByteArray &range : list.trimmed().split(',')) {
        const QList<QByteArray> ends = range.split('-');
        bool okFirst = false, okLast = true;
        const int first = ends[0].toInt(&okFirst);
        const int last = ends.size() == 2 ? ends[1].toInt(&okLast) : first;
        if (!okFirst || !okLast || ends.size() > 2 || last < first)
            return std::nullopt;
        count += last - first + 1;
    }
    return count;
}

std::optional<std::map<QByteArray, std::uint64_t>> KernelStats::memInfo() const
{
    const auto text = m_files.read(QStringLiteral("proc/meminfo"));
    if (!text)
        return std::nullopt;
    std::map<QByteArray, std::uint64_t> fields;
    for (const QByteArray &line : text->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const std::uint64_t value = words[0].toULongLong(&ok);
        if (!ok)
            continue;
        const bool kilobytes = words.size() > 1 && words[1] == "kB";
        fields[line.left(colon)] = kilobytes ? value * 1024 : value;
    }
    return fields;
}

std::uint64_t KernelStats::zramMemoryUsed() const
{
    std::uint64_t used = 0;
    for (const QString &device : m_files.entries(QStringLiteral("sys/block"))) {
        if (!device.startsWith(QLatin1String("zram")))
            continue;
        const auto stat = m_files.line(QStringLiteral("sys/block/%1/mm_stat").arg(device));
        const QList<QByteArray> words = stat ? stat->simplified().split(' ') : QList<QByteArray>{};
        if (words.size() >= 3)
            used += words[2].toULongLong();
    }
    return used;
}

bool KernelStats::isDeviceInterface(const QString &name) const
{
    const QString folder = QStringLiteral("sys/class/net/") + name;
    const auto flags = m_files.line(folder + QStringLiteral("/flags"));
    bool ok = false;
    const std::int64_t value = flags ? flags->toLongLong(&ok, 16) : 0;
    if (ok && (value & loopbackFlag))
        return false;
    return m_files.exists(folder + QStringLiteral("/device"));
}

std::optional<std::vector<InterfaceCounters>> KernelStats::deviceInterfaces() const
{
    const auto text = m_files.read(QStringLiteral("proc/net/dev"));
    if (!text)
        return std::nullopt;
    std::vector<InterfaceCounters> interfaces;
    for (const QByteArray &line : text->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        if (words.size() < 9)
            continue;
        const QString name = QString::fromUtf8(line.left(colon).trimmed());
        if (!isDeviceInterface(name))
            continue;
        // Received bytes come first, sent bytes ninth.
        interfaces.push_back({name, words[0].toULongLong(), words[8].toULongLong()});
    }
    return interfaces;
}

std::optional<std::array<double, 3>> KernelStats::loadAverage() const
{
    const auto text = m_files.line(QStringLiteral("proc/loadavg"));
    if (!text)
        return std::nullopt;
    const QList<QByteArray> words = text->simplified().split(' ');
    if (words.size() < 3)
        return std::nullopt;
    std::array<double, 3> loads{};
    for (size_t i = 0; i < 3; ++i) {
        bool ok = false;
        loads[i] = words[qsizetype(i)].toDouble(&ok);
        if (!ok || !std::isfinite(loads[i]) || loads[i] < 0)
            loads[i] = 0;
    }
    return loads;
}

std::optional<double> KernelStats::uptime() const
{
    const auto text = m_files.line(QStringLiteral("proc/uptime"));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double seconds = text->simplified().split(' ').value(0).toDouble(&ok);
    return ok && std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

} // namespace tavrix::platform
