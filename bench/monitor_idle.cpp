// What the system monitor costs once hidden: with the real scheduler and the panel offscreen,
// the monitor is shown for 3 s and hidden, then CPU time and voluntary context switches are
// counted over 10 s. The anchor is the same process that never shows the panel; the goal is
// the two being equal. Each case runs in a process of its own:
//   build/release/bin/monitor_idle
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/System/SystemMonitorPanelController.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/QtScheduler.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

extern char **environ;

namespace {

void runFor(tavrix::platform::Scheduler &scheduler, double seconds)
{
    QEventLoop loop;
    scheduler.after(seconds, [&loop] { loop.quit(); });
    loop.exec();
}

double cpuMs(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

int measure(int argc, char **argv, bool show)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir home;
    tavrix::platform::Preferences preferences(home.filePath(QStringLiteral("preferences.json")));
    tavrix::ThemeStore theme(preferences);
    tavrix::platform::QtScheduler scheduler;
    tavrix::SystemMonitorPanelController panel(theme, {scheduler, tavrix::platform::Screens::system(), {}, nullptr});
    if (show) {
        panel.show();
        runFor(scheduler, 3);
        panel.hide(false);
    }
    runFor(scheduler, show ? 1 : 4);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    runFor(scheduler, 10);
    getrusage(RUSAGE_SELF, &after);
    std::printf("%-22s cpu %.1f ms, voluntary switches %ld over 10 s\n", show ? "shown 3 s, then hidden" : "never shown (anchor)",
                cpuMs(after) - cpuMs(before), after.ru_nvcsw - before.ru_nvcsw);
    return 0;
}

void runChild(char *self, const char *mode)
{
    char argument[16];
    std::snprintf(argument, sizeof argument, "%s", mode);
    char *argv[] = {self, argument, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) == 0)
        waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        return measure(argc, argv, std::strcmp(argv[1], "shown") == 0);
    std::fflush(stdout);
    runChild(argv[0], "anchor");
    runChild(argv[0], "shown");
    return 0;
}
