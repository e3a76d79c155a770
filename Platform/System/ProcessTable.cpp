#include "Platform/System/ProcessTable.h"

#include <QDir>

#include <algorithm>
#include <unistd.h>

namespace tavrix::platform {

namespace {

// Fields of the stat line counted from the state (field 3).
constexpr qsizetype ppidField = 1, utimeField = 11, stimeField = 12, startField = 19, rssField = 21;

QString unescapeUnit(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 3 < text.size() && text[i + 1] == QLatin1Char('x')) {
            bool ok = false;
            const int code = text.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::optional<QString> applicationIdOfUnit(const QString &unit)
{
    if (!unit.startsWith(QLatin1String("app-")))
        return std::nullopt;
    QStringList parts;
    if (unit.endsWith(QLatin1String(".scope"))) {
        // [launcher-]id-random
        parts = unit.mid(4, unit.size() - 4 - 6).split(QLatin1Char('-'));
        if (parts.size() < 2 || parts.size() > 3)
            return std::nullopt;
        parts.removeLast();
    } else if (unit.endsWith(QLatin1String(".service"))) {
        // [launcher-]id[@random]
        parts = unit.mid(4, unit.size() - 4 - 8).section(QLatin1Char('@'), 0, 0).split(QLatin1Char('-'));
        if (parts.size() > 2)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    const QString id = unescapeUnit(parts.last());
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

} // namespace

std::vector<qint64> ProcessTable::pids() const
{
    std::vector<qint64> ids;
    for (const QString &name : QDir(m_files.path(QStringLiteral("proc"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            ids.push_back(pid);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<ProcessStat> ProcessTable::stat(qint64 pid) const
{
    const auto text = m_files.read(QStringLiteral("proc/%1/stat").arg(pid));
    return text ? parseStat(pid, *text) : std::nullopt;
}

std::optional<ProcessStat> ProcessTable::parseStat(qint64 pid, const QByteArray &text)
{
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() <= rssField)
        return std::nullopt;
    bool ok[5] = {};
    ProcessStat stat;
    stat.pid = pid;
    stat.comm = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    stat.ppid = fields[ppidField].toLongLong(&ok[0]);
    stat.cpuTicks = fields[utimeField].toULongLong(&ok[1]) + fields[stimeField].toULongLong(&ok[2]);
    stat.startTime = fields[startField].toULongLong(&ok[3]);
    const qint64 rss = fields[rssField].toLongLong(&ok[4]);
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return std::nullopt;
    stat.residentPages = std::uint64_t(std::max<qint64>(rss, 0));
    return stat;
}

QString ProcessTable::executableName(qint64 pid) const
{
    QString target = m_files.linkTarget(QStringLiteral("proc/%1/exe").arg(pid));
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target.section(QLatin1Char('/'), -1);
}

std::optional<QString> ProcessTable::applicationId(qint64 pid) const
{
    const auto text = m_files.read(QStringLiteral("proc/%1/cgroup").arg(pid));
    return text ? applicationIdOfCgroup(*text) : std::nullopt;
}

std::optional<QString> ProcessTable::applicationIdOfCgroup(const QByteArray &cgroup)
{
    for (const QByteArray &line : cgroup.split('\n')) {
        const QStringList units = QString::fromUtf8(line).section(QLatin1Char(':'), 2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (auto unit = units.rbegin(); unit != units.rend(); ++unit)
            if (auto id = applicationIdOfUnit(*unit))
                return id;
    }
    return std::nullopt;
}

double ProcessTable::clockTicksPerSecond()
{
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? double(ticks) : 100.0;
}

std::uint64_t ProcessTable::pageSize()
{
    static const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? std::uint64_t(size) : 4096;
}

} // namespace tavrix::platform
