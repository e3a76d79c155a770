#include "DAVev/Core/SystemStatsFormat.h"
#include "DAVev/System/SystemSampler.h"
#include "Platform/System/KernelStats.h"
#include "tests/Support/SystemTree.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using test::SystemTree;

constexpr std::uint64_t kB = 1024;

void writeMachine(SystemTree &tree)
{
    tree.write("proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 50 0 50 400 0 0 0 0 0 0\ncpu1 50 0 50 400 0 0 0 0 0 0\n");
    tree.write("sys/devices/system/cpu/online", "0-1\n");
    tree.write("proc/meminfo", "MemTotal: 8000000 kB\nMemFree: 1000000 kB\n");
    tree.write("proc/loadavg", "0.50 0.40 0.30 1/100 1234\n");
    tree.setUptime(1000);
    tree.addInterface("eth0", false, true);
    tree.setNetDev({"eth0 1000 500"});
}

TEST(SystemSamplerTest, FirstSampleIsZeroAndARateNeedsAHundredthOfASecond)
{
    SystemTree tree;
    writeMachine(tree);
    SystemSampler sampler(tree.root());
    const SystemStats first = sampler.sample();
    EXPECT_EQ(first.cpuPercent, 0);
    EXPECT_EQ(first.cpuUser, 0);
    EXPECT_EQ(first.cores, (std::vector<double>{0, 0}));
    EXPECT_EQ(first.netDown, 0);
    EXPECT_EQ(first.cpuCores, 2);
    EXPECT_DOUBLE_EQ(first.load1, 0.5);
    EXPECT_DOUBLE_EQ(first.load15, 0.3);
    EXPECT_DOUBLE_EQ(first.uptime, 1000);

    tree.setUptime(1000.005);
    tree.setNetDev({"eth0 2000 600"});
    EXPECT_EQ(sampler.sample().netDown, 0) << "less than 0.01 s after the last sample";

    tree.setUptime(1002.005);
    tree.setNetDev({"eth0 6000 1600"});
    const SystemStats third = sampler.sample();
    EXPECT_DOUBLE_EQ(third.netDown, 2000) << "measured from the second sample";
    EXPECT_DOUBLE_EQ(third.netUp, 500);
}

TEST(SystemSamplerTest, ProcessorLoadCountsEachFieldAndNeverWrapsACounterThatFell)
{
    struct Step {
        const char *line;
        double percent, user, system;
    };
    const Step steps[] = {
        {"cpu 1000 100 500 8000 200 0 100 0 0 0", 0, 0, 0},
        {"cpu 1300 200 600 8350 250 0 150 50 0 0", 60, 40, 20},
        // iowait fell 250 → 100: that field adds nothing; the others still count.
        {"cpu 1400 200 600 8450 100 0 150 50 0 0", 50, 50, 0},
        {"cpu 1400 200 600 8450 100 0 150 50 0 0", 0, 0, 0}, // no time passed
        {"cpu 100 0 0 0 0 0 0 0 0 0", 0, 0, 0},             // every counter restarted
        {"cpu 200 0 0 0 0 0 0 0 0 0", 100, 100, 0},
    };
    SystemTree tree;
    writeMachine(tree);
    SystemSampler sampler(tree.root());
    for (const Step &step : steps) {
        tree.write("proc/stat", QByteArray(step.line) + '\n');
        const SystemStats stats = sampler.sample();
        EXPECT_DOUBLE_EQ(stats.cpuPercent, step.percent) << step.line;
        EXPECT_DOUBLE_EQ(stats.cpuUser, step.user) << step.line;
        EXPECT_DOUBLE_EQ(stats.cpuSystem, step.system) << step.line;
    }
}

TEST(SystemSamplerTest, CoresAreMatchedByNumberAndAnotherSetGivesZeros)
{
    struct Step {
        const char *text;
        std::vector<double> cores;
    };
    const Step steps[] = {
        {"cpu0 0 0 0 0 0 0 0 0\ncpu1 0 0 0 0 0 0 0 0\n", {0, 0}},
        {"cpu0 50 0 0 50 0 0 0 0\ncpu1 0 0 0 100 0 0 0 0\n", {50, 0}},
        {"cpu0 50 0 0 50 50 0 0 0\ncpu1 100 0 0 50 0 0 0 0\n", {0, 100}},
        {"cpu0 60 0 0 50 50 0 0 0\ncpu2 0 0 0 100 0 0 0 0\n", {0, 0}}, // cpu1 went away, cpu2 came
        {"cpu0 60 0 0 60 10 0 0 0\ncpu2 10 0 0 100 0 0 0 0\n", {0, 100}}, // cpu0's iowait fell
    };
    SystemTree tree;
    writeMachine(tree);
    SystemSampler sampler(tree.root());
    for (const Step &step : steps) {
        tree.write("proc/stat", QByteArray("cpu 0 0 0 0 0 0 0 0\n") + step.text);
        EXPECT_EQ(sampler.sample().cores, step.cores) << step.text;
    }
}

TEST(SystemSamplerTest, OnlineProcessorLists)
{
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"0", 1}, {"0-3", 4}, {"0-3,6", 5}, {"0-1,4-5,7\n", 5}, {"", std::nullopt}, {"3-1", std::nullopt}, {"a-b", std::nullopt},
    };
    for (const auto &[list, count] : cases)
        EXPECT_EQ(platform::KernelStats::countCpuList(list), count) << list;
}

TEST(SystemSamplerTest, MemoryFieldsComeFromMeminfoAndZram)
{
    SystemTree tree;
    writeMachine(tree);
    tree.write("proc/meminfo", "MemTotal:       16000000 kB\n"
                               "MemFree:         2000000 kB\n"
                               "Buffers:          100000 kB\n"
                               "Cached:          3000000 kB\n"
                               "SwapCached:            0 kB\n"
                               "Unevictable:       10000 kB\n"
                               "SwapTotal:       4000000 kB\n"
                               "SwapFree:        3000000 kB\n"
                               "Zswap:             20000 kB\n"
                               "AnonPages:       5000000 kB\n"
                               "Shmem:            400000 kB\n"
                               "KernelStack:       30000 kB\n"
                               "PageTables:        40000 kB\n"
                               "SReclaimable:     200000 kB\n"
                               "SUnreclaim:       300000 kB\n"
                               "HugePages_Total:       0\n");
    tree.write("sys/block/zram0/mm_stat", "409600000 102400000 104857600 0 104857600 0 0 0 0\n");
    tree.write("sys/block/sda/mm_stat", "1 2 999999 4\n"); // not a zram device
    const SystemStats stats = SystemSampler(tree.root()).sample();
    EXPECT_EQ(stats.memTotal, 16000000 * kB);
    EXPECT_EQ(stats.memApp, (5000000 + 400000) * kB);
    EXPECT_EQ(stats.memWired, (10000 + 300000 + 30000 + 40000) * kB);
    EXPECT_EQ(stats.memCompressed, 20000 * kB + 104857600);
    EXPECT_EQ(stats.memCached, (100000 + 3000000 + 200000 - 400000) * kB);
    EXPECT_EQ(stats.memFree, 2000000 * kB);
    EXPECT_EQ(stats.memUsed, stats.memApp + stats.memWired + stats.memCompressed);
    EXPECT_EQ(stats.swapTotal, 4000000 * kB);
    EXPECT_EQ(stats.swapUsed, 1000000 * kB);
    EXPECT_EQ(stats.memPressure, MemPressure::normal);
}

TEST(SystemSamplerTest, PressureClassFollowsKernelAndCompressedShare)
{
    // Wired plus compressed against the total of 1,000,000 kB.
    const std::pair<int, MemPressure> cases[] = {
        {550000, MemPressure::normal}, {550001, MemPressure::warning},  {750000, MemPressure::warning},
        {750001, MemPressure::critical}, {0, MemPressure::normal},
    };
    for (const auto &[wired, pressure] : cases) {
        SystemTree tree;
        writeMachine(tree);
        tree.write("proc/meminfo", "MemTotal: 1000000 kB\nUnevictable: " + QByteArray::number(wired) + " kB\n");
        EXPECT_EQ(SystemSampler(tree.root()).sample().memPressure, pressure) << wired;
    }
}

TEST(SystemSamplerTest, UnreadableMeminfoKeepsThePhysicalTotal)
{
    SystemTree tree;
    writeMachine(tree);
    tree.remove("proc/meminfo");
    const SystemStats stats = SystemSampler(tree.root()).sample();
    EXPECT_GT(stats.memTotal, 0u);
    EXPECT_EQ(stats.memUsed, 0u);
    EXPECT_EQ(stats.memFraction(), 0);
}

TEST(SystemSamplerTest, NetworkCountsDeviceInterfacesAndNamesTheBusiest)
{
    SystemTree tree;
    writeMachine(tree);
    tree.addInterface("lo", true, false);
    tree.addInterface("wlan0", false, true);
    tree.addInterface("enp3s0", false, true);
    tree.addInterface("veth12", false, false);
    tree.addInterface("br0", false, false);
    tree.addInterface("wg0", false, false);
    tree.setNetDev({"lo 900000 900000", "wlan0 3000 1000", "enp3s0 1000 3000", "veth12 50000 50000", "br0 70000 0", "wg0 1 1"});
    SystemSampler sampler(tree.root());
    SystemStats stats = sampler.sample();
    EXPECT_EQ(stats.netInterface, QStringLiteral("wlan0")) << "the first listed of two equal ones";
    EXPECT_EQ(stats.netDownTotal, 3000u);
    EXPECT_EQ(stats.netUpTotal, 1000u);

    tree.setUptime(1001);
    tree.setNetDev({"lo 999999 999999", "wlan0 3000 1000", "enp3s0 5368709120 4000", "veth12 90000 90000", "br0 90000 0", "wg0 1 1"});
    stats = sampler.sample();
    EXPECT_EQ(stats.netInterface, QStringLiteral("enp3s0"));
    EXPECT_DOUBLE_EQ(stats.netDown, 5368709120.0 - 1000) << "only device-backed interfaces count";
    EXPECT_DOUBLE_EQ(stats.netUp, 1000);
    EXPECT_EQ(SystemStatsFormat::bytesTotal(stats.netDownTotal), QStringLiteral("5.00 GB")) << "64-bit counters";

    tree.setUptime(1002);
    tree.setNetDev({"wlan0 3000 1000", "enp3s0 100 5000"}); // the received sum went down
    stats = sampler.sample();
    EXPECT_EQ(stats.netDown, 0);
    EXPECT_DOUBLE_EQ(stats.netUp, 1000);

    tree.setNetDev({"wlan0 0 0"});
    tree.setUptime(1003);
    stats = sampler.sample();
    EXPECT_FALSE(stats.netInterface) << "an interface that moved nothing is never the busiest";
    EXPECT_EQ(stats.netDownTotal, 0u);
}

TEST(SystemSamplerTest, NegativeOrUnreadableLoadIsZero)
{
    SystemTree tree;
    writeMachine(tree);
    tree.write("proc/loadavg", "-1.00 nan 2.5 1/1 1\n");
    const SystemStats stats = SystemSampler(tree.root()).sample();
    EXPECT_EQ(stats.load1, 0);
    EXPECT_EQ(stats.load5, 0);
    EXPECT_EQ(stats.load15, 2.5);
}

struct BatteryCase {
    const char *name;
    QList<QList<std::pair<QString, QByteArray>>> supplies; // BAT0, then AC, then a mouse
    std::optional<BatteryInfo> expected;
};

BatteryInfo battery(int percent, bool charging, bool external)
{
    BatteryInfo info;
    info.percent = percent;
    info.isCharging = charging;
    info.external = external;
    return info;
}

TEST(SystemSamplerTest, BatteryFromPowerSupplies)
{
    const QList<std::pair<QString, QByteArray>> mouse = {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "12"}};
    const QList<std::pair<QString, QByteArray>> acOnline = {{"type", "Mains"}, {"online", "1"}};
    const QList<std::pair<QString, QByteArray>> acOffline = {{"type", "Mains"}, {"online", "0"}};

    BatteryInfo capacity = battery(80, false, false);
    capacity.minutesRemaining = 90;
    capacity.watts = -7.5;
    capacity.voltage = 12.5;
    capacity.temperature = 31.5;
    capacity.cycles = 321;

    BatteryInfo energy = battery(67, false, false);
    energy.watts = 0;
    energy.maxCap = 3000;
    energy.designCap = 4000;
    energy.health = 75;

    BatteryInfo charging = battery(50, true, true);
    charging.minutesRemaining = 45;
    charging.watts = 20;

    BatteryInfo aboveDesign = battery(100, false, true);
    aboveDesign.maxCap = 5200;
    aboveDesign.designCap = 5000;
    aboveDesign.health = 100;

    BatteryInfo designZero = battery(90, false, false);
    designZero.maxCap = 5000;
    designZero.designCap = 0;

    const BatteryCase cases[] = {
        {"no supply", {}, std::nullopt},
        {"a mouse only", {{}, {}, mouse}, std::nullopt},
        {"capacity file",
         {{{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "80"}, {"time_to_empty_now", "5400"}, {"power_now", "7500000"},
           {"voltage_now", "12500000"}, {"temp", "315"}, {"cycle_count", "321"}},
          acOffline,
          mouse},
         capacity},
        {"energy derived, discharging at power 0",
         {{{"type", "Battery"}, {"status", "Discharging"}, {"energy_now", "20000000"}, {"energy_full", "30000000"},
           {"energy_full_design", "40000000"}, {"voltage_min_design", "10000000"}, {"power_now", "0"}},
          acOffline},
         energy},
        {"charging with time to full",
         {{{"type", "Battery"}, {"status", "Charging"}, {"capacity", "50"}, {"time_to_full_now", "2700"}, {"power_now", "20000000"}},
          acOnline},
         charging},
        {"full above design on AC, not charging",
         {{{"type", "Battery"}, {"status", "Not charging"}, {"charge_now", "5200000"}, {"charge_full", "5200000"},
           {"charge_full_design", "5000000"}, {"time_to_empty_now", "600"}},
          acOnline},
         aboveDesign},
        {"design 0",
         {{{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "90"}, {"charge_full", "5000000"}, {"charge_full_design", "0"}},
          acOffline},
         designZero},
    };
    for (const BatteryCase &c : cases) {
        SystemTree tree;
        writeMachine(tree);
        const char *names[] = {"BAT0", "AC", "hidpp_battery_0"};
        for (qsizetype i = 0; i < c.supplies.size(); ++i)
            if (!c.supplies[i].isEmpty())
                tree.addSupply(names[i], c.supplies[i]);
        EXPECT_EQ(SystemSampler(tree.root()).sample().battery, c.expected) << c.name;
    }
}

TEST(SystemSamplerTest, TemperatureIsTheHottestPlausibleReading)
{
    const std::pair<std::vector<double>, std::optional<double>> cases[] = {
        {{45.5, 130.0, -1.0}, 45.5}, {{125.0, 0.0}, 125.0}, {{}, std::nullopt}, {{NAN, INFINITY, 125.5}, std::nullopt},
    };
    for (const auto &[readings, hottest] : cases)
        EXPECT_EQ(CPUTemperatureSampler::hottestPlausible(readings), hottest);
}

TEST(SystemSamplerTest, TemperatureSensorsOfTheProcessor)
{
    struct Chip {
        QByteArray name;
        QList<std::pair<QByteArray, QByteArray>> inputs; // label (may be empty), millidegrees
    };
    struct Case {
        const char *title;
        QList<Chip> chips;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"coretemp, hottest core", {{"coretemp", {{"Package id 0", "52000"}, {"Core 0", "61500"}, {"Core 1", "130000"}}}}, 61.5},
        {"k10temp prefers Tdie over Tctl", {{"k10temp", {{"Tctl", "80000"}, {"Tdie", "70000"}}}}, 70.0},
        {"k10temp with Tctl only", {{"k10temp", {{"Tctl", "66000"}, {"Tccd1", "55000"}}}}, 66.0},
        {"zenpower", {{"zenpower", {{"", "48250"}}}}, 48.25},
        {"a disk and a GPU are not the processor", {{"nvme", {{"Composite", "40000"}}}, {"amdgpu", {{"edge", "50000"}}}}, std::nullopt},
        {"no chip", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SystemTree tree;
        writeMachine(tree);
        for (qsizetype chip = 0; chip < c.chips.size(); ++chip) {
            const QString base = QStringLiteral("sys/class/hwmon/hwmon%1/").arg(chip);
            tree.write(base + "name", c.chips[chip].name + '\n');
            for (qsizetype i = 0; i < c.chips[chip].inputs.size(); ++i) {
                const auto &[label, value] = c.chips[chip].inputs[i];
                tree.write(base + QStringLiteral("temp%1_input").arg(i + 1), value + '\n');
                if (!label.isEmpty())
                    tree.write(base + QStringLiteral("temp%1_label").arg(i + 1), label + '\n');
            }
        }
        EXPECT_EQ(SystemSampler(tree.root()).sample().cpuTemperature, c.expected) << c.title;
    }
}

TEST(SystemSamplerTest, SensorsAreFoundOnceWhenTheSamplerIsMade)
{
    SystemTree tree;
    writeMachine(tree);
    SystemSampler sampler(tree.root());
    tree.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    tree.write("sys/class/hwmon/hwmon0/temp1_input", "50000\n");
    EXPECT_FALSE(sampler.sample().cpuTemperature) << "no chip at creation: nothing is looked up later";
    EXPECT_EQ(SystemSampler(tree.root()).sample().cpuTemperature, 50.0);
}

TEST(SystemSamplerTest, ArmThermalZoneOfTheProcessor)
{
    SystemTree tree;
    writeMachine(tree);
    tree.write("sys/class/thermal/thermal_zone0/type", "gpu-thermal\n");
    tree.write("sys/class/thermal/thermal_zone0/temp", "80000\n");
    tree.write("sys/class/thermal/thermal_zone1/type", "cpu-thermal\n");
    tree.write("sys/class/thermal/thermal_zone1/temp", "57300\n");
    EXPECT_EQ(SystemSampler(tree.root()).sample().cpuTemperature, 57.3);
}

TEST(SystemSamplerTest, LiveSystemSmoke)
{
    SystemSampler sampler;
    sampler.sample();
    const SystemStats stats = sampler.sample();
    EXPECT_GT(stats.memTotal, 0u);
    EXPECT_GT(stats.cpuCores, 0);
    EXPECT_GT(stats.uptime, 0);
    EXPECT_LE(stats.cpuPercent, 100);
}

} // namespace
} // namespace tavrix
