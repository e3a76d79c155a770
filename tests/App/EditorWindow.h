#pragma once

#include "tests/Support/AppProcess.h"
#include "tests/Support/Patience.h"
#include "tests/Support/XDisplay.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tavrix::test {

// The application's video editor window once a stopped take is in it: its content is 960 × 720.
inline std::optional<unsigned long> editorWindow(const XDisplay &display, qint64 pid)
{
    std::optional<unsigned long> found;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (const unsigned long window : display.windowsOfProcess(pid))
                if (display.isViewable(window) && display.size(window) == QSize(960, 720))
                    found = window;
            return found.has_value();
        },
        patienceMs);
    return shown ? found : std::nullopt;
}

// Return in the editor's ready face once it has the keyboard: the take is saved as it stands.
inline ::testing::AssertionResult saveTakeInEditor(const XDisplay &display, qint64 pid)
{
    if (!AppProcess::waitForLogLine("[record] editor source attached tavrix_rec_"))
        return ::testing::AssertionFailure() << "the take never reached the editor";
    const std::optional<unsigned long> editor = editorWindow(display, pid);
    if (!editor)
        return ::testing::AssertionFailure() << "no editor window";
    if (!QTest::qWaitFor([&] { return display.activeWindow() == *editor; }, patienceMs))
        return ::testing::AssertionFailure() << "the editor did not take the keyboard";
    if (!XDisplay::postKeys({"down:Return", "up:Return"}) || !AppProcess::waitForLogLine("[record] export start range="))
        return ::testing::AssertionFailure() << "Return did not save";
    return ::testing::AssertionSuccess();
}

} // namespace tavrix::test
