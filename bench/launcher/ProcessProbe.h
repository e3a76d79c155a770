#pragma once

#include <QString>
#include <QtGlobal>

#include <QList>

#include <map>

// What /proc tells about another process: its CPU time, memory, threads and wake-ups.
class ProcessProbe {
public:
    explicit ProcessProbe(qint64 pid) : m_pid(pid) {}

    // User and system time of every thread, ended ones included, in ms to the nanosecond.
    double cpuMs() const;
    // Resident memory now and at its peak, in MB.
    double rssMb() const;
    double peakRssMb() const;
    // The resident memory's parts: heap, stacks and other private memory; mapped files (code,
    // fonts); shared memory (such as X shared-memory images).
    double anonymousRssMb() const;
    double fileRssMb() const;
    double sharedRssMb() const;
    // Proportional set size: shared pages counted by the share of them (/proc/<pid>/smaps_rollup).
    double pssMb() const;
    // Resident memory per mapping (file path, [heap], [anonymous]...), in MB (/proc/<pid>/smaps).
    std::map<QString, double> residentByMapping() const;
    int threads() const;
    // Context switches of all live threads: each is a wake-up or a preemption.
    long long contextSwitches() const;

    struct Thread {
        QString name;
        double cpuMs = 0; // run time from schedstat, not whole clock ticks
        long long voluntarySwitches = 0;
    };
    // Every live thread by its id.
    std::map<qint64, Thread> threadsByID() const;
    // The processes started from this one, at any depth.
    QList<qint64> descendants() const;

private:
    double statusMb(const char *field) const;

    qint64 m_pid;
};
