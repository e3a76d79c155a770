#pragma once

#include <QtGlobal>

// What /proc tells about another process: its CPU time, memory, threads and wake-ups.
class ProcessProbe {
public:
    explicit ProcessProbe(qint64 pid) : m_pid(pid) {}

    // User and system time of every thread, ended ones included (/proc/<pid>/stat), in ms.
    double cpuMs() const;
    // Resident memory now and at its peak, in MB.
    double rssMb() const;
    double peakRssMb() const;
    int threads() const;
    // Context switches of all live threads: each is a wake-up or a preemption.
    long long contextSwitches() const;

private:
    double statusMb(const char *field) const;

    qint64 m_pid;
};
