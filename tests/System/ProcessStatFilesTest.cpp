#include "Platform/System/ProcessStatFiles.h"
#include "Platform/System/ProcessTable.h"
#include "tests/Support/SystemTree.h"

#include <gtest/gtest.h>

namespace tavrix::platform {
namespace {

using test::SystemTree;
// The user ticks and start time of a read.
using Read = std::pair<std::int64_t, std::int64_t>;

class ProcessStatFilesTest : public ::testing::Test {
protected:
    void add(qint64 pid, std::uint64_t utime, std::uint64_t startTime = 100)
    {
        tree.addProcess({.pid = pid, .comm = "p" + QByteArray::number(pid), .utime = utime, .startTime = startTime});
    }
    // The user ticks and start time that a read of `pid` gives, or {-1, -1} when it reads nothing.
    static Read readOf(ProcessStatFiles &files, qint64 pid)
    {
        const auto text = files.read(pid);
        const auto stat = text ? ProcessTable::parseStat(pid, *text) : std::nullopt;
        return stat ? Read(std::int64_t(stat->cpuTicks), std::int64_t(stat->startTime)) : Read(-1, -1);
    }

    SystemTree tree;
};

TEST_F(ProcessStatFilesTest, AKeptDescriptorReadsEachRewriteWhole)
{
    ProcessStatFiles files(SystemFiles(tree.root()), 8);
    add(5, 1);
    EXPECT_EQ(readOf(files, 5), Read(1, 100));
    EXPECT_EQ(files.openCount(), 1u);
    // A longer line, then a shorter one: the read starts at the beginning and stops at the end.
    for (const std::uint64_t utime : {123456789ull, 7ull}) {
        add(5, utime);
        EXPECT_EQ(readOf(files, 5), Read(std::int64_t(utime), 100));
    }
    EXPECT_EQ(files.openCount(), 1u) << "the same descriptor every time";
}

TEST_F(ProcessStatFilesTest, BeyondTheLimitReadsOpenAndCloseTheirOwn)
{
    ProcessStatFiles files(SystemFiles(tree.root()), 2);
    for (qint64 pid = 1; pid <= 5; ++pid)
        add(pid, std::uint64_t(pid * 10));
    for (int round = 0; round < 2; ++round) {
        for (qint64 pid = 1; pid <= 5; ++pid)
            EXPECT_EQ(readOf(files, pid).first, pid * 10) << pid;
        EXPECT_EQ(files.openCount(), 2u);
    }
    ProcessStatFiles none(SystemFiles(tree.root()), 0);
    EXPECT_EQ(readOf(none, 3).first, 30);
    EXPECT_EQ(none.openCount(), 0u);
}

TEST_F(ProcessStatFilesTest, AGoneOrReusedIdNeverReadsThroughTheOldDescriptor)
{
    ProcessStatFiles files(SystemFiles(tree.root()), 8);
    add(12, 5, 100);
    add(13, 6, 100);
    readOf(files, 12);
    readOf(files, 13);
    tree.removeProcess(12);
    add(12, 1, 900); // another process with the same id
    tree.removeProcess(13);
    EXPECT_EQ(readOf(files, 12), Read(1, 900));
    EXPECT_EQ(readOf(files, 13), Read(-1, -1));
    EXPECT_EQ(files.openCount(), 1u) << "the gone process's descriptor is closed";
}

TEST_F(ProcessStatFilesTest, ProcessesNoLongerListedAndAReleaseCloseTheDescriptors)
{
    ProcessStatFiles files(SystemFiles(tree.root()), 8);
    for (qint64 pid : {2, 4, 6, 8})
        add(pid, 1);
    for (qint64 pid : {2, 4, 6, 8})
        readOf(files, pid);
    files.keepOnly({4, 8, 9});
    EXPECT_EQ(files.openCount(), 2u);
    ProcessStatFiles moved(std::move(files));
    EXPECT_EQ(moved.openCount(), 2u);
    EXPECT_EQ(files.openCount(), 0u) << "the moved-from keeper owns nothing it could close twice";
    moved.closeAll();
    EXPECT_EQ(moved.openCount(), 0u);
    EXPECT_EQ(readOf(moved, 4).first, 1) << "a read after a release opens again";
}

} // namespace
} // namespace tavrix::platform
