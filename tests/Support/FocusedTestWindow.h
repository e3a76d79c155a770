#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

typedef struct _XDisplay Display;

namespace tavrix::test {

// A plain X window on the test display that holds the input focus and records the keys it
// receives, standing in for "the front application" of the x11 tests.
class FocusedTestWindow {
public:
    FocusedTestWindow();
    // Covering `area` in one colour (an X pixel value), as a light application would.
    FocusedTestWindow(const QRect &area, unsigned long background);
    // Standing in for another application: its WM_CLASS class, its title and its process.
    struct Identity {
        QString wmClass;
        QString title;
        qint64 pid = 0;
    };
    explicit FocusedTestWindow(const Identity &identity);
    ~FocusedTestWindow();
    FocusedTestWindow(const FocusedTestWindow &) = delete;
    FocusedTestWindow &operator=(const FocusedTestWindow &) = delete;

    // The keysym names of the key presses received since the last call, in order.
    QStringList takeKeyPresses();
    // The same, after waiting until `count` presses have arrived or `timeoutMs` has passed.
    QStringList waitForKeyPresses(int count, int timeoutMs = 5000);
    // As `waitForKeyPresses`, each press preceded by the modifiers held: "Shift+", "Ctrl+",
    // "Alt+", "Super+" in that order, as in "Ctrl+v".
    QStringList waitForChords(int count, int timeoutMs = 5000);
    unsigned long window() const { return m_window; }
    // True once the window holds the input focus (given back after a panel closes, say),
    // false when `timeoutMs` passes first.
    bool waitForFocus(int timeoutMs = 5000);
    // Whether the keyboard is back with this window after a panel or overlay closed: it holds
    // the focus again, and a key typed now reaches it.
    ::testing::AssertionResult keyboardIsBack();
    // The root positions of the button presses received, once `count` have arrived or
    // `timeoutMs` has passed.
    QList<QPoint> waitForClicks(int count, int timeoutMs = 5000);

private:
    void create(const QRect &area, unsigned long background, const Identity *identity);
    QStringList takePresses(bool withModifiers);
    QStringList waitFor(int count, int timeoutMs, bool withModifiers);

    Display *m_display = nullptr;
    unsigned long m_window = 0;
};

} // namespace tavrix::test
