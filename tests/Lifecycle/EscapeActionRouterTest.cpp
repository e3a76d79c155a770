#include "DAVev/Lifecycle/EscapeActionRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavrix::EscapeActionRouter;

TEST(EscapeActionRouter, EmptyRouterHandlesNothing)
{
    EscapeActionRouter router;
    EXPECT_FALSE(router.handle());
}

TEST(EscapeActionRouter, NewestEntryAnswersAndStaysUntilRemoved)
{
    EscapeActionRouter router;
    std::vector<std::string> calls;
    router.set(QStringLiteral("auth.root"), [&] { calls.push_back("root"); });
    router.set(QStringLiteral("auth.add"), [&] { calls.push_back("add"); });
    EXPECT_TRUE(router.handle());
    EXPECT_TRUE(router.handle());
    router.remove(QStringLiteral("auth.add"));
    EXPECT_TRUE(router.handle());
    EXPECT_EQ(calls, (std::vector<std::string>{"add", "add", "root"}));
}

TEST(EscapeActionRouter, SettingAnExistingIdMovesItToTheTopWithTheNewAction)
{
    EscapeActionRouter router;
    std::vector<std::string> calls;
    router.set(QStringLiteral("auth.root"), [&] { calls.push_back("old root"); });
    router.set(QStringLiteral("auth.settings"), [&] { calls.push_back("settings"); });
    router.set(QStringLiteral("auth.root"), [&] { calls.push_back("new root"); });
    router.handle();
    router.remove(QStringLiteral("auth.root"));
    router.handle();
    router.remove(QStringLiteral("auth.settings"));
    EXPECT_FALSE(router.handle());
    EXPECT_EQ(calls, (std::vector<std::string>{"new root", "settings"}));
}

TEST(EscapeActionRouter, AnActionMayRemoveItsOwnEntry)
{
    EscapeActionRouter router;
    int closed = 0;
    router.set(QStringLiteral("auth.edit"), [&] {
        ++closed;
        router.remove(QStringLiteral("auth.edit"));
    });
    EXPECT_TRUE(router.handle());
    EXPECT_FALSE(router.handle());
    EXPECT_EQ(closed, 1);
}
