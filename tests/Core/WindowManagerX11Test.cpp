#include "DAVev/Core/WindowManager.h"
#include "Platform/Desktop/X11WindowSystem.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <gtest/gtest.h>

using namespace tavrix;
using Slot = tavrix::WindowManager::Slot;
using tavrix::platform::RunningApplication;
using tavrix::test::FakeWorkspace;
using tavrix::test::TestWindow;
using tavrix::test::XDisplay;

namespace {

constexpr qint64 kPid = 7301; // claimed by the test window; no such process runs

class WindowManagerX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.waitForWindowManager());
        workspace.running = {RunningApplication{kPid, {}, {}, QStringLiteral("TavrixTest"), {}, true}};
        ASSERT_TRUE(window.showAndWaitUntilManaged());
    }

    XDisplay display;
    TestWindow window{display.get(), QRect(200, 150, 400, 300), kPid, "TavrixTest"};
    FakeWorkspace workspace;
    platform::X11WindowSystem windows;
    WindowManager manager{workspace, windows, [] { return std::nullopt; }};
};

} // namespace

TEST_F(WindowManagerX11Test, PlacesTheWindowInEverySlot)
{
    struct Case {
        Slot slot;
        QRect frame;
    };
    // The 1440x900 screen of the test display, no panels.
    const Case cases[] = {
        {Slot::left, {0, 0, 720, 900}},        {Slot::right, {720, 0, 720, 900}},
        {Slot::top, {0, 0, 1440, 450}},        {Slot::bottom, {0, 450, 1440, 450}},
        {Slot::topLeft, {0, 0, 720, 450}},     {Slot::topRight, {720, 0, 720, 450}},
        {Slot::bottomLeft, {0, 450, 720, 450}}, {Slot::bottomRight, {720, 450, 720, 450}},
        {Slot::maximize, {0, 0, 1440, 900}},
    };
    for (const Case &item : cases) {
        manager.place(item.slot);
        EXPECT_EQ(window.frameOnServer(), item.frame) << int(item.slot);
    }
    ASSERT_TRUE(windows.setFrame(window.id(), QRect(10, 10, 400, 300)));
    manager.place(Slot::center);
    EXPECT_EQ(window.frameOnServer(), QRect(520, 300, 400, 300));
}

TEST_F(WindowManagerX11Test, PlacesOnTheSecondMonitorWhenTheWindowIsThere)
{
    ASSERT_TRUE(tavrix::test::splitScreenIntoTwoMonitors());
    ASSERT_TRUE(windows.setFrame(window.id(), QRect(900, 100, 400, 300)));
    manager.place(Slot::left);
    EXPECT_EQ(window.frameOnServer(), QRect(720, 0, 360, 900));
    manager.place(Slot::bottomRight);
    EXPECT_EQ(window.frameOnServer(), QRect(1080, 450, 360, 450));
    manager.place(Slot::maximize);
    EXPECT_EQ(window.frameOnServer(), QRect(720, 0, 720, 900));
}

TEST_F(WindowManagerX11Test, TogglesFullScreen)
{
    manager.enterNewDesktop();
    EXPECT_TRUE(window.hasState("_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(window.waitUntil([&] { return window.frameOnServer() == QRect(0, 0, 1440, 900); }));
    manager.enterNewDesktop();
    EXPECT_FALSE(window.hasState("_NET_WM_STATE_FULLSCREEN"));
}
