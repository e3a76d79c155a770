#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace tavrix::test {

// A fixture tree of the kernel's proc and sys files in a temporary folder, for samplers made
// with its root. Files are rewritten in place, as the kernel's are.
class SystemTree {
public:
    SystemTree();

    QString root() const { return m_dir.path(); }

    void write(const QString &relative, const QByteArray &text);
    void remove(const QString &relative);
    void link(const QString &relative, const QString &target);

    void setUptime(double seconds);
    // A network interface in sys/class/net; proc/net/dev is written by setNetDev.
    void addInterface(const QString &name, bool loopback, bool device);
    // Lines "name rx tx" become proc/net/dev with the other counters at 0.
    void setNetDev(const QList<QByteArray> &lines);
    struct Process {
        qint64 pid = 0;
        QByteArray comm;
        qint64 ppid = 1;
        std::uint64_t utime = 0;
        std::uint64_t stime = 0;
        std::uint64_t startTime = 100;
        std::uint64_t rssPages = 0;
        QByteArray cgroup = "0::/user.slice/user-1000.slice/session-2.scope";
        QString exe; // no link when empty
    };
    void addProcess(const Process &process);
    void removeProcess(qint64 pid);
    // A power supply folder with one file per key ("type" "Battery", "capacity" "80"...).
    void addSupply(const QString &name, const QList<std::pair<QString, QByteArray>> &files);

private:
    QTemporaryDir m_dir;
};

} // namespace tavrix::test
