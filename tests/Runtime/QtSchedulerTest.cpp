#include "Platform/Runtime/QtScheduler.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

using tavrix::platform::QtScheduler;
using tavrix::platform::TimerHandle;

// A cancelled call's time-out used to stay armed and wake an idle application at its deadline.
TEST(QtScheduler, ACancelledTimerNoLongerWaits)
{
    QtScheduler scheduler;
    int runs = 0;
    const TimerHandle timeout = scheduler.after(30, [&] { ++runs; });
    const TimerHandle ticker = scheduler.every(1, [&] { ++runs; });
    const TimerHandle copy = timeout;
    ASSERT_EQ(scheduler.pendingCount(), 2u);

    copy.cancel();
    ticker.cancel();

    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(timeout.isCancelled());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST(QtScheduler, ATimerCancelledFromItsOwnCallbackOrAfterItRanLeavesNothingWaiting)
{
    QtScheduler scheduler;
    int runs = 0;
    auto own = std::make_shared<TimerHandle>();
    *own = scheduler.after(0, [&, own] {
        ++runs;
        own->cancel();
    });
    const TimerHandle done = scheduler.after(0, [&] { ++runs; });
    QCoreApplication::processEvents();
    done.cancel();

    EXPECT_EQ(runs, 2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(QtScheduler, AHandleOutlivingItsSchedulerCancelsSafely)
{
    TimerHandle handle;
    {
        QtScheduler scheduler;
        handle = scheduler.every(1, [] {});
    }
    handle.cancel();
    EXPECT_TRUE(handle.isCancelled());
}
