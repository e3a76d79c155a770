#include "ProcessProbe.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ctime>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

double ProcessProbe::cpuMs() const
{
    // The process's CPU clock counts in nanoseconds; /proc's stat only in whole 10 ms ticks,
    // coarser than a launcher show's cost.
    clockid_t clock = 0;
    timespec spent{};
    if (clock_getcpuclockid(pid_t(m_pid), &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return 0;
    return double(spent.tv_sec) * 1000.0 + double(spent.tv_nsec) / 1e6;
}

double ProcessProbe::statusMb(const char *field) const
{
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/status").arg(m_pid)).split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double ProcessProbe::rssMb() const
{
    return statusMb("VmRSS:");
}

double ProcessProbe::peakRssMb() const
{
    return statusMb("VmHWM:");
}

double ProcessProbe::anonymousRssMb() const
{
    return statusMb("RssAnon:");
}

double ProcessProbe::fileRssMb() const
{
    return statusMb("RssFile:");
}

double ProcessProbe::sharedRssMb() const
{
    return statusMb("RssShmem:");
}

double ProcessProbe::pssMb() const
{
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/smaps_rollup").arg(m_pid)).split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

std::map<QString, double> ProcessProbe::residentByMapping() const
{
    std::map<QString, double> resident;
    QString mapping;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/smaps").arg(m_pid)).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':')) {
            mapping = fields.size() >= 6 ? QString::fromUtf8(fields.mid(5).join(' ')) : QStringLiteral("[anonymous]");
            continue;
        }
        if (line.startsWith("Rss:"))
            resident[mapping] += fields.value(1).toDouble() / 1024.0;
    }
    return resident;
}

int ProcessProbe::threads() const
{
    return int(QDir(QStringLiteral("/proc/%1/task").arg(m_pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

long long ProcessProbe::contextSwitches() const
{
    long long total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(m_pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QByteArray &line : readAll(tasks + QLatin1Char('/') + task + QStringLiteral("/status")).split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return total;
}

std::map<qint64, ProcessProbe::Thread> ProcessProbe::threadsByID() const
{
    std::map<qint64, Thread> threads;
    const QString tasks = QStringLiteral("/proc/%1/task/").arg(m_pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        Thread &thread = threads[task.toLongLong()];
        thread.name = QString::fromUtf8(readAll(tasks + task + QStringLiteral("/comm")).trimmed());
        thread.cpuMs = readAll(tasks + task + QStringLiteral("/schedstat")).split(' ').value(0).toDouble() / 1e6;
        for (const QByteArray &line : readAll(tasks + task + QStringLiteral("/status")).split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                thread.voluntarySwitches = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return threads;
}

QList<qint64> ProcessProbe::descendants() const
{
    std::multimap<qint64, qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        children.insert({stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toLongLong(), pid});
    }
    QList<qint64> found;
    QList<qint64> parents{m_pid};
    while (!parents.isEmpty()) {
        const auto [first, last] = children.equal_range(parents.takeFirst());
        for (auto it = first; it != last; ++it) {
            found.append(it->second);
            parents.append(it->second);
        }
    }
    return found;
}
