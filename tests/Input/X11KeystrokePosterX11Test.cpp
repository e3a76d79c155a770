#include "Platform/Input/X11KeystrokePoster.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/XDisplay.h"

#include <gtest/gtest.h>

using tavrix::platform::X11KeystrokePoster;
using tavrix::test::FocusedTestWindow;
using tavrix::test::XDisplay;

TEST(X11KeystrokePoster, TheFrontWindowGetsControlVWithoutTheModifiersTheUserHolds)
{
    XDisplay display;
    FocusedTestWindow window;
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:Shift_L"}));
    ASSERT_EQ(window.waitForChords(2).size(), 2);

    X11KeystrokePoster poster;
    EXPECT_EQ(poster.postPaste(), std::nullopt);
    EXPECT_EQ(window.waitForChords(2), (QStringList{QStringLiteral("Control_L"), QStringLiteral("Ctrl+v")}));
    EXPECT_FALSE(display.isKeyDown("Alt_L"));
    EXPECT_FALSE(display.isKeyDown("Control_L"));
    EXPECT_FALSE(display.isKeyDown("v"));
}
