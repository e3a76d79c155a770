#include "DAVev/System/SystemMonitor.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/SystemTree.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using test::SystemTree;

// Each tick of the fixture adds ten busy ticks and (100 - 10 × n) idle ones, so the n-th
// sample after the start reads a load that names it.
class SystemMonitorTest : public ::testing::Test {
protected:
    SystemMonitorTest()
    {
        tree.write("proc/meminfo", "MemTotal: 1000 kB\nAnonPages: 250 kB\n");
        tree.setUptime(100);
        writeCpu();
        tree.addProcess({.pid = 7, .comm = "seven", .rssPages = 3});
        auto processes = std::make_unique<ProcessSampler>(tree.root(), nullptr, nullptr);
        procSampler = processes.get();
        monitor = std::make_unique<SystemMonitor>(std::make_unique<SystemSampler>(tree.root()), std::move(processes), scheduler);
        QObject::connect(monitor.get(), &SystemMonitor::changed, [this] { ++changes; });
    }

    // The load of the next sample will be `percent`.
    void nextLoad(double percent)
    {
        busy += std::uint64_t(percent);
        idle += std::uint64_t(100 - percent);
        writeCpu();
    }
    void writeCpu() { tree.write("proc/stat", QStringLiteral("cpu %1 0 0 %2 0 0 0 0\n").arg(busy).arg(idle).toLatin1()); }

    // Advances to the next tick with the load `percent` prepared for it.
    void tickWith(double percent, double seconds)
    {
        nextLoad(percent);
        scheduler.advance(seconds);
    }

    SystemTree tree;
    test::ManualScheduler scheduler;
    std::unique_ptr<SystemMonitor> monitor;
    ProcessSampler *procSampler = nullptr;
    std::uint64_t busy = 0, idle = 0;
    int changes = 0;
};

TEST_F(SystemMonitorTest, TicksAtHalfASecondThenEverySecond)
{
    monitor->start();
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_TRUE(monitor->cpuHistory().empty()) << "the priming sample is not published";
    tickWith(10, 0.25);
    EXPECT_TRUE(monitor->cpuHistory().empty());
    scheduler.advance(0.25);
    EXPECT_EQ(monitor->cpuHistory(), (std::vector<double>{10})) << "measured since the priming sample";
    tickWith(20, 0.5);
    tickWith(30, 1.0);
    tickWith(40, 0.75);
    EXPECT_EQ(monitor->cpuHistory(), (std::vector<double>{10, 20, 30}));
    scheduler.advance(0.25);
    EXPECT_EQ(monitor->cpuHistory(), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(monitor->memHistory().back(), 25);
    ASSERT_EQ(monitor->topByMem().size(), 1u);
    EXPECT_EQ(monitor->topByMem()[0].name, QStringLiteral("seven"));
}

TEST_F(SystemMonitorTest, StartingTwiceKeepsOneTimerAndTheHistories)
{
    monitor->start();
    tickWith(10, 0.5);
    const int before = changes;
    monitor->start();
    EXPECT_EQ(changes, before) << "no second clearing";
    EXPECT_EQ(monitor->cpuHistory().size(), 1u);
    tickWith(20, 0.5);
    EXPECT_EQ(monitor->cpuHistory(), (std::vector<double>{10, 20})) << "no second priming, no second timer";
    scheduler.advance(5);
    EXPECT_EQ(monitor->cpuHistory().size(), 7u);
}

TEST_F(SystemMonitorTest, HistoriesKeepTheLastSixtyTicks)
{
    monitor->start();
    tickWith(1, 0.5);
    for (int n = 2; n <= 61; ++n)
        tickWith(n, 1.0);
    std::vector<double> expected;
    for (int n = 2; n <= 61; ++n)
        expected.push_back(n);
    EXPECT_EQ(monitor->cpuHistory(), expected);
    EXPECT_EQ(monitor->netDownHistory().size(), 60u);
    EXPECT_EQ(monitor->netUpHistory().size(), 60u);
    EXPECT_EQ(monitor->memHistory().size(), 60u);
}

TEST_F(SystemMonitorTest, AStopLeavesThePendingEarlyTickNothingToDo)
{
    monitor->start();
    tickWith(10, 0.25);
    EXPECT_EQ(procSampler->openDescriptors(), 1u) << "the running monitor keeps the process's stat open";
    monitor->stop();
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(procSampler->openDescriptors(), 0u) << "a stopped monitor holds no descriptors";
    scheduler.advance(0.25);
    EXPECT_TRUE(monitor->cpuHistory().empty());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing of the monitor is left while it is stopped";
    scheduler.advance(10);
    EXPECT_TRUE(monitor->cpuHistory().empty());
}

TEST_F(SystemMonitorTest, ANewStartEmptiesHistoriesAndListsButKeepsTheStats)
{
    monitor->start();
    tickWith(10, 0.5);
    tickWith(20, 1.0);
    monitor->stop();
    const SystemStats last = monitor->stats();
    EXPECT_EQ(last.cpuPercent, 20);
    monitor->start();
    EXPECT_TRUE(monitor->cpuHistory().empty());
    EXPECT_TRUE(monitor->memHistory().empty());
    EXPECT_TRUE(monitor->netDownHistory().empty());
    EXPECT_TRUE(monitor->netUpHistory().empty());
    EXPECT_TRUE(monitor->topByCPU().empty());
    EXPECT_TRUE(monitor->topByMem().empty());
    EXPECT_EQ(monitor->stats(), last);
    tickWith(30, 0.5);
    EXPECT_EQ(monitor->cpuHistory(), (std::vector<double>{30}));
}

TEST_F(SystemMonitorTest, NoMemoryTotalGivesZeroInTheSeries)
{
    tree.write("proc/meminfo", "MemTotal: 0 kB\n");
    monitor->start();
    scheduler.advance(0.5);
    // With no total in the file the physical memory stands in; the series still gets a number.
    ASSERT_EQ(monitor->memHistory().size(), 1u);
    EXPECT_EQ(monitor->memHistory()[0], 0);
}

} // namespace
} // namespace tavrix
