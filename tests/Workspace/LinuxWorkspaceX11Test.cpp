#include "Platform/Workspace/LinuxWorkspace.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

using tavrix::platform::LinuxWorkspace;
using tavrix::platform::RunningApplication;
using tavrix::test::TestWindow;
using tavrix::test::XDisplay;

namespace {

// Process ids that no real process uses here: the windows only claim them.
constexpr qint64 kEditorPid = 7101;
constexpr qint64 kViewerPid = 7102;

std::optional<RunningApplication> find(const std::vector<RunningApplication> &applications, qint64 pid)
{
    for (const auto &application : applications) {
        if (application.pid == pid)
            return application;
    }
    return std::nullopt;
}

} // namespace

TEST(LinuxWorkspaceX11, ListsApplicationsByProcessWithTheirWindowClassAndTheActiveOne)
{
    XDisplay display;
    ASSERT_TRUE(display.waitForWindowManager());
    TestWindow editor(display.get(), QRect(0, 0, 300, 200), kEditorPid, "TavrixEditor");
    ASSERT_TRUE(editor.showAndWaitUntilManaged());
    TestWindow editorSecond(display.get(), QRect(20, 20, 300, 200), kEditorPid, "TavrixEditor");
    ASSERT_TRUE(editorSecond.showAndWaitUntilManaged());
    TestWindow viewer(display.get(), QRect(40, 40, 300, 200), kViewerPid, "TavrixViewer");
    ASSERT_TRUE(viewer.showAndWaitUntilManaged());

    LinuxWorkspace workspace(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
    const auto running = workspace.runningApplications();
    ASSERT_EQ(running.size(), 2u);
    const auto editorApp = find(running, kEditorPid);
    ASSERT_TRUE(editorApp);
    EXPECT_EQ(editorApp->wmClass, QStringLiteral("TavrixEditor"));
    EXPECT_TRUE(editorApp->desktopFile.isEmpty()) << "no process with that id was started by GIO";
    // openbox focuses a newly mapped window: the viewer is in front.
    ASSERT_TRUE(workspace.frontmostApplication());
    EXPECT_EQ(workspace.frontmostApplication()->pid, kViewerPid);

    // Hiding minimises every window of the application; activating brings them back, in front.
    EXPECT_TRUE(workspace.hide(*editorApp));
    EXPECT_TRUE(editor.waitUntil([&] { return editor.isMinimised() && editorSecond.isMinimised(); }));
    EXPECT_FALSE(viewer.isMinimised());
    EXPECT_TRUE(workspace.activate(*editorApp));
    EXPECT_TRUE(editor.waitUntil([&] {
        const auto front = workspace.frontmostApplication();
        return !editor.isMinimised() && !editorSecond.isMinimised() && front && front->pid == kEditorPid;
    }));
}
