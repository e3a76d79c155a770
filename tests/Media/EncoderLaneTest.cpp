#include "Platform/Media/EncoderLane.h"
#include "Platform/Runtime/ThreadPriority.h"

#include <gtest/gtest.h>

#include <future>

using tavrix::platform::EncoderLane;
using tavrix::platform::ThreadPriority;

namespace {

// The nice value the lane's thread runs its jobs at.
int niceOfLane(EncoderLane::Priority priority)
{
    auto lane = EncoderLane::start(QStringLiteral("test.lane"), 1, priority);
    std::promise<int> seen;
    EXPECT_TRUE(lane->push(1, [&seen] { seen.set_value(ThreadPriority::niceOfThisThread()); }));
    const int nice = seen.get_future().get();
    lane->close([] {});
    return nice;
}

} // namespace

TEST(EncoderLane, ALaneBelowItsSourceRunsAtAHigherNiceValueThanItsStarter)
{
    const int starter = ThreadPriority::niceOfThisThread();
    EXPECT_EQ(niceOfLane(EncoderLane::Priority::normal), starter);
    EXPECT_EQ(niceOfLane(EncoderLane::Priority::belowSource), std::min(starter + ThreadPriority::belowSourceSteps, 19));
}

TEST(EncoderLane, AFullLaneRefusesWorkAndCloseRunsLastAfterTheQueue)
{
    auto lane = EncoderLane::start(QStringLiteral("test.lane"), 2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> order;
    ASSERT_TRUE(lane->push(1, [released, &order] { released.wait(); order.push_back(1); }));
    ASSERT_TRUE(lane->push(1, [&order] { order.push_back(2); }));
    EXPECT_FALSE(lane->push(1, [&order] { order.push_back(3); }));
    EXPECT_FALSE(lane->hasRoom());

    std::promise<void> closed;
    lane->close([&order, &closed] { order.push_back(0); closed.set_value(); });
    EXPECT_FALSE(lane->push(0, [&order] { order.push_back(4); }));
    release.set_value();
    closed.get_future().wait();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
}
