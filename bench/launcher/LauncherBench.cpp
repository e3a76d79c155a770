// Measures the launcher's and the authenticator's show and hide as a user meets them, beside
// two anchors measured in the same run: rofi (a fresh process) and a bare Qt window. Run it on
// the tests' Xvfb display:
//   tests/Support/launchers/with-xvfb build/…/bin/tavrix-launcher-bench [rounds] [cycles] [hovered]
// The application runs as an installed development build in a session of its own: a private
// bus with an unlocked keyring, a signed-in user and 500 authenticator accounts seeded through
// tavrix-seed-vault, the service's origin at a closed port. Before any tool is opened the
// launcher is shown 20 times, and the memory read. Each round then shows and hides the
// launcher `cycles` times (Alt double tap, drawing settled, Escape, unmapped), then the
// authenticator as often (Left Alt+Q), measures the authenticator's CPU over 10 s shown and
// 10 s hidden, then starts each anchor three times and CopyQ once. Printed: per measure the
// median of the round medians, with their minimum and maximum, and the rows.
// With "hovered", each round only shows the launcher `cycles` times in each of three ways, in
// turn: plain, with the pointer moved over two keys during the show, and plain again right after.
#include "ProcessProbe.h"
#include "WindowWatch.h"
#include "tests/Support/DevelopmentLayout.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/PrivateKeyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QSizeF>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int quietMs = 300;
constexpr int patienceMs = 10000;
constexpr int anchorRuns = 3;
constexpr int steadyMs = 10000;
// Not listening: the panel shows what the vault holds and never reaches the service.
constexpr const char *closedOrigin = "https://127.0.0.1:1";

// The launcher shown this often in the running app before any tool is opened, as a user does.
constexpr int launcherOnlyShows = 20;

QString launcherShowsRss()
{
    return QStringLiteral("RSS after %1 launcher shows, no tool opened (MB)").arg(launcherOnlyShows);
}

// The shows of the hovered mode.
QString plainKind()
{
    return QStringLiteral("plain, between hovered ones");
}

QString hoveredKind()
{
    return QStringLiteral("pointer over two keys");
}

QString afterHoveredKind()
{
    return QStringLiteral("plain, right after a hovered one");
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Round medians per subject and measure.
class Results {
public:
    void addRound(const QString &subject, const QString &measure, const std::vector<double> &cycle)
    {
        m_rounds[subject][measure].push_back(median(cycle));
        if (std::find(m_order.begin(), m_order.end(), measure) == m_order.end())
            m_order.push_back(measure);
    }

    void print() const
    {
        const QStringList subjects{QStringLiteral("tavrix"), QStringLiteral("authenticator"), QStringLiteral("rofi"), QStringLiteral("bare Qt window"),
                                   QStringLiteral("CopyQ")};
        std::printf("\n| measure (median of round medians; min–max) | %s |\n|---|---|---|---|---|---|\n", qPrintable(subjects.join(QStringLiteral(" | "))));
        for (const QString &measure : m_order) {
            QStringList cells{measure};
            for (const QString &subject : subjects)
                cells << cell(subject, measure);
            std::printf("| %s |\n", qPrintable(cells.join(QStringLiteral(" | "))));
        }
    }

    // The median of the round medians; nothing when the measure was not taken.
    std::optional<double> value(const QString &subject, const QString &measure) const
    {
        const auto bySubject = m_rounds.find(subject);
        if (bySubject == m_rounds.end())
            return std::nullopt;
        const auto values = bySubject->second.find(measure);
        if (values == bySubject->second.end() || values->second.empty())
            return std::nullopt;
        return median(values->second);
    }

    // The rows: the launcher against the anchors of the same run, with the goals.
    void printSummary() const
    {
        const QString tavrix = QStringLiteral("tavrix");
        const auto number = [](std::optional<double> v, const char *unit) {
            return v ? QStringLiteral("%1 %2").arg(*v, 0, 'f', 1).arg(QLatin1String(unit)) : QStringLiteral("—");
        };
        const auto ratio = [](std::optional<double> ours, std::optional<double> anchor) {
            return ours && anchor && *anchor > 0 ? QStringLiteral("%1×").arg(*ours / *anchor, 0, 'f', 2) : QStringLiteral("—");
        };
        const auto mapped = QStringLiteral("window mapped after the second Alt press (ms)");
        const auto first = QStringLiteral("first visible picture (ms)");
        const auto rss = QStringLiteral("RSS before the first show (MB)");
        const auto started = QStringLiteral("start → answers (ms)");
        const auto wakeUps = QStringLiteral("wake-ups per second while hidden");
        std::printf("\n| the issue's rows | tavrix | anchor in this run | ratio | goal |\n|---|---|---|---|---|\n");
        std::printf("| Alt double tap → launcher mapped | %s | rofi %s | %s | ≤ 0.25× rofi |\n", qPrintable(number(value(tavrix, mapped), "ms")),
                    qPrintable(number(value(QStringLiteral("rofi"), mapped), "ms")), qPrintable(ratio(value(tavrix, mapped), value(QStringLiteral("rofi"), mapped))));
        std::printf("| → first visible picture | %s | rofi %s, bare Qt %s | %s | ≤ 0.5× rofi |\n", qPrintable(number(value(tavrix, first), "ms")),
                    qPrintable(number(value(QStringLiteral("rofi"), first), "ms")), qPrintable(number(value(QStringLiteral("bare Qt window"), first), "ms")),
                    qPrintable(ratio(value(tavrix, first), value(QStringLiteral("rofi"), first))));
        std::printf("| CPU per show + hide, app (X server) | %s (%s) | — | — | ≤ 60 ms, the X server's share counted |\n",
                    qPrintable(number(value(tavrix, QStringLiteral("CPU per show + hide (ms)")), "ms")),
                    qPrintable(number(value(tavrix, QStringLiteral("X server CPU per show + hide (ms)")), "ms")));
        std::printf("| the same, hidden by a double tap | %s (%s) | — | — | ≤ 60 ms, the X server's share counted |\n",
                    qPrintable(number(value(tavrix, QStringLiteral("CPU per show + hide by a double tap (ms)")), "ms")),
                    qPrintable(number(value(tavrix, QStringLiteral("X server CPU per show + hide by a double tap (ms)")), "ms")));
        std::printf("| RSS after start | %s | CopyQ %s, bare Qt %s | %s | ≤ 45 MB |\n", qPrintable(number(value(tavrix, rss), "MB")),
                    qPrintable(number(value(QStringLiteral("CopyQ"), rss), "MB")),
                    qPrintable(number(value(QStringLiteral("bare Qt window"), QStringLiteral("RSS after the cycles (MB)")), "MB")),
                    qPrintable(ratio(value(tavrix, rss), value(QStringLiteral("CopyQ"), rss))));
        std::printf("| RSS after %d shows | %s | after the first show: %s | — | ≤ 60 MB |\n", launcherOnlyShows,
                    qPrintable(number(value(tavrix, launcherShowsRss()), "MB")),
                    qPrintable(number(value(tavrix, QStringLiteral("RSS after the launcher's first show, no tool opened (MB)")), "MB")));
        // The rounds show the authenticator too: its panel, vault and libraries are in this figure.
        std::printf("| RSS after the rounds, the authenticator's shows among them | %s | — | — | — |\n",
                    qPrintable(number(value(tavrix, QStringLiteral("RSS after the cycles (MB)")), "MB")));
        std::printf("| start → launcher answers | %s | CopyQ %s | %s | ≤ 0.5× CopyQ |\n", qPrintable(number(value(tavrix, started), "ms")),
                    qPrintable(number(value(QStringLiteral("CopyQ"), started), "ms")), qPrintable(ratio(value(tavrix, started), value(QStringLiteral("CopyQ"), started))));
        std::printf("| idle CPU / wake-ups after the shows | %s / %s | CopyQ %s / %s | — | 0 |\n",
                    qPrintable(number(value(tavrix, QStringLiteral("idle CPU while hidden (%)")), "%")), qPrintable(number(value(tavrix, wakeUps), "/s")),
                    qPrintable(number(value(QStringLiteral("CopyQ"), QStringLiteral("idle CPU while hidden (%)")), "%")),
                    qPrintable(number(value(QStringLiteral("CopyQ"), wakeUps), "/s")));
    }

    // The hovered mode's rows: each kind of show against the plain shows between them.
    void printHoveredSummary() const
    {
        const QString tavrix = QStringLiteral("tavrix");
        const auto app = [&](const QString &kind) { return value(tavrix, QStringLiteral("CPU per show + hide, %1 (ms)").arg(kind)); };
        const auto server = [&](const QString &kind) { return value(tavrix, QStringLiteral("X server CPU per show + hide, %1 (ms)").arg(kind)); };
        const auto number = [](std::optional<double> v) { return v ? QStringLiteral("%1 ms").arg(*v, 0, 'f', 1) : QStringLiteral("—"); };
        const auto ratio = [](std::optional<double> ours, std::optional<double> anchor) {
            return ours && anchor && *anchor > 0 ? QStringLiteral("%1×").arg(*ours / *anchor, 0, 'f', 2) : QStringLiteral("—");
        };
        std::printf("\n| CPU per show + hide, app (X server) | tavrix | plain shows between them | ratio app (X server) | goal |\n|---|---|---|---|---|\n");
        const QString plain = plainKind();
        const std::pair<QString, const char *> rows[] = {{hoveredKind(), "≤ 1.3× each"}, {afterHoveredKind(), "≤ 1× each"}};
        for (const auto &[kind, goal] : rows)
            std::printf("| %s | %s (%s) | %s (%s) | %s (%s) | %s |\n", qPrintable(kind), qPrintable(number(app(kind))), qPrintable(number(server(kind))),
                        qPrintable(number(app(plain))), qPrintable(number(server(plain))), qPrintable(ratio(app(kind), app(plain))),
                        qPrintable(ratio(server(kind), server(plain))), goal);
        std::printf("| plain | %s (%s) | — | — | ≤ 60 ms (≤ 60 ms) |\n", qPrintable(number(app(plain))), qPrintable(number(server(plain))));
    }

private:
    QString cell(const QString &subject, const QString &measure) const
    {
        const auto bySubject = m_rounds.find(subject);
        if (bySubject == m_rounds.end())
            return QStringLiteral("—");
        const auto values = bySubject->second.find(measure);
        if (values == bySubject->second.end() || values->second.empty())
            return QStringLiteral("—");
        const auto [low, high] = std::minmax_element(values->second.begin(), values->second.end());
        return QStringLiteral("%1 (%2–%3)").arg(median(values->second), 0, 'f', 1).arg(*low, 0, 'f', 1).arg(*high, 0, 'f', 1);
    }

    std::map<QString, std::map<QString, std::vector<double>>> m_rounds;
    std::vector<QString> m_order;
};

// A session of its own for every program the bench starts: temporary HOME and XDG folders,
// a private session bus with an unlocked keyring.
class Session {
public:
    Session()
    {
        const QString home = m_home.path();
        for (const char *folder : {"/.config", "/.local/share", "/.cache", "/.local/state", "/runtime"})
            QDir().mkpath(home + QLatin1String(folder));
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), home);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        m_environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_environment.insert(QStringLiteral("TAVRIX_API_BASE"), QLatin1String(closedOrigin));
        m_keyring.emplace(m_bus.address(), home, home + QStringLiteral("/runtime"));
    }

    bool hasKeyring() const { return m_keyring->isServing(); }

    // A signed-in user with 500 accounts (both periods, some counter-based, ten folders, a
    // quarter favourites) and no lock on opening, written by the product's own stores.
    QString seedVault(const QString &seeder) const
    {
        const QJsonObject plan{{"user", QJsonObject{}},
                               {"preferences", QJsonObject{{"tv.auth.lock", false}}},
                               {"accounts", QJsonArray{QJsonObject{{"generated", 500}}}}};
        QFile file(m_home.path() + QStringLiteral("/plan.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(plan).toJson()) < 0)
            return QStringLiteral("could not write %1").arg(file.fileName());
        file.close();
        QProcess tool;
        QProcessEnvironment environment = m_environment;
        environment.remove(QStringLiteral("DISPLAY")); // a keyring prompt could never be answered
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(seeder, {QStringLiteral("seed"), QLatin1String(closedOrigin), file.fileName()});
        if (!tool.waitForFinished(patienceMs * 3) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return QStringLiteral("tavrix-seed-vault could not seed the vault");
        return {};
    }

    QString log() const { return m_home.path() + QStringLiteral("/.local/share/Tavrix/logs/tavrix.log"); }

    void start(QProcess &process, const QString &program, const QStringList &arguments) const
    {
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start();
        process.waitForStarted(patienceMs);
    }

private:
    QTemporaryDir m_home;
    tavrix::test::PrivateBus m_bus;
    std::optional<tavrix::test::PrivateKeyring> m_keyring;
    QProcessEnvironment m_environment;
};

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(patienceMs)) {
        process.kill();
        process.waitForFinished(patienceMs);
    }
}

void doubleTapAlt(WindowWatch &watch, double &secondPress)
{
    watch.postKey("Alt_L", true);
    watch.postKey("Alt_L", false);
    secondPress = WindowWatch::now();
    watch.postKey("Alt_L", true);
    watch.postKey("Alt_L", false);
}

void pressEscape(WindowWatch &watch)
{
    watch.postKey("Escape", true);
    watch.postKey("Escape", false);
}

void pressAltQ(WindowWatch &watch, double &pressed)
{
    watch.postKey("Alt_L", true);
    pressed = WindowWatch::now();
    watch.postKey("q", true);
    watch.postKey("q", false);
    watch.postKey("Alt_L", false);
}

// The authenticator's window, built by the process's first Left Alt+Q; with that show's timeline.
WindowWatch::Timeline findAuthenticator(WindowWatch &watch)
{
    watch.watchNewWindows(true);
    double pressed = 0;
    pressAltQ(watch, pressed);
    WindowWatch::Timeline first = watch.awaitPicture(pressed, 0, quietMs, patienceMs);
    watch.watchNewWindows(false);
    if (!first.window)
        return first;
    pressEscape(watch);
    watch.awaitUnmap(first.window, patienceMs);
    watch.drain(500);
    return first;
}

// The launcher's window, found at a first show (which also warms up what a first show builds);
// `answered` is when it was found.
WindowWatch::Window findLauncher(WindowWatch &watch, qint64 pid, double &answered)
{
    double pressed = 0;
    doubleTapAlt(watch, pressed);
    WindowWatch::Window launcher = 0;
    for (const double deadline = WindowWatch::now() + patienceMs; !launcher && WindowWatch::now() < deadline;) {
        watch.drain(5);
        launcher = watch.largestWindowOf(pid);
    }
    answered = WindowWatch::now();
    if (!launcher)
        return 0;
    watch.watch(launcher);
    watch.drain(1500);
    pressEscape(watch);
    watch.awaitUnmap(launcher, patienceMs);
    watch.drain(500);
    return launcher;
}

bool waitForHotkeys(WindowWatch &watch, const Session &session)
{
    for (const double deadline = WindowWatch::now() + patienceMs * 3; WindowWatch::now() < deadline; watch.drain(10)) {
        QFile file(session.log());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("[hotkey] event tap installed"))
            return true;
    }
    return false;
}

enum class Dismissal { escape, doubleTap };

// Where a user's hand takes the pointer as the launcher pops in: from outside the card onto the
// tile of Left Alt+S, and a moment later on to that of Left Alt+H (both bound from the start), in
// steps of a 60 Hz mouse. Positions on the card (1246 by 597 points, centred in the window at the
// panel scale) from the keyboard's layout.
std::vector<WindowWatch::PointerStep> overTwoKeys(QSize window)
{
    const QSizeF card(1246, 597);
    const QPointF firstKey(111 + 89 + 37.5, 299 + 37.5);
    const QPointF secondKey(111 + 5 * 89 + 37.5, 299 + 37.5);
    // The window is the card plus the same margin each way, if any.
    const double scale = double(window.width() - window.height()) / (card.width() - card.height());
    const QPointF corner((window.width() - card.width() * scale) / 2, (window.height() - card.height() * scale) / 2);
    const auto onWindow = [&](QPointF onCard) { return corner + onCard * scale; };
    constexpr int steps = 8;
    constexpr double stepMs = 16;
    std::vector<WindowWatch::PointerStep> path;
    const auto glide = [&](QPointF from, QPointF to, double startMs) {
        for (int i = 1; i <= steps; ++i) {
            const QPointF at = from + (to - from) * (double(i) / steps);
            path.push_back({startMs + i * stepMs, int(std::lround(at.x())), int(std::lround(at.y()))});
        }
    };
    glide(onWindow({-20, -20}), onWindow(firstKey), 60);
    glide(onWindow(firstKey), onWindow(secondKey), 400);
    return path;
}

// One show of the launcher until its drawing settled, `whileShown` at that moment, then Escape or
// a second double tap until it is hidden again. With a `path`, the pointer moves along it during
// the show, and is parked again once the launcher is hidden.
WindowWatch::Timeline showAndHideLauncher(WindowWatch &watch, WindowWatch::Window launcher, const std::function<void()> &whileShown = {},
                                          Dismissal dismissal = Dismissal::escape, const std::vector<WindowWatch::PointerStep> &path = {})
{
    double pressed = 0;
    doubleTapAlt(watch, pressed);
    const WindowWatch::Timeline shown = watch.awaitPicture(pressed, launcher, quietMs, patienceMs, path);
    if (whileShown)
        whileShown();
    if (dismissal == Dismissal::escape)
        pressEscape(watch);
    else
        doubleTapAlt(watch, pressed);
    watch.awaitUnmap(launcher, patienceMs);
    if (!path.empty())
        watch.parkPointer();
    watch.drain(quietMs);
    return shown;
}

// The app's and the X server's CPU time over one show and hide.
struct ShowCost {
    double app = 0;
    double server = 0;
};

ShowCost measuredShow(WindowWatch &watch, const ProcessProbe &probe, const ProcessProbe &server, WindowWatch::Window launcher,
                      const std::vector<WindowWatch::PointerStep> &path = {})
{
    const double appBefore = probe.cpuMs();
    const double serverBefore = server.cpuMs();
    showAndHideLauncher(watch, launcher, {}, Dismissal::escape, path);
    return {probe.cpuMs() - appBefore, server.cpuMs() - serverBefore};
}

// Plain shows, shows with the pointer moved over two keys and plain shows right after those, in
// turn: the three kinds meet the same load.
void measureHoveredLauncher(WindowWatch &watch, const ProcessProbe &probe, const ProcessProbe &server, WindowWatch::Window launcher, int cycles,
                            Results &results)
{
    const std::vector<WindowWatch::PointerStep> path = overTwoKeys(watch.sizeOf(launcher));
    std::map<QString, std::vector<double>> cycle;
    const auto record = [&](const QString &kind, const ShowCost &cost) {
        cycle[QStringLiteral("CPU per show + hide, %1 (ms)").arg(kind)].push_back(cost.app);
        cycle[QStringLiteral("X server CPU per show + hide, %1 (ms)").arg(kind)].push_back(cost.server);
    };
    for (int i = 0; i < cycles; ++i) {
        record(plainKind(), measuredShow(watch, probe, server, launcher));
        record(hoveredKind(), measuredShow(watch, probe, server, launcher, path));
        record(afterHoveredKind(), measuredShow(watch, probe, server, launcher));
    }
    for (const auto &[measure, values] : cycle)
        results.addRound(QStringLiteral("tavrix"), measure, values);
}

void measureLauncher(WindowWatch &watch, const ProcessProbe &probe, const ProcessProbe &server, WindowWatch::Window launcher, int cycles, Results &results)
{
    std::map<QString, std::vector<double>> cycle;
    for (int i = 0; i < cycles; ++i) {
        const double cpuBefore = probe.cpuMs();
        const double serverCpuBefore = server.cpuMs();
        int threads = 0;
        const WindowWatch::Timeline shown = showAndHideLauncher(watch, launcher, [&] { threads = probe.threads(); });
        cycle[QStringLiteral("window mapped after the second Alt press (ms)")].push_back(shown.mapped);
        cycle[QStringLiteral("first visible picture (ms)")].push_back(shown.firstPicture);
        cycle[QStringLiteral("final picture (ms)")].push_back(shown.finalPicture);
        cycle[QStringLiteral("frames drawn per show")].push_back(shown.frames);
        cycle[QStringLiteral("CPU per show + hide (ms)")].push_back(probe.cpuMs() - cpuBefore);
        // The X server composites and copies what the client sends: its share belongs to the show.
        cycle[QStringLiteral("X server CPU per show + hide (ms)")].push_back(server.cpuMs() - serverCpuBefore);
        cycle[QStringLiteral("threads while shown")].push_back(threads);
    }
    // Hidden as it was shown, by a double tap: its second tap reaches the launcher as it fades out.
    for (int i = 0; i < cycles; ++i) {
        const double cpuBefore = probe.cpuMs();
        const double serverCpuBefore = server.cpuMs();
        showAndHideLauncher(watch, launcher, {}, Dismissal::doubleTap);
        cycle[QStringLiteral("CPU per show + hide by a double tap (ms)")].push_back(probe.cpuMs() - cpuBefore);
        cycle[QStringLiteral("X server CPU per show + hide by a double tap (ms)")].push_back(server.cpuMs() - serverCpuBefore);
    }
    for (const auto &[measure, values] : cycle)
        results.addRound(QStringLiteral("tavrix"), measure, values);
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("RSS after the cycles (MB)"), {probe.rssMb()});
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("peak RSS (MB)"), {probe.peakRssMb()});
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("  of it anonymous (MB)"), {probe.anonymousRssMb()});
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("  of it mapped files (MB)"), {probe.fileRssMb()});
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("  of it shared memory (MB)"), {probe.sharedRssMb()});
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("threads while hidden"), {double(probe.threads())});

    // Hidden: no CPU and no wake-ups expected.
    constexpr int idleMs = 3000;
    const double cpu = probe.cpuMs();
    const long long switches = probe.contextSwitches();
    watch.drain(idleMs);
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("idle CPU while hidden (%)"), {(probe.cpuMs() - cpu) / idleMs * 100});
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("wake-ups per second while hidden"),
                     {double(probe.contextSwitches() - switches) * 1000 / idleMs});
}

// CPU in % of one core and wake-ups per second of the process over `ms` of drained events.
std::pair<double, double> steadyLoad(WindowWatch &watch, const ProcessProbe &probe, int ms)
{
    const double cpu = probe.cpuMs();
    const long long switches = probe.contextSwitches();
    watch.drain(ms);
    return {(probe.cpuMs() - cpu) / ms * 100, double(probe.contextSwitches() - switches) * 1000 / ms};
}

void measureAuthenticator(WindowWatch &watch, const ProcessProbe &probe, WindowWatch::Window panel, int cycles, Results &results)
{
    const QString subject = QStringLiteral("authenticator");
    std::map<QString, std::vector<double>> cycle;
    for (int i = 0; i < cycles; ++i) {
        const double cpuBefore = probe.cpuMs();
        double pressed = 0;
        pressAltQ(watch, pressed);
        const WindowWatch::Timeline shown = watch.awaitPicture(pressed, panel, quietMs, patienceMs);
        pressEscape(watch);
        watch.awaitUnmap(panel, patienceMs);
        watch.drain(quietMs);
        cycle[QStringLiteral("window mapped after the Q press (ms)")].push_back(shown.mapped);
        cycle[QStringLiteral("first visible picture (ms)")].push_back(shown.firstPicture);
        cycle[QStringLiteral("final picture (ms)")].push_back(shown.finalPicture);
        cycle[QStringLiteral("frames drawn per show")].push_back(shown.frames);
        cycle[QStringLiteral("CPU per show + hide (ms)")].push_back(probe.cpuMs() - cpuBefore);
    }
    for (const auto &[measure, values] : cycle)
        results.addRound(subject, measure, values);

    // Shown with its codes ticking: goal at most 2 % of a core.
    double pressed = 0;
    pressAltQ(watch, pressed);
    watch.awaitPicture(pressed, panel, quietMs, patienceMs);
    const auto [shownCpu, shownWakeUps] = steadyLoad(watch, probe, steadyMs);
    pressEscape(watch);
    watch.awaitUnmap(panel, patienceMs);
    watch.drain(quietMs);
    results.addRound(subject, QStringLiteral("CPU over 10 s shown (%)"), {shownCpu});
    results.addRound(subject, QStringLiteral("wake-ups per second shown"), {shownWakeUps});
    // Hidden: goal no CPU and no wake-ups.
    const auto [hiddenCpu, hiddenWakeUps] = steadyLoad(watch, probe, steadyMs);
    results.addRound(subject, QStringLiteral("idle CPU while hidden (%)"), {hiddenCpu});
    results.addRound(subject, QStringLiteral("wake-ups per second while hidden"), {hiddenWakeUps});
}

void measureAnchor(WindowWatch &watch, const Session &session, const QString &subject, const QString &program, const QStringList &arguments,
                   Results &results)
{
    std::map<QString, std::vector<double>> runs;
    for (int i = 0; i < anchorRuns; ++i) {
        QProcess process;
        watch.watchNewWindows(true);
        const double started = WindowWatch::now();
        session.start(process, program, arguments);
        const WindowWatch::Timeline shown = watch.awaitPicture(started, 0, quietMs, patienceMs);
        watch.watchNewWindows(false);
        runs[QStringLiteral("window mapped after the second Alt press (ms)")].push_back(shown.mapped);
        runs[QStringLiteral("first visible picture (ms)")].push_back(shown.firstPicture);
        runs[QStringLiteral("final picture (ms)")].push_back(shown.finalPicture);
        runs[QStringLiteral("RSS after the cycles (MB)")].push_back(ProcessProbe(process.processId()).rssMb());
        stop(process);
        watch.drain(quietMs);
    }
    for (const auto &[measure, values] : runs)
        results.addRound(subject, measure, values);
}

// CopyQ as the anchor of a resident desktop utility: started fresh, timed until its server
// answers a client, then its memory and its idle CPU and wake-ups, as the application's.
void measureCopyQ(WindowWatch &watch, const Session &session, const QString &copyq, Results &results)
{
    const QString subject = QStringLiteral("CopyQ");
    QProcess server;
    const double started = WindowWatch::now();
    session.start(server, copyq, {});
    std::optional<double> answered;
    for (const double deadline = started + patienceMs; !answered && WindowWatch::now() < deadline;) {
        QProcess client;
        session.start(client, copyq, {QStringLiteral("size")});
        if (client.waitForFinished(patienceMs) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0)
            answered = WindowWatch::now();
        else
            watch.drain(10);
    }
    if (answered) {
        results.addRound(subject, QStringLiteral("start → answers (ms)"), {*answered - started});
        watch.drain(3000);
        const ProcessProbe probe(server.processId());
        results.addRound(subject, QStringLiteral("RSS before the first show (MB)"), {probe.rssMb()});
        const auto [cpu, wakeUps] = steadyLoad(watch, probe, 3000);
        results.addRound(subject, QStringLiteral("idle CPU while hidden (%)"), {cpu});
        results.addRound(subject, QStringLiteral("wake-ups per second while hidden"), {wakeUps});
        QProcess quit;
        session.start(quit, copyq, {QStringLiteral("exit")});
        quit.waitForFinished(patienceMs);
        server.waitForFinished(patienceMs);
    }
    stop(server);
    watch.drain(quietMs);
}

// Where the resident memory the shows added lies: the mappings that grew most.
void printGrowth(const char *span, const std::map<QString, double> &before, const std::map<QString, double> &after)
{
    std::vector<std::pair<double, QString>> growth;
    for (const auto &[mapping, mb] : after) {
        const auto old = before.find(mapping);
        growth.emplace_back(mb - (old == before.end() ? 0 : old->second), mapping);
    }
    std::sort(growth.begin(), growth.end(), std::greater<>());
    std::printf("\nresident memory grown from before the first show to %s (MB):\n", span);
    for (size_t i = 0; i < std::min<size_t>(growth.size(), 15); ++i)
        std::printf("  %+.2f  %s\n", growth[i].first, qPrintable(growth[i].second));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int rounds = arguments.size() > 1 ? arguments.at(1).toInt() : 5;
    const int cycles = arguments.size() > 2 ? arguments.at(2).toInt() : 20;
    // Only the launcher's plain shows against those with the pointer over two keys.
    const bool hoveredMode = arguments.size() > 3 && arguments.at(3) == QLatin1String("hovered");

    WindowWatch watch;
    if (!watch.problem().isEmpty()) {
        std::fprintf(stderr, "tavrix-launcher-bench: %s\n", qPrintable(watch.problem()));
        return 1;
    }
    if (!watch.waitForWindowManager(patienceMs)) {
        std::fprintf(stderr, "tavrix-launcher-bench: no window manager announced itself\n");
        return 1;
    }
    const QString rofi = QStandardPaths::findExecutable(QStringLiteral("rofi"));
    const QString copyq = QStandardPaths::findExecutable(QStringLiteral("copyq"));
    if (copyq.isEmpty())
        std::fprintf(stderr, "tavrix-launcher-bench: CopyQ is not installed (scripts/bootstrap --bench-anchors installs it); its anchor is left out\n");
    if (rofi.isEmpty())
        std::fprintf(stderr, "tavrix-launcher-bench: rofi is not installed (scripts/bootstrap --bench-anchors installs it); its anchor is left out\n");

    // Panels open under the pointer; parked in a corner it hovers nothing on them.
    watch.parkPointer();
    Session session;
    const QString seeder = QStringLiteral(TAVRIX_SEED_VAULT);
    if (seeder.isEmpty()) {
        std::fprintf(stderr, "tavrix-launcher-bench: built without the tests' tools (configure with TAVRIX_BUILD_TESTS=ON): no tavrix-seed-vault\n");
        return 1;
    }
    if (!session.hasKeyring()) {
        std::fprintf(stderr, "tavrix-launcher-bench: gnome-keyring-daemon did not serve the Secret Service on the private bus\n");
        return 1;
    }
    QTemporaryDir install;
    QString problem = tavrix::test::installDevelopmentLayout(QStringLiteral(TAVRIX_EXECUTABLE), install.path());
    if (problem.isEmpty())
        problem = session.seedVault(seeder);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "tavrix-launcher-bench: %s\n", qPrintable(problem));
        return 1;
    }
    QProcess tavrix;
    const double spawned = WindowWatch::now();
    session.start(tavrix, install.path() + QStringLiteral("/bin/tavrix"), {});
    if (!waitForHotkeys(watch, session)) {
        std::fprintf(stderr, "tavrix-launcher-bench: the application never installed its hotkeys (log: %s)\n", qPrintable(session.log()));
        stop(tavrix);
        return 1;
    }
    const ProcessProbe probe(tavrix.processId());
    const ProcessProbe server(watch.serverPid());
    const double rssBeforeShow = probe.rssMb();
    const std::map<QString, double> mappingsBeforeShow = probe.residentByMapping();
    double answered = 0;
    const WindowWatch::Window launcher = findLauncher(watch, tavrix.processId(), answered);
    if (!launcher) {
        std::fprintf(stderr, "tavrix-launcher-bench: an Alt double tap showed no launcher\n");
        stop(tavrix);
        return 1;
    }
    // The launcher's own share, before the authenticator adds its panel, vault and libraries.
    const std::map<QString, double> mappingsAfterFirstShow = probe.residentByMapping();
    Results results;
    if (hoveredMode) {
        for (int round = 1; round <= rounds; ++round) {
            std::fprintf(stderr, "round %d of %d\n", round, rounds);
            measureHoveredLauncher(watch, probe, server, launcher, cycles, results);
        }
        stop(tavrix);
        std::printf("%d rounds of %d launcher shows of each kind, in turn\n", rounds, cycles);
        results.print();
        results.printHoveredSummary();
        return 0;
    }
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("RSS before the first show (MB)"), {rssBeforeShow});
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("RSS after the launcher's first show, no tool opened (MB)"), {probe.rssMb()});
    results.addRound(QStringLiteral("tavrix"), QStringLiteral("start → answers (ms)"), {answered - spawned});
    for (int i = 0; i < launcherOnlyShows; ++i)
        showAndHideLauncher(watch, launcher);
    results.addRound(QStringLiteral("tavrix"), launcherShowsRss(), {probe.rssMb()});
    const std::map<QString, double> mappingsAfterLauncherShows = probe.residentByMapping();
    const double rssBeforeAuthenticator = probe.rssMb();
    const WindowWatch::Timeline firstAuthenticator = findAuthenticator(watch);
    if (!firstAuthenticator.window) {
        std::fprintf(stderr, "tavrix-launcher-bench: Left Alt+Q showed no authenticator (log: %s)\n", qPrintable(session.log()));
        stop(tavrix);
        return 1;
    }
    const QString authenticator = QStringLiteral("authenticator");
    results.addRound(authenticator, QStringLiteral("first visible picture of the process's first show (ms)"), {firstAuthenticator.firstPicture});
    results.addRound(authenticator, QStringLiteral("final picture of the process's first show (ms)"), {firstAuthenticator.finalPicture});
    results.addRound(authenticator, QStringLiteral("RSS added by the first show (MB)"), {probe.rssMb() - rssBeforeAuthenticator});
    for (int round = 1; round <= rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round, rounds);
        measureLauncher(watch, probe, server, launcher, cycles, results);
        measureAuthenticator(watch, probe, firstAuthenticator.window, cycles, results);
        if (!rofi.isEmpty())
            measureAnchor(watch, session, QStringLiteral("rofi"), rofi, {QStringLiteral("-show"), QStringLiteral("drun")}, results);
        measureAnchor(watch, session, QStringLiteral("bare Qt window"), QStringLiteral(TAVRIX_BARE_WINDOW), {}, results);
        if (!copyq.isEmpty())
            measureCopyQ(watch, session, copyq, results);
    }
    const std::map<QString, double> mappingsAfter = probe.residentByMapping();
    stop(tavrix);
    std::printf("%d rounds of %d launcher and authenticator cycles; anchors started %d times a round; times from the second Alt press, "
                "the authenticator's from the Q press (anchors: from their start)\n",
                rounds, cycles, anchorRuns);
    results.print();
    results.printSummary();
    printGrowth("after the launcher's first show, no tool opened", mappingsBeforeShow, mappingsAfterFirstShow);
    printGrowth(qPrintable(QStringLiteral("after %1 launcher shows, no tool opened").arg(launcherOnlyShows)), mappingsBeforeShow, mappingsAfterLauncherShows);
    printGrowth("after the last round (the authenticator's shows among them)", mappingsBeforeShow, mappingsAfter);
    return 0;
}
