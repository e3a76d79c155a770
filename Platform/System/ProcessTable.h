#pragma once

#include "Platform/System/SystemFiles.h"

#include <vector>

namespace tavrix::platform {

// What proc/<pid>/stat says about one process.
struct ProcessStat {
    qint64 pid = 0;
    QString comm;
    qint64 ppid = 0;
    std::uint64_t cpuTicks = 0;  // user + system, in clock ticks
    std::uint64_t startTime = 0; // clock ticks after boot: with the pid, a process's identity
    std::uint64_t residentPages = 0;
};

// The processes of proc: their ids, stat lines, executables and systemd application units.
class ProcessTable {
public:
    explicit ProcessTable(SystemFiles files) : m_files(std::move(files)) {}

    // The numeric entries of proc, ascending.
    std::vector<qint64> pids() const;
    // The last component of the exe link, without " (deleted)"; empty when it cannot be read.
    QString executableName(qint64 pid) const;
    // The desktop id of the application unit the process runs in, if any.
    std::optional<QString> applicationId(qint64 pid) const;

    // The command name may hold spaces and parentheses: the fields follow the last ")".
    static std::optional<ProcessStat> parseStat(qint64 pid, const QByteArray &text);
    // From the XDG unit names "app[-<launcher>]-<id>-<random>.scope" and
    // "app[-<launcher>]-<id>@<random>.service", with systemd's "\xNN" escapes undone.
    static std::optional<QString> applicationIdOfCgroup(const QByteArray &cgroup);

    static double clockTicksPerSecond();
    static std::uint64_t pageSize();

private:
    SystemFiles m_files;
};

} // namespace tavrix::platform
