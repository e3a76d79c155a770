#include "DAVev/Panel/FrameClock.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tavrix;

// Steps started apart step together, from the tick after their start, until they stop; the
// clock then asks for no more ticks.
TEST(FrameClock, StepsStartedApartRunOnTheSameTicksUntilTheLastStops)
{
    test::ManualScheduler scheduler;
    FrameClock clock(scheduler);
    const int a = 0, b = 0;
    QStringList ticks;
    clock.start(&a, [&] { ticks << QStringLiteral("a"); });
    scheduler.advance(FrameClock::interval / 2);
    clock.start(&b, [&] { ticks << QStringLiteral("b"); });
    EXPECT_TRUE(ticks.isEmpty());
    scheduler.advance(FrameClock::interval / 2);
    EXPECT_EQ(ticks, QStringList({"a", "b"}));
    EXPECT_EQ(scheduler.pendingCount(), 1u);

    clock.stop(&a);
    scheduler.advance(FrameClock::interval);
    EXPECT_EQ(ticks, QStringList({"a", "b", "b"}));
    clock.stop(&b);
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(1);
    EXPECT_EQ(ticks.size(), 3);
}

// A step may stop itself or another, and an owner that starts again replaces its step.
TEST(FrameClock, StepsStopThemselvesOrOthersAndAStartReplacesTheOwnersStep)
{
    test::ManualScheduler scheduler;
    FrameClock clock(scheduler);
    const int a = 0, b = 0, c = 0;
    QStringList ticks;
    clock.start(&a, [&] {
        ticks << QStringLiteral("a");
        clock.stop(&a);
        clock.stop(&b);
    });
    clock.start(&b, [&] { ticks << QStringLiteral("b"); });
    clock.start(&c, [&] { ticks << QStringLiteral("c"); });
    clock.start(&c, [&] { ticks << QStringLiteral("c2"); });
    scheduler.advance(FrameClock::interval);
    EXPECT_EQ(ticks, QStringList({"a", "c2"}));
    scheduler.advance(FrameClock::interval);
    EXPECT_EQ(ticks, QStringList({"a", "c2", "c2"}));

    // Emptied and started again within a tick (after c's step), the clock goes on ticking.
    clock.start(&a, [&] {
        clock.stop(&c);
        clock.stop(&a);
        clock.start(&b, [&] { ticks << QStringLiteral("b2"); });
    });
    scheduler.advance(FrameClock::interval);
    scheduler.advance(FrameClock::interval);
    EXPECT_EQ(ticks, QStringList({"a", "c2", "c2", "c2", "b2"}));
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}
