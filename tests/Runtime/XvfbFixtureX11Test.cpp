#include "tests/Support/XDisplay.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using tavrix::test::XDisplay;

TEST(XvfbFixture, RunsOnItsOwnDisplayWithAWindowManager)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    XDisplay display;
    EXPECT_TRUE(display.waitForWindowManager());
}

TEST(XvfbFixture, TheKeyDriverPostsExactlyWhatItIsTold)
{
    XDisplay display;
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:a"}));
    EXPECT_TRUE(display.isKeyDown("Alt_L"));
    EXPECT_TRUE(display.isKeyDown("a"));
    EXPECT_FALSE(display.isKeyDown("Shift_L"));
    ASSERT_TRUE(XDisplay::postKeys({"up:a", "up:Alt_L"}));
    EXPECT_FALSE(display.isKeyDown("a"));
    EXPECT_FALSE(display.isKeyDown("Alt_L"));
    EXPECT_FALSE(XDisplay::postKeys({"sideways:a"}));
}
