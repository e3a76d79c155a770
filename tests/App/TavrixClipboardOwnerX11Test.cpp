#include "DAVev/Launcher/PanelController.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/XDisplay.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::ClipboardOwner;
using tavrix::test::FocusedTestWindow;
using tavrix::test::patienceMs;
using tavrix::test::XDisplay;

namespace {

// The real application beside a program that holds CLIPBOARD and PRIMARY and never answers.
class TavrixClipboardOwnerX11 : public ::testing::Test {
protected:
    static constexpr QSize scratchpad{380, 440};
    static constexpr QSize shelf{340, 460};

    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_NO_FATAL_FAILURE(AppProcess::startReady(m_app, m_runtime, m_bus.address()));
    }

    void TearDown() override
    {
        if (HasFailure())
            AppProcess::printLog();
        AppProcess::terminate(m_app);
    }

    std::optional<unsigned long> shownWindow(QSize size) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(window) && m_display.size(window) == size)
                return window;
        return std::nullopt;
    }

    static bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, patienceMs); }
    // The pastes the log says went unanswered.
    static qsizetype unanswered() { return AppProcess::log().count("paste: the clipboard's owner did not answer"); }

    // Left Alt with the key at an XKB position, again until the front window no longer gets it.
    bool pressUntilTaken(const char *keyName)
    {
        const QString key = QStringLiteral("#%1").arg(m_display.keycodeAt(keyName));
        // The launcher's taps and Escapes reach the front window as well.
        m_front.takeKeyPresses();
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!XDisplay::postKeys({"down:Alt_L", "down:" + key, "up:" + key, "up:Alt_L"}))
                return false;
            if (m_front.waitForKeyPresses(2, 2000).size() < 2)
                return true;
        }
        return false;
    }

    // Opens a tool panel by its chord and answers its window.
    std::optional<unsigned long> open(const char *keyName, QSize size)
    {
        std::optional<unsigned long> window;
        if (!pressUntilTaken(keyName) || !waitUntil([&] { return (window = shownWindow(size)).has_value(); }))
            return std::nullopt;
        return window;
    }

    // How long the launcher's chord takes to bring its window right after `before`; the launcher
    // is put away again afterwards.
    qint64 launcherAnswersMs(const std::function<void()> &before)
    {
        const QSize launcher = PanelController::windowSize(1.0, false);
        before();
        QElapsedTimer answering;
        answering.start();
        const bool shown = XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"})
                           && waitUntil([&] { return shownWindow(launcher).has_value(); });
        const qint64 elapsed = shown ? answering.elapsed() : patienceMs;
        if (!XDisplay::postKeys({"down:Escape", "up:Escape"}) || !waitUntil([&] { return !shownWindow(launcher); }))
            return patienceMs;
        return elapsed;
    }

    XDisplay m_display;
    QTemporaryDir m_runtime;
    test::PrivateBus m_bus;
    FocusedTestWindow m_front;
    QProcess m_app;
};

} // namespace

// Stash, Ctrl+V into the scratchpad and a middle click into it each ask the hung program, and
// the launcher's chord still answers at once; SIGTERM during a read ends the application soon.
TEST_F(TavrixClipboardOwnerX11, AnOwnerThatNeverAnswersHoldsUpNeitherThePanelsNorTheQuit)
{
    // The sanitised build's chord takes a while of its own, and a loaded machine adds more;
    // a read held on the main thread would take seconds. The release build answers within 0.3 s.
    constexpr qint64 allowance = 500;
    const qint64 idle = launcherAnswersMs([] {});
    const auto owner = ClipboardOwner::silent();
    ASSERT_TRUE(owner->owns());

    const std::optional<unsigned long> dropShelf = open("AB05", shelf);
    ASSERT_TRUE(dropShelf) << "Alt+B showed no drop shelf";
    const QRect shelfFrame = m_display.geometry(*dropShelf);
    // The stash button sits at the footer's left end.
    const qint64 stashing = launcherAnswersMs([&] { m_display.clickAt(shelfFrame.topLeft() + QPoint(40, 437)); });
    EXPECT_LT(stashing - idle, allowance) << "the chord took " << stashing << " ms after Stash, " << idle << " ms before";
    EXPECT_TRUE(AppProcess::waitForLogLine("stash: the clipboard's owner did not answer"));

    std::optional<unsigned long> note = open("AB06", scratchpad);
    ASSERT_TRUE(note) << "Alt+N showed no scratchpad";
    const qint64 pasting = launcherAnswersMs([] { XDisplay::postKeys({"down:Control_L", "down:v", "up:v", "up:Control_L"}); });
    EXPECT_LT(pasting - idle, allowance) << "the chord took " << pasting << " ms after Ctrl+V, " << idle << " ms before";
    EXPECT_TRUE(waitUntil([] { return unanswered() == 1; })) << "the paste was not told";

    note = open("AB06", scratchpad);
    ASSERT_TRUE(note) << "Alt+N showed no scratchpad again";
    const QPoint inside = m_display.geometry(*note).center();
    const qint64 middle = launcherAnswersMs([&] { m_display.clickAt(inside, 2); });
    EXPECT_LT(middle - idle, allowance) << "the chord took " << middle << " ms after a middle click, " << idle << " ms before";
    EXPECT_TRUE(waitUntil([] { return unanswered() == 2; })) << "the middle click was not told";

    note = open("AB06", scratchpad);
    ASSERT_TRUE(note) << "Alt+N showed no scratchpad a third time";
    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:v", "up:v", "up:Control_L"}));
    QTest::qWait(200);
    QElapsedTimer ending;
    ending.start();
    EXPECT_EQ(AppProcess::terminate(m_app), 0);
    EXPECT_LT(ending.elapsed(), 3000) << "SIGTERM during a read";
}
