#include "tests/Support/AuthenticatorAppFixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tavrix;
using tavrix::test::FocusedTestWindow;
using tavrix::test::patienceMs;
using tavrix::test::XDisplay;

namespace {

// The real application in English, its Markdown preview drawn without a GPU.
class TavrixModalX11 : public test::AuthenticatorAppFixture {
protected:
    void startForMarkdown()
    {
        QProcessEnvironment environment = this->environment();
        environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        environment.insert("LANGUAGE", "en");
        // Chromium inside Qt WebEngine is not instrumented: its sized deletes trip that check, and
        // the sanitizer cannot unwind the blocks it keeps until exit.
        environment.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":new_delete_type_mismatch=0:detect_leaks=0");
        start(environment);
    }

    bool waitUntilActive(unsigned long window) const
    {
        return QTest::qWaitFor([&] { return m_display.activeWindow() == window; }, patienceMs);
    }
};

// A click on the editor behind its own question: the window manager activates the editor, which
// the question blocks, and the keyboard goes on to the question. It once reached neither window.
TEST_F(TavrixModalX11, AClickOnTheEditorBehindItsQuestionLeavesTheKeysToTheQuestion)
{
    FocusedTestWindow front;
    startForMarkdown();
    ASSERT_TRUE(waitForHotkeys(1));
    ASSERT_TRUE(pressLeftAltChord(front, "AB07"));
    std::optional<unsigned long> editor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = shownWindowOtherThan(std::nullopt)).has_value(); }, patienceMs))
        << "Left Alt+M showed no editor";
    ASSERT_TRUE(waitUntilActive(*editor)) << "the editor did not take the keyboard";

    // A new document over an edited untitled one asks whether to save it.
    ASSERT_TRUE(XDisplay::postKeys({"down:x", "up:x", "down:Control_L", "down:n", "up:n", "up:Control_L"}));
    std::optional<unsigned long> question;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = shownWindowOtherThan(editor)).has_value(); }, patienceMs))
        << "Ctrl+N over an edited text asked nothing";
    ASSERT_TRUE(waitUntilActive(*question));

    const QRect frame = m_display.geometry(*editor);
    ASSERT_TRUE(m_display.clickAt(frame.topLeft() + QPoint(frame.width() / 5, frame.height() * 4 / 5)));
    EXPECT_TRUE(waitUntilActive(*question)) << "the editor kept the activation its question blocks";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*question); }, patienceMs)) << "Escape did not reach the question";
    EXPECT_TRUE(waitUntilActive(*editor)) << "the answered question left the keyboard nowhere";
}

} // namespace
