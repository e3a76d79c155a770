#include "tests/Support/SystemTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrix::test {

SystemTree::SystemTree() : m_dir(QDir::tempPath() + QStringLiteral("/tavrix-system-tree-XXXXXX")) {}

void SystemTree::write(const QString &relative, const QByteArray &text)
{
    const QString path = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

void SystemTree::remove(const QString &relative)
{
    const QString path = m_dir.filePath(relative);
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void SystemTree::link(const QString &relative, const QString &target)
{
    const QString path = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    if (!QFile::link(target, path))
        qFatal("cannot link fixture %s", qPrintable(path));
}

void SystemTree::setUptime(double seconds)
{
    write(QStringLiteral("proc/uptime"), QByteArray::number(seconds, 'f', 2) + " 1000.00\n");
}

void SystemTree::addInterface(const QString &name, bool loopback, bool device)
{
    const QString base = QStringLiteral("sys/class/net/") + name;
    write(base + QStringLiteral("/flags"), loopback ? "0x9\n" : "0x1003\n");
    if (device)
        write(base + QStringLiteral("/device/uevent"), "");
}

void SystemTree::setNetDev(const QList<QByteArray> &lines)
{
    QByteArray text = "Inter-|   Receive                                                |  Transmit\n"
                      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n";
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.split(' ');
        text += words[0] + ": " + words[1] + " 1 0 0 0 0 0 0 " + words[2] + " 1 0 0 0 0 0 0\n";
    }
    write(QStringLiteral("proc/net/dev"), text);
}

void SystemTree::addProcess(const Process &process)
{
    const QString base = QStringLiteral("proc/%1/").arg(process.pid);
    // Fields 3 to 24: state, ppid, ..., utime (14), stime (15), ..., starttime (22), vsize, rss (24).
    QByteArray stat = QByteArray::number(process.pid) + " (" + process.comm + ") S " + QByteArray::number(process.ppid)
                      + " 1 1 0 -1 4194304 100 0 0 0 " + QByteArray::number(process.utime) + ' ' + QByteArray::number(process.stime)
                      + " 0 0 20 0 1 0 " + QByteArray::number(process.startTime) + " 1000000 " + QByteArray::number(process.rssPages)
                      + " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
    write(base + QStringLiteral("stat"), stat);
    write(base + QStringLiteral("comm"), process.comm + '\n');
    write(base + QStringLiteral("cgroup"), process.cgroup + '\n');
    if (!process.exe.isEmpty())
        link(base + QStringLiteral("exe"), process.exe);
}

void SystemTree::removeProcess(qint64 pid)
{
    // The kernel fails reads through a descriptor of a process that has gone; an emptied file
    // reads alike through one kept open.
    write(QStringLiteral("proc/%1/stat").arg(pid), {});
    remove(QStringLiteral("proc/%1").arg(pid));
}

void SystemTree::addSupply(const QString &name, const QList<std::pair<QString, QByteArray>> &files)
{
    for (const auto &[file, value] : files)
        write(QStringLiteral("sys/class/power_supply/%1/%2").arg(name, file), value + '\n');
}

} // namespace tavrix::test
