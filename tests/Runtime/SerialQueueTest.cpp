#include "Platform/Runtime/SerialQueue.h"
#include "tests/Support/ManualScheduler.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using tavrix::platform::SerialQueue;
using tavrix::test::ManualScheduler;

TEST(SerialQueue, RunsJobsInOrderOnItsOwnThread)
{
    ManualScheduler scheduler;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    {
        SerialQueue queue(QStringLiteral("me.melnor.tavrix.test"), scheduler);
        for (int i = 0; i < 100; ++i)
            queue.async([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        queue.drain();
    }
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    for (const auto &id : threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, threads.front());
    }
}

TEST(SerialQueue, HandsResultsBackOnTheMainThroughTheScheduler)
{
    ManualScheduler scheduler;
    SerialQueue queue(QStringLiteral("me.melnor.tavrix.test"), scheduler);
    std::vector<int> results;
    const auto main = std::this_thread::get_id();
    std::thread::id deliveredOn;
    for (int i = 1; i <= 3; ++i)
        queue.async<int>([i] { return i * 10; },
                         [&](int value) {
                             results.push_back(value);
                             deliveredOn = std::this_thread::get_id();
                         });
    queue.drain();
    EXPECT_TRUE(results.empty()) << "results must wait for the main queue";
    scheduler.runPending();
    EXPECT_EQ(results, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(deliveredOn, main);
}

TEST(SerialQueue, DestructionRunsWhatIsAlreadyQueued)
{
    ManualScheduler scheduler;
    std::atomic<int> runs{0};
    {
        SerialQueue queue(QStringLiteral("me.melnor.tavrix.test"), scheduler);
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++runs; });
    }
    EXPECT_EQ(runs.load(), 50);
}

TEST(SerialQueue, SynchronousModeRunsInlineAndStillPostsResults)
{
    ManualScheduler scheduler;
    SerialQueue queue(QStringLiteral("me.melnor.tavrix.test"), scheduler, SerialQueue::Mode::synchronous);
    int ran = 0;
    queue.async([&] { ran = 1; });
    EXPECT_EQ(ran, 1);
    int result = 0;
    queue.async<int>([] { return 7; }, [&](int value) { result = value; });
    EXPECT_EQ(result, 0);
    scheduler.runPending();
    EXPECT_EQ(result, 7);
}

namespace {
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
} // namespace

TEST(SerialQueue, IdleQueueHasNoThreadUntilItsFirstJob)
{
    ManualScheduler scheduler;
    const int before = threadCount();
    SerialQueue queue(QStringLiteral("me.melnor.tavrix.test"), scheduler);
    EXPECT_EQ(threadCount(), before);
    queue.drain();
    EXPECT_EQ(threadCount(), before + 1);
}

TEST(SerialQueue, SyncRunsOnTheQueueAfterWhatWasQueuedAndWaits)
{
    ManualScheduler scheduler;
    SerialQueue queue(QStringLiteral("me.melnor.tavrix.test"), scheduler);
    std::vector<int> order;
    std::thread::id ranOn;
    queue.async([&order] { order.push_back(1); });
    queue.sync([&] {
        order.push_back(2);
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2})); // already there when sync returns
    EXPECT_NE(ranOn, std::this_thread::get_id());
}
