#include "Platform/Runtime/ThreadPriority.h"

#include <gtest/gtest.h>

#include <thread>

using tavrix::platform::ThreadPriority;

// An encoder opened lowered starts its pool from the lowered thread: the pool inherits the value,
// and the caller keeps its own.
TEST(ThreadPriority, ThreadsStartedByLoweredWorkRunLoweredAndTheCallerIsUntouched)
{
    const int caller = ThreadPriority::niceOfThisThread();
    int work = -100;
    int started = -100;
    ThreadPriority::runLowered([&] {
        work = ThreadPriority::niceOfThisThread();
        std::thread([&] { started = ThreadPriority::niceOfThisThread(); }).join();
    });
    const int lowered = std::min(caller + ThreadPriority::belowSourceSteps, 19);
    EXPECT_EQ(work, lowered);
    EXPECT_EQ(started, lowered);
    EXPECT_EQ(ThreadPriority::niceOfThisThread(), caller);
}
