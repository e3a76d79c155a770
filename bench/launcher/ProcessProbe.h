#pragma once

#include <QString>
#include <QtGlobal>

#include <map>

// What /proc tells about another process: its CPU time, memory, threads and wake-ups.
class ProcessProbe {
public:
    explicit ProcessProbe(qint64 pid) : m_pid(pid) {}

    // User and system time of every thread, ended ones included (/proc/<pid>/stat), in ms.
    double cpuMs() const;
    // Resident memory now and at its peak, in MB.
    double rssMb() const;
    double peakRssMb() const;
    // The resident memory's parts: heap, stacks and other private memory; mapped files (code,
    // fonts); shared memory (such as X shared-memory images).
    double anonymousRssMb() const;
    double fileRssMb() const;
    double sharedRssMb() const;
    // Resident memory per mapping (file path, [heap], [anonymous]...), in MB (/proc/<pid>/smaps).
    std::map<QString, double> residentByMapping() const;
    int threads() const;
    // Context switches of all live threads: each is a wake-up or a preemption.
    long long contextSwitches() const;

private:
    double statusMb(const char *field) const;

    qint64 m_pid;
};
