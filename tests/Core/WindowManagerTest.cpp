#include "DAVev/Core/WindowManager.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tavrix;
using Slot = tavrix::WindowManager::Slot;
using tavrix::platform::RunningApplication;
using tavrix::platform::ScreenArea;
using tavrix::test::FakeWindowSystem;
using tavrix::test::FakeWorkspace;
using tavrix::test::LogCapture;

namespace {

constexpr qint64 kEditor = 500;
constexpr FakeWindowSystem::WindowId kWindow = 0x400001;

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.running = {RunningApplication{kEditor, QStringLiteral("org.example.Editor"), {}, {}, {}, true}};
        windows.screenList = {{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}};
        windows.windows[kWindow] = {kEditor, QRect(100, 100, 800, 600)};
        windows.focused = kWindow;
    }

    QRect frameAfter(Slot slot)
    {
        manager.place(slot);
        return *windows.windows.at(kWindow).frame;
    }

    FakeWorkspace workspace;
    FakeWindowSystem windows;
    std::optional<qint64> previous;
    WindowManager manager{workspace, windows, [this] { return previous; }};
    LogCapture log;
};

} // namespace

TEST(WindowManagerArithmetic, SlotsDivideTheVisibleFrameWithTheOriginAtTheBottomLeft)
{
    const QRectF visible(0, 25, 1440, 875);
    struct Case {
        Slot slot;
        QRectF frame;
    };
    const Case cases[] = {
        {Slot::left, {0, 25, 720, 875}},          {Slot::right, {720, 25, 720, 875}},
        {Slot::top, {0, 462.5, 1440, 437.5}},     {Slot::bottom, {0, 25, 1440, 437.5}},
        {Slot::topLeft, {0, 462.5, 720, 437.5}},  {Slot::topRight, {720, 462.5, 720, 437.5}},
        {Slot::bottomLeft, {0, 25, 720, 437.5}},  {Slot::bottomRight, {720, 25, 720, 437.5}},
        {Slot::maximize, {0, 25, 1440, 875}},     {Slot::center, {320, 162.5, 800, 600}},
    };
    for (const Case &item : cases)
        EXPECT_EQ(WindowManager::targetFrame(item.slot, visible, QSizeF(800, 600)), item.frame) << int(item.slot);
}

TEST(WindowManagerArithmetic, CentreKeepsTheWindowSizeShrinkingOnlyWhatIsTooLarge)
{
    const QRectF visible(0, 25, 1440, 875);
    EXPECT_EQ(WindowManager::targetFrame(Slot::center, visible, QSizeF(2000, 600)), QRectF(0, 162.5, 1440, 600));
    EXPECT_EQ(WindowManager::targetFrame(Slot::center, visible, QSizeF(800, 1000)), QRectF(320, 25, 800, 875));
    EXPECT_EQ(WindowManager::targetFrame(Slot::center, visible, std::nullopt), QRectF(288, 200, 864, 525));
}

TEST(WindowManagerArithmetic, FlipsAroundTheScreenAtTheOrigin)
{
    EXPECT_EQ(WindowManager::flipY(QRectF(0, 0, 720, 450), 900), QRectF(0, 450, 720, 450));
    EXPECT_EQ(WindowManager::flipY(WindowManager::flipY(QRectF(3, 7, 11, 13), 900), 900), QRectF(3, 7, 11, 13));

    const std::vector<ScreenArea> secondFirst{{QRect(1440, 0, 1920, 1080), {}}, {QRect(0, 0, 1440, 900), {}}};
    EXPECT_EQ(WindowManager::primaryHeight(secondFirst), 900);
    const std::vector<ScreenArea> noneAtOrigin{{QRect(10, 0, 1920, 1080), {}}, {QRect(0, 5, 1440, 900), {}}};
    EXPECT_EQ(WindowManager::primaryHeight(noneAtOrigin), 1080);
    EXPECT_EQ(WindowManager::primaryHeight({}), 0);
}

TEST(WindowManagerArithmetic, RoundsEdgesSoHalvesOfAnOddWidthMeet)
{
    const QRect left = WindowManager::toPixels(QRectF(0, 0, 720.5, 900));
    const QRect right = WindowManager::toPixels(QRectF(720.5, 0, 720.5, 900));
    EXPECT_EQ(left, QRect(0, 0, 721, 900));
    EXPECT_EQ(right, QRect(721, 0, 720, 900));
    EXPECT_EQ(WindowManager::toPixels(QRectF(-960.5, 10.25, 480.25, 99.5)), QRect(-960, 10, 480, 100));
}

TEST_F(WindowManagerTest, PlacesWithinAWorkAreaThatAPanelReduces)
{
    // A 32-pixel panel at the top: "top" is the half next to it.
    windows.screenList = {{QRect(0, 0, 1440, 900), QRect(0, 32, 1440, 868)}};
    EXPECT_EQ(frameAfter(Slot::top), QRect(0, 32, 1440, 434));
    EXPECT_EQ(frameAfter(Slot::bottomRight), QRect(720, 466, 720, 434));
    EXPECT_EQ(frameAfter(Slot::maximize), QRect(0, 32, 1440, 868));
    windows.windows.at(kWindow).frame = QRect(0, 32, 800, 600);
    EXPECT_EQ(frameAfter(Slot::center), QRect(320, 166, 800, 600));
}

TEST_F(WindowManagerTest, PlacesOnTheMonitorThatHoldsTheWindowCentre)
{
    windows.screenList = {{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)},
                          {QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040)}};
    windows.windows.at(kWindow).frame = QRect(2000, 300, 400, 300);
    EXPECT_EQ(frameAfter(Slot::left), QRect(1440, 0, 960, 1040));
    EXPECT_EQ(frameAfter(Slot::top), QRect(1440, 0, 1920, 520));
    EXPECT_EQ(frameAfter(Slot::bottomRight), QRect(2400, 520, 960, 520));

    // A monitor below the primary one.
    windows.screenList = {{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)},
                          {QRect(0, 900, 1280, 800), QRect(0, 900, 1280, 800)}};
    windows.windows.at(kWindow).frame = QRect(100, 1000, 400, 300);
    EXPECT_EQ(frameAfter(Slot::top), QRect(0, 900, 1280, 400));
}

TEST_F(WindowManagerTest, AWindowOutsideEveryMonitorGoesToTheFirst)
{
    windows.windows.at(kWindow).frame = QRect(5000, 5000, 400, 300);
    EXPECT_EQ(frameAfter(Slot::right), QRect(720, 0, 720, 900));
    windows.windows.at(kWindow).frame = std::nullopt; // unreadable frame: centre uses 60 %
    EXPECT_EQ(frameAfter(Slot::center), QRect(288, 180, 864, 540));
}

TEST_F(WindowManagerTest, WhenThisApplicationIsInFrontActsOnThePreviousOne)
{
    workspace.running = {RunningApplication{QCoreApplication::applicationPid(), QStringLiteral("tavrix"), {}, {}, {}, true}};
    previous = kEditor;
    EXPECT_EQ(frameAfter(Slot::left), QRect(0, 0, 720, 900));

    previous = std::nullopt;
    windows.windows.at(kWindow).frame = QRect(1, 2, 3, 4);
    manager.place(Slot::right);
    EXPECT_EQ(windows.windows.at(kWindow).frame, QRect(1, 2, 3, 4));
    EXPECT_TRUE(log.entries().empty()) << "no target is not reported";
}

TEST_F(WindowManagerTest, WithoutAWindowSystemEveryAttemptLogsAndNothingMoves)
{
    windows.available = false;
    manager.place(Slot::left);
    manager.place(Slot::right);
    EXPECT_EQ(windows.setFrameCalls, 0);
    EXPECT_EQ(log.errors(), (QStringList{QStringLiteral("window: no accessibility permission"),
                                         QStringLiteral("window: no accessibility permission")}));
}

TEST_F(WindowManagerTest, FullScreenToggles)
{
    manager.enterNewDesktop();
    EXPECT_EQ(windows.windows.at(kWindow).fullScreen, true);
    manager.enterNewDesktop();
    EXPECT_EQ(windows.windows.at(kWindow).fullScreen, false);
    windows.windows.at(kWindow).fullScreen = std::nullopt; // unreadable: goes to full screen
    manager.enterNewDesktop();
    EXPECT_EQ(windows.windows.at(kWindow).fullScreen, true);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(WindowManagerTest, FullScreenWithoutAWindowOrARefusalSaysWhy)
{
    windows.windows.at(kWindow).refusesFullScreen = true;
    manager.enterNewDesktop();
    windows.focused = std::nullopt;
    manager.enterNewDesktop();
    ASSERT_EQ(log.errors().size(), 2);
    EXPECT_TRUE(log.errors().front().startsWith(QStringLiteral("window: full screen: ")));

    log.clear();
    windows.available = false;
    manager.enterNewDesktop();
    EXPECT_EQ(log.errors().front(), QStringLiteral("window: no accessibility permission"));
}
