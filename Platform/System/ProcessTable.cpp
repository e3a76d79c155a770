#include "Platform/System/ProcessTable.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <cstdlib>
#include <dirent.h>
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

// readdir's entry types spare a stat of each of the hundreds of entries.
std::vector<qint64> ProcessTable::pids() const
{
    std::vector<qint64> ids;
    DIR *proc = ::opendir(QFile::encodeName(m_files.path(QStringLiteral("proc"))).constData());
    if (!proc)
        return ids;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        char *end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && pid > 0)
            ids.push_back(pid);
    }
    ::closedir(proc);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<ProcessStat> ProcessTable::parseStat(qint64 pid, const QByteArray &text)
{
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    // Read in place: this runs for every process once a second.
    std::array<std::string_view, rssField + 1> fields;
    size_t count = 0;
    const std::string_view rest(text.constData() + close + 1, size_t(text.size() - close - 1));
    for (size_t start = 0; count < fields.size() && start < rest.size();) {
        const size_t end = std::min(rest.find_first_of(" \n", start), rest.size());
        if (end > start)
            fields[count++] = rest.substr(start, end - start);
        start = end + 1;
    }
    const auto number = [](std::string_view field, auto &value) {
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        return error == std::errc() && end == field.data() + field.size();
    };
    ProcessStat stat;
    std::uint64_t utime = 0, stime = 0;
    std::int64_t rss = 0;
    if (count < fields.size() || !number(fields[ppidField], stat.ppid) || !number(fields[utimeField], utime)
        || !number(fields[stimeField], stime) || !number(fields[startField], stat.startTime) || !number(fields[rssField], rss))
        return std::nullopt;
    stat.pid = pid;
    stat.comm = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    stat.cpuTicks = utime + stime;
    stat.residentPages = std::uint64_t(std::max<std::int64_t>(rss, 0));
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
