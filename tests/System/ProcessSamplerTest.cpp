#include "DAVev/System/ProcessSampler.h"
#include "tests/Support/SystemTree.h"
#include "tests/Support/TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using test::SystemTree;
using Process = SystemTree::Process;

const QByteArray userSlice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";

std::uint64_t ticks(double seconds)
{
    return std::uint64_t(seconds * platform::ProcessTable::clockTicksPerSecond());
}

class ProcessSamplerTest : public ::testing::Test {
protected:
    ProcessSamplerTest() { tree.setUptime(500); }

    ProcessSampler makeSampler()
    {
        return ProcessSampler(
            tree.root(), [this] { return windows; },
            [this](const QString &id) { return names.value(id); });
    }

    // Two samples a second apart; the processes' counters move by `busy` seconds each.
    AppRanking measure(ProcessSampler &sampler, const std::vector<Process> &processes, const std::map<qint64, double> &busy = {})
    {
        for (const Process &process : processes)
            tree.addProcess(process);
        sampler.sample(10);
        tree.setUptime(501);
        for (Process process : processes) {
            process.utime += ticks(busy.contains(process.pid) ? busy.at(process.pid) : 0);
            tree.addProcess(process);
        }
        return sampler.sample(10);
    }

    SystemTree tree;
    std::vector<platform::RunningApplication> windows;
    QHash<QString, QString> names;
};

TEST_F(ProcessSamplerTest, ProcessesOfOneApplicationUnitFormOneRow)
{
    ProcessSampler sampler = makeSampler();
    const AppRanking ranking = measure(sampler,
                                       {
                                           {.pid = 300, .comm = "firefox", .rssPages = 100, .cgroup = userSlice + "app-gnome-firefox-4211.scope"},
                                           {.pid = 310, .comm = "Web Content", .rssPages = 50, .cgroup = userSlice + "app-gnome-firefox-4211.scope"},
                                           {.pid = 400, .comm = "bash", .rssPages = 10},
                                       },
                                       {{300, 0.25}, {310, 0.5}});
    ASSERT_EQ(ranking.cpu.size(), 2u);
    const AppUsage &firefox = ranking.cpu[0];
    EXPECT_EQ(firefox.id, QStringLiteral("firefox"));
    EXPECT_EQ(firefox.name, QStringLiteral("firefox"));
    EXPECT_EQ(firefox.bundleID, QStringLiteral("firefox"));
    EXPECT_EQ(firefox.pid, 300);
    EXPECT_NEAR(firefox.cpu, 75, 1);
    EXPECT_EQ(firefox.mem, 150 * platform::ProcessTable::pageSize());
    EXPECT_EQ(ranking.cpu[1].id, QStringLiteral("proc:bash"));
    EXPECT_EQ(ranking.mem[0].id, QStringLiteral("firefox"));
}

TEST_F(ProcessSamplerTest, ApplicationIdsOfUnitNames)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"app-gnome-firefox-4211.scope", QStringLiteral("firefox")},
        {"app-org.gnome.Nautilus@f0a1.service", QStringLiteral("org.gnome.Nautilus")},
        {"app-gnome-org.gnome.Terminal@1.service", QStringLiteral("org.gnome.Terminal")},
        {"app-gnome-google\\x2dchrome-77.scope", QStringLiteral("google-chrome")},
        {"app-flatpak-org.mozilla.Thunderbird-2345.scope", QStringLiteral("org.mozilla.Thunderbird")},
        {"app-org.kde.konsole-99.scope", QStringLiteral("org.kde.konsole")},
        {"session-2.scope", std::nullopt},
        {"app.slice", std::nullopt},
        {"app-a-b-c-d.scope", std::nullopt},
        {"dbus.service", std::nullopt},
    };
    for (const auto &[unit, id] : cases)
        EXPECT_EQ(platform::ProcessTable::applicationIdOfCgroup(userSlice + unit + "\n"), id) << unit;
}

TEST_F(ProcessSamplerTest, NamesComeFromTheDesktopEntryThenTheExecutable)
{
    names.insert(QStringLiteral("org.gnome.Nautilus"), QStringLiteral("Files"));
    ProcessSampler sampler = makeSampler();
    const AppRanking ranking = measure(sampler, {
                                                    {.pid = 20, .comm = "nautilus", .cgroup = userSlice + "app-org.gnome.Nautilus@f0a1.service"},
                                                    {.pid = 30, .comm = "chrome", .cgroup = userSlice + "app-gnome-google\\x2dchrome-77.scope",
                                                     .exe = "/opt/google/chrome/chrome (deleted)"},
                                                    {.pid = 40, .comm = ""},
                                                    {.pid = 50, .comm = "worker", .exe = "/usr/lib/foo/worker-bin"},
                                                });
    QStringList rows;
    for (const AppUsage &row : ranking.cpu)
        rows << row.id + QLatin1Char('=') + row.name;
    EXPECT_EQ(rows, (QStringList{"org.gnome.Nautilus=Files", "google-chrome=chrome", "proc:PID 40=PID 40", "proc:worker-bin=worker-bin"}));
}

TEST_F(ProcessSamplerTest, DesktopEntryNameInTheApplicationsFolder)
{
    const QString folder = test::TestHome::path() + QStringLiteral("/.local/share/applications");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/org.example.Editor.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    file.close();
    EXPECT_EQ(ProcessSampler::desktopEntryName(QStringLiteral("org.example.Editor")), QStringLiteral("Editor"));
    EXPECT_EQ(ProcessSampler::desktopEntryName(QStringLiteral("org.example.Missing")), QString());
}

TEST_F(ProcessSamplerTest, AWindowlessChildCountsForItsWindowedAncestor)
{
    windows = {{.pid = 100, .desktopId = QStringLiteral("org.example.Term")}};
    names.insert(QStringLiteral("org.example.Term"), QStringLiteral("Terminal"));
    ProcessSampler sampler = makeSampler();
    const AppRanking ranking = measure(sampler,
                                       {
                                           {.pid = 100, .comm = "term", .rssPages = 10},
                                           {.pid = 101, .comm = "bash", .ppid = 100, .rssPages = 5},
                                           {.pid = 102, .comm = "make", .ppid = 101, .rssPages = 20},
                                           {.pid = 200, .comm = "worker", .rssPages = 1},
                                           {.pid = 201, .comm = "worker", .rssPages = 2},
                                       },
                                       {{102, 0.5}, {200, 0.1}, {201, 0.1}});
    ASSERT_EQ(ranking.cpu.size(), 2u);
    EXPECT_EQ(ranking.cpu[0].id, QStringLiteral("org.example.Term"));
    EXPECT_EQ(ranking.cpu[0].name, QStringLiteral("Terminal"));
    EXPECT_EQ(ranking.cpu[0].pid, 100);
    EXPECT_NEAR(ranking.cpu[0].cpu, 50, 1);
    EXPECT_EQ(ranking.cpu[0].mem, 35 * platform::ProcessTable::pageSize());
    EXPECT_EQ(ranking.cpu[1].id, QStringLiteral("proc:worker"));
    EXPECT_NEAR(ranking.cpu[1].cpu, 20, 1);
    EXPECT_EQ(ranking.cpu[1].pid, 200);

    // The terminal's window closes: its processes are plain processes again.
    windows.clear();
    tree.setUptime(502);
    const AppRanking after = sampler.sample(10);
    QStringList ids;
    for (const AppUsage &row : after.mem)
        ids << row.id;
    EXPECT_EQ(ids, (QStringList{"proc:make", "proc:term", "proc:bash", "proc:worker"}));
}

TEST_F(ProcessSamplerTest, ProcessorTimeAcrossCalls)
{
    ProcessSampler sampler = makeSampler();
    tree.addProcess({.pid = 10, .comm = "a) (b", .utime = ticks(10), .startTime = 5});
    tree.addProcess({.pid = 11, .comm = "busy", .utime = ticks(10), .startTime = 5});
    tree.addProcess({.pid = 12, .comm = "reused", .utime = ticks(1), .startTime = 5});
    tree.addProcess({.pid = 13, .comm = "fell", .utime = ticks(10), .startTime = 5});
    AppRanking first = sampler.sample(10);
    for (const AppUsage &row : first.cpu)
        EXPECT_EQ(row.cpu, 0) << "no baseline yet: " << row.name.toStdString();

    tree.setUptime(501);
    tree.addProcess({.pid = 10, .comm = "a) (b", .utime = ticks(10.5), .startTime = 5});
    tree.addProcess({.pid = 11, .comm = "busy", .utime = ticks(12), .stime = ticks(2), .startTime = 5}); // four processors for 1 s
    tree.addProcess({.pid = 12, .comm = "reused", .utime = ticks(5), .startTime = 900});              // another process, same id
    tree.addProcess({.pid = 13, .comm = "fell", .utime = ticks(5), .startTime = 5});
    tree.addProcess({.pid = 14, .comm = "new", .utime = ticks(3), .startTime = 950});
    std::map<QString, double> cpu;
    for (const AppUsage &row : sampler.sample(10).cpu)
        cpu[row.name] = row.cpu;
    EXPECT_NEAR(cpu["a) (b"], 50, 1);
    EXPECT_NEAR(cpu["busy"], 400, 1);
    EXPECT_EQ(cpu["reused"], 0);
    EXPECT_EQ(cpu["fell"], 0);
    EXPECT_EQ(cpu["new"], 0);
}

TEST_F(ProcessSamplerTest, LimitCutsBothRankings)
{
    ProcessSampler sampler = makeSampler();
    EXPECT_TRUE(sampler.sample(10).cpu.empty()) << "no processes";
    for (qint64 pid = 1; pid <= 3; ++pid)
        tree.addProcess({.pid = pid, .comm = "p" + QByteArray::number(pid), .rssPages = std::uint64_t(pid)});
    AppRanking ranking = sampler.sample(10);
    EXPECT_EQ(ranking.cpu.size(), 3u);
    EXPECT_EQ(ranking.mem.size(), 3u);
    EXPECT_EQ(ranking.mem[0].name, QStringLiteral("p3"));
    ranking = sampler.sample(2);
    EXPECT_EQ(ranking.cpu.size(), 2u);
    EXPECT_EQ(ranking.mem.size(), 2u);
    EXPECT_TRUE(sampler.sample(0).mem.empty());
}

TEST_F(ProcessSamplerTest, StatLinesThatDoNotParse)
{
    const std::pair<const char *, bool> cases[] = {
        {"1 (init) S 0 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 7 100 8 0", true},
        {"1 (a) (b)) S 0 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 7 100 8 0", true},
        {"1 init S 0 1 1", false},
        {"1 (init) S 0 1 1 0 -1 0 0 0 0 0 x 6 0 0 20 0 1 0 7 100 8 0", false},
        {"", false},
    };
    for (const auto &[line, parses] : cases)
        EXPECT_EQ(platform::ProcessTable::parseStat(1, line).has_value(), parses) << line;
    EXPECT_EQ(platform::ProcessTable::parseStat(1, cases[1].first)->comm, QStringLiteral("a) (b)"));
}

TEST_F(ProcessSamplerTest, LiveProcessesSmoke)
{
    ProcessSampler sampler(QStringLiteral("/"), {}, {});
    sampler.sample(10);
    EXPECT_FALSE(sampler.sample(10).mem.empty());
}

} // namespace
} // namespace tavrix
