#include "Platform/Runtime/CoreDumps.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using tavrix::platform::CoreDumps;

namespace {

// What `CoreDumps` says in a child after `forbid`, as its exit code: 0 forbidden, 1 still allowed,
// 2 refused.
int forbiddenInAChild()
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!CoreDumps::forbid())
            ::_exit(2);
        ::_exit(CoreDumps::allowed() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(CoreDumps, AForbiddenProcessLeavesNone)
{
    EXPECT_TRUE(CoreDumps::allowed()) << "the test process keeps its dumps";
    EXPECT_EQ(forbiddenInAChild(), 0);
    EXPECT_TRUE(CoreDumps::allowed()) << "only the process that forbade them";
}
