#include "DAVev/Lifecycle/InteractionLifecycle.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using tavrix::InteractionLifecycle;

namespace {

struct Window {
    QLineEdit field;
    Window()
    {
        field.show();
        field.activateWindow();
        field.setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&field));
    }
    void press(Qt::Key key) { QTest::keyClick(field.windowHandle(), key); }
};

} // namespace

TEST(LocalMonitor, EscapeIsSeenOnceAndSwallowedWhileTheInteractionLives)
{
    Window window;
    InteractionLifecycle lifecycle(QStringLiteral("panel.permissionGate"));
    lifecycle.begin(QStringLiteral("visible"));
    int escapes = 0;
    lifecycle.addLocalMonitor({QEvent::KeyPress}, [&](QEvent &event) {
        if (static_cast<QKeyEvent &>(event).key() != Qt::Key_Escape)
            return false;
        ++escapes;
        return true;
    });
    window.press(Qt::Key_A);
    window.press(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(window.field.text(), QStringLiteral("a"));

    lifecycle.end(QStringLiteral("dismissed"));
    window.press(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}

TEST(LocalMonitor, AHandlerThatEndsItsInteractionRemovesItselfSafely)
{
    Window window;
    InteractionLifecycle lifecycle(QStringLiteral("panel.launcher"));
    lifecycle.begin(QStringLiteral("visible"));
    int seen = 0;
    lifecycle.addLocalMonitor({QEvent::KeyPress}, [&](QEvent &) {
        ++seen;
        lifecycle.end(QStringLiteral("dismissed"));
        return true;
    });
    window.press(Qt::Key_Escape);
    window.press(Qt::Key_B);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(window.field.text(), QStringLiteral("b"));
}

TEST(LocalMonitor, NothingIsInstalledWhileIdle)
{
    Window window;
    InteractionLifecycle lifecycle(QStringLiteral("panel.launcher"));
    int seen = 0;
    lifecycle.addLocalMonitor({QEvent::KeyPress}, [&](QEvent &) { return ++seen > 0; });
    window.press(Qt::Key_C);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(window.field.text(), QStringLiteral("c"));
}
