#include "DAVev/System/ProcessSampler.h"

#include "DAVev/Core/AppScanner.h"
#include "DAVev/Core/DesktopEntry.h"
#include "DAVev/Core/L10n.h"

#include <QDir>

#include <algorithm>

namespace tavrix {

namespace {

// Deeper chains are loops or not worth following.
constexpr int maxAncestors = 64;

std::vector<AppUsage> ranked(std::vector<AppUsage> rows, int limit, auto measure)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const AppUsage &a, const AppUsage &b) { return measure(a) > measure(b); });
    rows.resize(std::min(rows.size(), size_t(std::max(limit, 0))));
    return rows;
}

} // namespace

ProcessSampler::ProcessSampler(const QString &root, WindowedApplications windows, ApplicationName names, size_t descriptorLimit)
    : m_table(platform::SystemFiles(root))
    , m_statFiles(platform::SystemFiles(root), descriptorLimit)
    , m_kernel(platform::SystemFiles(root))
    , m_windows(std::move(windows))
    , m_names(std::move(names))
{
}

QString ProcessSampler::desktopEntryName(const QString &desktopId)
{
    for (const QString &folder : AppScanner::directories()) {
        const auto entry = DesktopEntry::read(QDir(folder).filePath(desktopId + QStringLiteral(".desktop")));
        if (entry)
            return entry->localized(QStringLiteral("Name"), DesktopEntry::localesFor(L10n::currentCode()));
    }
    return {};
}

AppRanking ProcessSampler::sample(int limit)
{
    const double now = m_kernel.uptime().value_or(0);
    const double dt = m_prevAt == 0 ? 0 : now - m_prevAt;
    refreshWindows();

    const std::vector<qint64> pids = m_table.pids();
    m_statFiles.keepOnly(pids);
    std::map<qint64, platform::ProcessStat> tick;
    for (const qint64 pid : pids)
        if (const auto text = m_statFiles.read(pid))
            if (auto stat = platform::ProcessTable::parseStat(pid, *text))
                tick.emplace(pid, std::move(*stat));

    const double ticksPerSecond = platform::ProcessTable::clockTicksPerSecond();
    std::map<qint64, Baseline> times;
    std::vector<AppUsage> groups;
    std::map<QString, size_t> groupIndex;
    for (const auto &[pid, process] : tick) {
        const double seconds = double(process.cpuTicks) / ticksPerSecond;
        times[pid] = {process.startTime, seconds};
        double cpu = 0;
        const auto before = m_prevCPU.find(pid);
        // A reused id is another process: it starts afresh.
        if (dt > 0 && before != m_prevCPU.end() && before->second.startTime == process.startTime && seconds >= before->second.seconds)
            cpu = (seconds - before->second.seconds) / dt * 100.0;
        const std::uint64_t mem = process.residentPages * platform::ProcessTable::pageSize();
        const Identity &identity = identityOf(process, tick);
        if (const auto found = groupIndex.find(identity.key); found != groupIndex.end()) {
            groups[found->second].cpu += cpu;
            groups[found->second].mem += mem;
            continue;
        }
        groupIndex.emplace(identity.key, groups.size());
        groups.push_back({identity.key, identity.name, identity.bundleID, identity.owner, cpu, mem});
    }
    m_prevCPU = std::move(times);
    m_prevAt = now;
    std::erase_if(m_known, [&](const auto &entry) { return !tick.contains(entry.first); });
    return {ranked(groups, limit, [](const AppUsage &row) { return row.cpu; }),
            ranked(groups, limit, [](const AppUsage &row) { return double(row.mem); })};
}

void ProcessSampler::release()
{
    m_statFiles.closeAll();
}

void ProcessSampler::refreshWindows()
{
    std::map<qint64, QString> windowed;
    if (m_windows)
        for (const platform::RunningApplication &application : m_windows())
            if (!application.desktopId.isEmpty())
                windowed.emplace(application.pid, application.desktopId);
    if (windowed != m_windowed) {
        m_windowed = std::move(windowed);
        ++m_windowsGeneration;
    }
}

const ProcessSampler::Identity &ProcessSampler::identityOf(const platform::ProcessStat &process,
                                                           const std::map<qint64, platform::ProcessStat> &tick)
{
    Known &known = m_known[process.pid];
    if (known.identity.key.isEmpty() || known.startTime != process.startTime || known.comm != process.comm
        || known.windowsGeneration != m_windowsGeneration) {
        known = {process.startTime, process.comm, m_windowsGeneration, resolve(process, tick)};
    }
    return known.identity;
}

ProcessSampler::Identity ProcessSampler::resolve(const platform::ProcessStat &process, const std::map<qint64, platform::ProcessStat> &tick)
{
    if (const auto unit = m_table.applicationId(process.pid))
        return application(*unit, process);
    const platform::ProcessStat *current = &process;
    for (int depth = 0; current && depth < maxAncestors; ++depth) {
        if (const auto window = m_windowed.find(current->pid); window != m_windowed.end())
            return application(window->second, *current);
        const auto parent = tick.find(current->ppid);
        current = parent == tick.end() || parent->first == current->pid ? nullptr : &parent->second;
    }
    const QString name = procName(process);
    return {QStringLiteral("proc:") + name, name, std::nullopt, process.pid};
}

ProcessSampler::Identity ProcessSampler::application(const QString &desktopId, const platform::ProcessStat &owner)
{
    QString name = m_names ? m_names(desktopId) : QString();
    if (name.isEmpty())
        name = procName(owner);
    return {desktopId, name, desktopId, owner.pid};
}

QString ProcessSampler::procName(const platform::ProcessStat &process) const
{
    QString name = m_table.executableName(process.pid);
    if (name.isEmpty())
        name = process.comm;
    return name.isEmpty() ? QStringLiteral("PID %1").arg(process.pid) : name;
}

} // namespace tavrix
