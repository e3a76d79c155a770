#pragma once

#include "Platform/System/KernelStats.h"
#include "Platform/System/ProcessStatFiles.h"
#include "Platform/System/ProcessTable.h"
#include "Platform/Workspace/Workspace.h"

#include <functional>
#include <map>
#include <vector>

namespace tavrix {

// One application group of the ranking: its processes' processor use (percent of one
// processor, so it can exceed 100) and resident memory, summed.
struct AppUsage {
    QString id; // the desktop id, or "proc:" and the process name
    QString name;
    std::optional<QString> bundleID; // the desktop id; absent for plain processes
    qint64 pid = 0;                  // the first process seen for the group
    double cpu = 0;
    std::uint64_t mem = 0;
    bool operator==(const AppUsage &) const = default;
};

struct AppRanking {
    std::vector<AppUsage> cpu;
    std::vector<AppUsage> mem;
};

// Ranks the running applications by processor time and by memory. A process counts for its
// application: the one whose systemd unit it runs in, else the nearest of itself and its
// ancestors that has a window (so a shell counts for its terminal), else itself. Identity
// is worked out once per process and kept while its command and the windows stay the same,
// so a call reads one file per process, through a descriptor kept open between calls until
// `release`. Main thread only.
class ProcessSampler {
public:
    using WindowedApplications = std::function<std::vector<platform::RunningApplication>()>;
    // The display name of a desktop id; empty when none is known.
    using ApplicationName = std::function<QString(const QString &desktopId)>;

    ProcessSampler(const QString &root, WindowedApplications windows, ApplicationName names,
                   size_t descriptorLimit = platform::ProcessStatFiles::defaultLimit());

    AppRanking sample(int limit);
    // Closes the kept descriptors; the next sample opens them again.
    void release();
    size_t openDescriptors() const { return m_statFiles.openCount(); }

    // The entry's Name in the interface language, from the XDG application folders.
    static QString desktopEntryName(const QString &desktopId);

private:
    struct Identity {
        QString key;
        QString name;
        std::optional<QString> bundleID;
        qint64 owner = 0;
    };
    struct Known {
        std::uint64_t startTime = 0;
        QString comm;
        std::uint64_t windowsGeneration = 0;
        Identity identity;
    };
    struct Baseline {
        std::uint64_t startTime = 0;
        double seconds = 0;
    };

    void refreshWindows();
    const Identity &identityOf(const platform::ProcessStat &process, const std::map<qint64, platform::ProcessStat> &tick);
    Identity resolve(const platform::ProcessStat &process, const std::map<qint64, platform::ProcessStat> &tick);
    Identity application(const QString &desktopId, const platform::ProcessStat &owner);
    QString procName(const platform::ProcessStat &process) const;

    platform::ProcessTable m_table;
    platform::ProcessStatFiles m_statFiles;
    platform::KernelStats m_kernel;
    WindowedApplications m_windows;
    ApplicationName m_names;
    std::map<qint64, Baseline> m_prevCPU;
    double m_prevAt = 0;
    std::map<qint64, QString> m_windowed; // pid → desktop id
    std::uint64_t m_windowsGeneration = 0;
    std::map<qint64, Known> m_known;
};

} // namespace tavrix
