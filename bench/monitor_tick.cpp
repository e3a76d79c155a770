// What one tick of the system monitor costs: SystemSampler::sample() and ProcessSampler::sample(10)
// on a generated proc tree of 500 processes and on the live /proc, brought to 500 processes by
// sleeping children this program starts and ends by PID. Anchors in the same run: a bare loop
// that opens, reads and closes every /proc/<pid>/stat once (the floor), and
// `ps -e -o pid=,ppid=,rss=,times=,comm=` (the peer).
//   build/release/bin/monitor_tick [ticks=200]
#include "DAVev/System/ProcessSampler.h"
#include "DAVev/System/SystemSampler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

extern char **environ;

namespace {

constexpr int processCount = 500;

double medianMs(int rounds, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

// The files the samplers read, with `processCount` processes in three applications and plain ones.
void generateTree(const QString &root)
{
    write(root + "/proc/stat", "cpu 100 0 100 800 0 0 0 0\ncpu0 50 0 50 400 0 0 0 0\ncpu1 50 0 50 400 0 0 0 0\n");
    write(root + "/proc/meminfo", "MemTotal: 16000000 kB\nMemFree: 4000000 kB\nAnonPages: 6000000 kB\n");
    write(root + "/proc/loadavg", "0.5 0.4 0.3 1/500 1\n");
    write(root + "/proc/uptime", "1000.00 1000.00\n");
    write(root + "/proc/net/dev", "h\nh\neth0: 1000 1 0 0 0 0 0 0 500 1 0 0 0 0 0 0\n");
    write(root + "/sys/class/net/eth0/flags", "0x1003\n");
    write(root + "/sys/class/net/eth0/device/uevent", "");
    for (int pid = 1; pid <= processCount; ++pid) {
        const QString base = root + QStringLiteral("/proc/%1/").arg(pid);
        write(base + "stat", QByteArray::number(pid) + " (worker " + QByteArray::number(pid % 7) + ") S 1 1 1 0 -1 0 0 0 0 0 "
                                 + QByteArray::number(pid * 3) + " 5 0 0 20 0 1 0 100 1000000 " + QByteArray::number(pid * 10)
                                 + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n");
        const QByteArray unit = pid % 4 == 0 ? "0::/app.slice/app-gnome-firefox-" + QByteArray::number(pid % 3) + ".scope\n"
                                             : "0::/user.slice/session-2.scope\n";
        write(base + "cgroup", unit);
    }
}

int liveProcesses()
{
    return int(QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs).size());
}

// Sleeping children up to `processCount` live processes.
std::vector<pid_t> startSleepers()
{
    std::vector<pid_t> children;
    char sleep[] = "sleep";
    char seconds[] = "600";
    char *argv[] = {sleep, seconds, nullptr};
    for (int missing = processCount - liveProcesses(); missing > 0; --missing) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0)
            children.push_back(pid);
    }
    return children;
}

void endSleepers(const std::vector<pid_t> &children)
{
    for (const pid_t pid : children)
        kill(pid, SIGTERM);
    for (const pid_t pid : children)
        waitpid(pid, nullptr, 0);
}

// The floor: every /proc/<pid>/stat opened, read and closed once.
void readEveryStat()
{
    DIR *proc = opendir("/proc");
    char path[300];
    char buffer[1024];
    while (const dirent *entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        (void)!read(fd, buffer, sizeof buffer);
        close(fd);
    }
    closedir(proc);
}

void runPs()
{
    char ps[] = "ps";
    char e[] = "-e";
    char o[] = "-o";
    char fields[] = "pid=,ppid=,rss=,times=,comm=";
    char *argv[] = {ps, e, o, fields, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ) == 0)
        waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

double tickMs(const QString &root, int ticks)
{
    tavrix::SystemSampler system(root);
    tavrix::ProcessSampler processes(root, {}, {});
    system.sample();
    processes.sample(10);
    return medianMs(ticks, [&] {
        system.sample();
        processes.sample(10);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int ticks = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    std::printf("stat descriptors kept open: at most %zu\n", tavrix::platform::ProcessStatFiles::defaultLimit());
    QTemporaryDir tree;
    generateTree(tree.path());
    std::printf("generated tree, %d processes: tick median %.3f ms\n", processCount, tickMs(tree.path(), ticks));

    const std::vector<pid_t> sleepers = startSleepers();
    std::printf("live /proc, %d processes (%zu sleepers started):\n", liveProcesses(), sleepers.size());
    std::printf("  tick median        %.3f ms\n", tickMs(QStringLiteral("/"), ticks));
    std::printf("  floor (stat reads) %.3f ms\n", medianMs(ticks, readEveryStat));
    std::printf("  peer (ps)          %.3f ms\n", medianMs(std::min(ticks, 50), runPs));
    endSleepers(sleepers);
    return 0;
}
