#include "DAVev/Lifecycle/PanelInteractionLifecycle.h"

#include "DAVev/Core/FrontmostAppTracker.h"
#include "tests/Support/FakeActiveApplicationWatcher.h"
#include "tests/Support/FakeWindowSystem.h"

#include <gtest/gtest.h>

using tavrix::FrontmostAppTracker;
using tavrix::PanelInteractionLifecycle;
using tavrix::platform::ActiveApplication;
using WindowId = tavrix::platform::WindowSystem::WindowId;

namespace {

const ActiveApplication editor{100, "org.gnome.TextEditor", "Gnome-text-editor"};
const ActiveApplication terminal{200, "", "XTerm"};
constexpr WindowId editorWindow = 0x1a00003;
constexpr WindowId terminalWindow = 0x2c00007;

class PanelInteractionLifecycleTest : public ::testing::Test {
protected:
    PanelInteractionLifecycleTest()
    {
        windows.windows[editorWindow] = {editor.pid, QRect(0, 0, 800, 600)};
        windows.windows[terminalWindow] = {terminal.pid, QRect(0, 0, 800, 600)};
        watcher.front = editor;
        tracker.start(watcher);
    }

    // The window manager shows this window of the application in front.
    void bringToFront(const ActiveApplication &app, WindowId window)
    {
        windows.focused = window;
        watcher.activate(app);
    }

    tavrix::test::FakeActiveApplicationWatcher watcher;
    tavrix::test::FakeWindowSystem windows;
    FrontmostAppTracker tracker{4242};
    PanelInteractionLifecycle panel{QStringLiteral("panel.weather"), tracker, &windows, QStringLiteral("me.melnor.tavrix")};
};

} // namespace

TEST_F(PanelInteractionLifecycleTest, FocusGoesBackToTheApplicationInFrontAtBegin)
{
    windows.focused = editorWindow;
    panel.begin(QStringLiteral("visible"));
    EXPECT_EQ(panel.previousApp(), editor);
    windows.focused.reset(); // the panel took focus
    const auto restore = panel.end(true, QStringLiteral("dismissed"));
    EXPECT_FALSE(panel.isActive());
    EXPECT_TRUE(windows.activated.empty()) << "only when the caller runs it";

    windows.focused = editorWindow; // the window system finds the editor's window by its pid
    restore();
    EXPECT_EQ(windows.activated, std::vector<WindowId>{editorWindow});
    EXPECT_EQ(panel.previousApp(), std::nullopt);
}

TEST_F(PanelInteractionLifecycleTest, ABeginBeforeTheRestoreRunsCancelsIt)
{
    panel.begin(QStringLiteral("visible"));
    const auto restore = panel.end(true, QStringLiteral("dismissed"));
    bringToFront(terminal, terminalWindow);
    panel.begin(QStringLiteral("visible"));
    restore();
    EXPECT_TRUE(windows.activated.empty());
    EXPECT_EQ(panel.previousApp(), terminal) << "kept as the newer begin set it";
}

TEST_F(PanelInteractionLifecycleTest, BeginWithoutFocusReturnRemembersNothingAndCancelsAPendingRestore)
{
    windows.focused = editorWindow;
    panel.begin(QStringLiteral("visible"));
    const auto pending = panel.end(true, QStringLiteral("dismissed"));
    panel.beginWithoutFocusReturn(QStringLiteral("visible"));
    EXPECT_EQ(panel.previousApp(), std::nullopt);
    pending();
    panel.end(true, QStringLiteral("dismissed"))();
    EXPECT_TRUE(windows.activated.empty());
}

TEST_F(PanelInteractionLifecycleTest, RestoreActivatesNothingWhenNotAskedOrNotPossible)
{
    struct Case {
        const char *name;
        ActiveApplication app;
        bool restoreFocus;
    };
    const Case cases[] = {
        {"not asked", editor, false},
        {"same identifier as this application", {editor.pid, "me.melnor.tavrix", "Tavrix"}, true},
        {"no process id to find its windows by", {0, "org.example.Viewer", "Viewer"}, true},
        {"no window of it left", {555, "org.example.Gone", "Gone"}, true},
    };
    windows.focused = editorWindow;
    for (const Case &c : cases) {
        watcher.activate(c.app);
        panel.begin(QStringLiteral("visible"));
        panel.end(c.restoreFocus, QStringLiteral("dismissed"))();
        EXPECT_TRUE(windows.activated.empty()) << c.name;
    }
}

TEST_F(PanelInteractionLifecycleTest, NoIdentifierOnEitherSideCountsAsThisApplication)
{
    PanelInteractionLifecycle nameless(QStringLiteral("panel.appDock"), tracker, &windows, QString());
    watcher.activate({200, "", ""});
    windows.focused = terminalWindow;
    nameless.begin(QStringLiteral("visible"));
    nameless.end(true, QStringLiteral("dismissed"))();
    EXPECT_TRUE(windows.activated.empty());

    bringToFront(terminal, terminalWindow);
    nameless.begin(QStringLiteral("visible"));
    nameless.end(true, QStringLiteral("dismissed"))();
    EXPECT_EQ(windows.activated, std::vector<WindowId>{terminalWindow}) << "one side has an identifier";
}

TEST(PanelInteractionLifecycle, ARestoreOutlivingItsPanelDoesNothing)
{
    tavrix::test::FakeActiveApplicationWatcher watcher;
    watcher.front = editor;
    FrontmostAppTracker tracker(4242);
    tracker.start(watcher);
    tavrix::test::FakeWindowSystem windows;
    windows.windows[editorWindow] = {editor.pid, QRect(0, 0, 800, 600)};
    windows.focused = editorWindow;
    PanelInteractionLifecycle::FocusRestore restore;
    {
        PanelInteractionLifecycle panel(QStringLiteral("panel.clipboard"), tracker, &windows, QString());
        panel.begin(QStringLiteral("visible"));
        restore = panel.end(true, QStringLiteral("dismissed"));
    }
    restore();
    EXPECT_TRUE(windows.activated.empty());
}
