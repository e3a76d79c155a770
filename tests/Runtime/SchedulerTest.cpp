#include "tests/Support/ManualScheduler.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavrix::test::ManualScheduler;

TEST(ManualScheduler, RunsByDeadlineThenPostingOrder)
{
    ManualScheduler scheduler;
    std::vector<std::string> order;
    scheduler.after(2, [&] { order.push_back("after2"); });
    scheduler.post([&] { order.push_back("post1"); });
    scheduler.after(1, [&] { order.push_back("after1a"); });
    scheduler.after(1, [&] { order.push_back("after1b"); });
    scheduler.post([&] { order.push_back("post2"); });

    scheduler.advance(1.5);
    EXPECT_EQ(order, (std::vector<std::string>{"post1", "post2", "after1a", "after1b"}));
    scheduler.advance(0.5);
    EXPECT_EQ(order.back(), "after2");
}

TEST(ManualScheduler, ClockShowsEachCallbackItsOwnDeadline)
{
    ManualScheduler scheduler(100);
    std::vector<double> seen;
    scheduler.after(0.25, [&] { seen.push_back(scheduler.now()); });
    scheduler.after(3, [&] { seen.push_back(scheduler.now()); });
    scheduler.advance(10);
    EXPECT_EQ(seen, (std::vector<double>{100.25, 103}));
    EXPECT_EQ(scheduler.now(), 110);
}

TEST(ManualScheduler, CallbacksScheduledWhileAdvancingRunWhenDueInTheSameAdvance)
{
    ManualScheduler scheduler;
    std::vector<std::string> order;
    scheduler.after(1, [&] {
        order.push_back("outer");
        scheduler.post([&] { order.push_back("posted"); });
        scheduler.after(0.5, [&] { order.push_back("nested"); });
        scheduler.after(5, [&] { order.push_back("late"); });
    });
    scheduler.after(1.2, [&] { order.push_back("sibling"); });
    scheduler.advance(2);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "posted", "sibling", "nested"}));
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST(ManualScheduler, CancelledCallbacksNeverRun)
{
    ManualScheduler scheduler;
    int runs = 0;
    auto handle = scheduler.after(1, [&] { ++runs; });
    auto posted = scheduler.post([&] { ++runs; });
    handle.cancel();
    posted.cancel();
    scheduler.advance(5);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(handle.isCancelled());
}

TEST(ManualScheduler, ACallbackCanCancelALaterOneAndItself)
{
    ManualScheduler scheduler;
    int laterRuns = 0;
    int ticks = 0;
    tavrix::platform::TimerHandle later = scheduler.after(2, [&] { ++laterRuns; });
    tavrix::platform::TimerHandle repeating;
    repeating = scheduler.every(1, [&] {
        ++ticks;
        later.cancel();
        if (ticks == 3)
            repeating.cancel();
    });
    scheduler.advance(10);
    EXPECT_EQ(laterRuns, 0);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(ManualScheduler, EveryKeepsItsDeadlinesWithoutDrift)
{
    ManualScheduler scheduler(0);
    std::vector<double> ticks;
    scheduler.every(0.1, [&] { ticks.push_back(scheduler.now()); });
    // Uneven steps must not shift the grid of deadlines.
    scheduler.advance(0.05);
    scheduler.advance(0.27);
    scheduler.advance(0.68);
    ASSERT_EQ(ticks.size(), 10u);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_NEAR(ticks[i], 0.1 * static_cast<double>(i + 1), 1e-9);
}

TEST(ManualScheduler, EveryRejectsANonPositiveInterval)
{
    ManualScheduler scheduler;
    EXPECT_THROW(scheduler.every(0, [] {}), std::invalid_argument);
}

namespace {

QCoro::Task<void> threeNaps(tavrix::platform::Scheduler *scheduler, std::vector<double> *wakes)
{
    for (double nap : {0.5, 1.0, 0.25}) {
        co_await scheduler->sleep(nap);
        wakes->push_back(scheduler->now());
    }
}

QCoro::Task<int> napThenAnswer(tavrix::platform::Scheduler *scheduler)
{
    co_await scheduler->sleep(2);
    co_return 42;
}

QCoro::Task<void> awaitAnswer(tavrix::platform::Scheduler *scheduler, int *answer)
{
    *answer = co_await napThenAnswer(scheduler);
}

} // namespace

TEST(ManualScheduler, ACoroutineOfSeveralSleepsCompletesInsideOneAdvance)
{
    ManualScheduler scheduler(0);
    std::vector<double> wakes;
    auto task = threeNaps(&scheduler, &wakes);
    EXPECT_TRUE(wakes.empty());
    scheduler.advance(1.0);
    EXPECT_EQ(wakes, (std::vector<double>{0.5}));
    scheduler.advance(5);
    EXPECT_EQ(wakes, (std::vector<double>{0.5, 1.5, 1.75}));
    EXPECT_TRUE(task.isReady());
}

TEST(ManualScheduler, NestedTasksHandBackTheirResult)
{
    ManualScheduler scheduler;
    int answer = 0;
    auto task = awaitAnswer(&scheduler, &answer);
    scheduler.advance(1.9);
    EXPECT_EQ(answer, 0);
    scheduler.advance(0.1);
    EXPECT_EQ(answer, 42);
}
