// Time from the screenshot key to the frozen overlay on screen, against `flameshot gui` as the
// anchor, measured in the same run. Everything runs in a private session: an Xvfb display of
// 1440x900x24 with openbox, a session bus and a temporary HOME. One probe connection sees both
// sides: t1 is the MapNotify, on the root's substructure, of a window at least as large as the
// screen. Run it on a release build; flameshot comes from `scripts/bootstrap --bench-anchors`.
#include "HelperProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 20;
constexpr int screenWidth = 1440;
constexpr int screenHeight = 900;
constexpr int patienceMs = 20000;

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

using Helper = tavrix::bench::HelperProcess;

// The bench's own connection to the display: it posts the keys and sees windows come and go.
class Probe {
public:
    explicit Probe(const QString &display) : m_display(XOpenDisplay(display.toUtf8().constData()))
    {
        if (!m_display)
            fail(QStringLiteral("cannot open display %1").arg(display));
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask | PropertyChangeMask);
        XSync(m_display, False);
    }
    ~Probe() { XCloseDisplay(m_display); }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    void waitForWindowManager()
    {
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        const auto announced = [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &data);
            if (data)
                XFree(data);
            return count > 0;
        };
        while (!announced()) {
            if (!next(Clock::now() + std::chrono::milliseconds(patienceMs)))
                fail(QStringLiteral("no window manager came up"));
        }
    }

    void key(KeySym keysym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down ? True : False, CurrentTime);
        XFlush(m_display);
    }

    void drain()
    {
        XSync(m_display, False);
        XEvent event;
        while (XPending(m_display))
            XNextEvent(m_display, &event);
    }

    // The time a window at least as large as the screen is mapped, with its id.
    std::optional<std::pair<Clock::time_point, Window>> waitForFullScreenMap(int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (const auto event = next(deadline)) {
            if (event->type != MapNotify)
                continue;
            const auto seen = Clock::now();
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, event->xmap.window, &attributes) && attributes.width >= screenWidth
                && attributes.height >= screenHeight)
                return std::pair{seen, event->xmap.window};
        }
        return std::nullopt;
    }

    // Escape until the window goes: a window may take keys only a moment after it is mapped.
    bool closeWithEscape(Window window)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            key(XK_Escape, true);
            key(XK_Escape, false);
            if (waitForUnmap(window, 1000))
                return true;
        }
        return false;
    }

    bool waitForUnmap(Window window, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (const auto event = next(deadline)) {
            if ((event->type == UnmapNotify && event->xunmap.window == window)
                || (event->type == DestroyNotify && event->xdestroywindow.window == window))
                return true;
        }
        return false;
    }

private:
    // The next event, blocking on the connection until the deadline.
    std::optional<XEvent> next(Clock::time_point deadline)
    {
        while (!XPending(m_display)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
            if (left <= 0 || poll(&wait, 1, int(left)) <= 0)
                return std::nullopt;
        }
        XEvent event;
        XNextEvent(m_display, &event);
        return event;
    }

    Display *m_display;
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Waits until the file holds `text`; before any timing, so a plain re-read now and then will do.
bool waitForText(const QString &path, const QByteArray &text)
{
    const auto holds = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    };
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (holds())
            loop.quit();
    });
    check.start(50);
    QTimer::singleShot(patienceMs, &loop, &QEventLoop::quit);
    loop.exec();
    return holds();
}

// One screenshot of Tavrix: Alt+A down, the overlay's map, then Escape and its unmap. None
// when no overlay came within the time.
std::optional<double> tavrixRound(Probe &probe, int timeoutMs = patienceMs)
{
    probe.drain();
    probe.key(XK_Alt_L, true);
    const auto start = Clock::now();
    probe.key(XK_a, true);
    const auto mapped = probe.waitForFullScreenMap(timeoutMs);
    probe.key(XK_a, false);
    probe.key(XK_Alt_L, false);
    if (!mapped)
        return std::nullopt;
    if (!probe.closeWithEscape(mapped->second))
        fail(QStringLiteral("Escape left the Tavrix overlay up"));
    return milliseconds(mapped->first - start);
}

// The first screenshot: the engine takes its chords a moment after it says it is ready, so a
// press that shows nothing is tried again.
double coldTavrixRound(Probe &probe)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (const auto time = tavrixRound(probe, 2000))
            return *time;
    }
    fail(QStringLiteral("Alt+A never showed an overlay"));
}

// One `flameshot gui`: the spawn, its window's map, then Escape, the unmap and the process's exit.
double flameshotRound(Probe &probe, const QProcessEnvironment &environment)
{
    probe.drain();
    QProcess gui;
    gui.setProgram(QStringLiteral("flameshot"));
    gui.setArguments({QStringLiteral("gui")});
    gui.setProcessEnvironment(environment);
    gui.setStandardErrorFile(QProcess::nullDevice());
    gui.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    gui.start();
    const auto mapped = probe.waitForFullScreenMap(patienceMs);
    if (!mapped) {
        gui.kill();
        gui.waitForFinished();
        fail(QStringLiteral("flameshot gui showed no full-screen window"));
    }
    // With the daemon up the window is the daemon's; `flameshot gui` may have ended already.
    const bool closed = probe.closeWithEscape(mapped->second);
    if (!closed || (gui.state() != QProcess::NotRunning && !gui.waitForFinished(patienceMs))) {
        gui.kill();
        gui.waitForFinished();
        fail(QStringLiteral("Escape did not end flameshot gui"));
    }
    return milliseconds(mapped->first - start);
}

struct Summary {
    double min;
    double median;
    double max;
};

Summary summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {times.front(), median, times.back()};
}

QProcessEnvironment sessionEnvironment(const QString &home)
{
    QProcessEnvironment environment;
    for (const char *kept : {"PATH", "LANG", "LC_ALL"}) {
        if (qEnvironmentVariableIsSet(kept))
            environment.insert(QString::fromLatin1(kept), qEnvironmentVariable(kept));
    }
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// The anchor's first-run help and start-up message would stand over the screen it freezes.
void writeFlameshotSettings(const QString &home)
{
    const QString folder = home + QStringLiteral("/.config/flameshot");
    QDir().mkpath(folder);
    QFile settings(folder + QStringLiteral("/flameshot.ini"));
    if (!settings.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1").arg(settings.fileName()));
    settings.write("[General]\nshowHelp=false\nshowStartupLaunchMessage=false\nshowDesktopNotification=false\n");
}

int run()
{
    if (QStandardPaths::findExecutable(QStringLiteral("flameshot")).isEmpty())
        fail(QStringLiteral("flameshot is missing: install it with scripts/bootstrap --bench-anchors"));
    QTemporaryDir home;
    if (!home.isValid() || !QDir().mkpath(home.path() + QStringLiteral("/runtime"))
        || !QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        fail(QStringLiteral("cannot make a temporary home"));
    QProcessEnvironment environment = sessionEnvironment(home.path());
    writeFlameshotSettings(home.path());

    Helper xvfb(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("%1x%2x24").arg(screenWidth).arg(screenHeight), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp"), QStringLiteral("-noreset")},
                environment);
    const QString display = QLatin1Char(':') + xvfb.firstLine();
    environment.insert(QStringLiteral("DISPLAY"), display);
    Helper bus(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
               environment);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.firstLine());
    Probe probe(display);
    Helper windowManager(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, environment);
    probe.waitForWindowManager();

    Helper tavrix(QStringLiteral(TAVRIX_EXECUTABLE), {}, environment);
    if (!waitForText(home.path() + QStringLiteral("/.local/share/Tavrix/logs/tavrix.log"),
                     "[hotkey] event tap installed"))
        fail(QStringLiteral("Tavrix never took its hotkeys"));
    Helper flameshotDaemon(QStringLiteral("flameshot"), {}, environment);

    const double cold = coldTavrixRound(probe);
    flameshotRound(probe, environment);
    std::vector<double> ours;
    std::vector<double> anchor;
    for (int round = 0; round < rounds; ++round) {
        const auto time = tavrixRound(probe);
        if (!time)
            fail(QStringLiteral("Alt+A showed no overlay in round %1").arg(round + 1));
        ours.push_back(*time);
        anchor.push_back(flameshotRound(probe, environment));
    }
    const Summary a = summarise(ours);
    const Summary b = summarise(anchor);
    std::printf("key to frozen overlay, %d rounds each, alternating\n", rounds);
    std::printf("case     tavrix Alt+A:     min %.1f ms  median %.1f ms  max %.1f ms\n", a.min, a.median, a.max);
    std::printf("anchor   flameshot gui:    min %.1f ms  median %.1f ms  max %.1f ms\n", b.min, b.median, b.max);
    std::printf("ratio of the medians (tavrix / flameshot): %.2f\n", a.median / b.median);
    std::printf("first (cold) tavrix run: %.1f ms\n", cold);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    try {
        return run();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "capture_overlay bench: %s\n", error.what());
        return 1;
    }
}
