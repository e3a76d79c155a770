#include "Platform/Runtime/AsyncGate.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <coroutine>
#include <vector>

#include <gtest/gtest.h>

using tavrix::platform::AsyncGate;

namespace {

// A point an operation waits at until the test lets it go on.
struct Latch {
    // QCoro copies what it awaits, so the awaiter only refers to the latch.
    struct Wait {
        Latch &latch;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { latch.waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return Wait{*this}; }

    std::vector<std::coroutine_handle<>> waiting;
    void open()
    {
        auto handles = std::exchange(waiting, {});
        for (auto handle : handles)
            handle.resume();
    }
};

// Enters, waits at `inside`; with `leaveAtLatch` it gives the gate up while it waits and
// queues again afterwards.
QCoro::Task<void> operation(AsyncGate &gate, Latch &inside, QStringList &trace, QString name, bool leaveAtLatch)
{
    AsyncGate::Hold hold(gate);
    co_await hold.enter();
    trace << name + " in";
    if (leaveAtLatch)
        hold.leave();
    co_await inside.wait();
    if (leaveAtLatch)
        co_await hold.enter();
    trace << name + " out";
}

QCoro::Task<void> failing(AsyncGate &gate, QStringList &trace)
{
    AsyncGate::Hold hold(gate);
    co_await hold.enter();
    trace << "failing in";
    throw std::runtime_error("broken");
}

} // namespace

TEST(AsyncGate, OperationsRunOneAtATimeInTheOrderTheyAsked)
{
    AsyncGate gate;
    Latch latch;
    QStringList trace;
    auto first = operation(gate, latch, trace, "a", false);
    auto second = operation(gate, latch, trace, "b", false);
    auto third = operation(gate, latch, trace, "c", false);
    EXPECT_EQ(trace, QStringList{"a in"});
    latch.open();
    EXPECT_EQ(trace, (QStringList{"a in", "a out", "b in"}));
    latch.open();
    latch.open();
    EXPECT_EQ(trace, (QStringList{"a in", "a out", "b in", "b out", "c in", "c out"}));
    EXPECT_FALSE(gate.isBusy());
}

TEST(AsyncGate, AnOperationThatLeavesQueuesBehindThoseWhoAskedMeanwhile)
{
    AsyncGate gate;
    Latch outside;
    Latch inside;
    QStringList trace;
    auto leaving = operation(gate, outside, trace, "a", true);
    auto staying = operation(gate, inside, trace, "b", false);
    EXPECT_EQ(trace, (QStringList{"a in", "b in"}));
    outside.open(); // a wants back in while b holds the gate
    EXPECT_EQ(trace, (QStringList{"a in", "b in"}));
    inside.open();
    EXPECT_EQ(trace, (QStringList{"a in", "b in", "b out", "a out"}));
    EXPECT_FALSE(gate.isBusy());
}

TEST(AsyncGate, AFailingOperationStillLetsTheNextOneIn)
{
    AsyncGate gate;
    Latch latch;
    QStringList trace;
    auto holder = operation(gate, latch, trace, "a", false);
    auto broken = failing(gate, trace);
    auto next = operation(gate, latch, trace, "c", false);
    latch.open();
    EXPECT_EQ(trace, (QStringList{"a in", "a out", "failing in", "c in"}));
    latch.open();
    EXPECT_FALSE(gate.isBusy());
}
