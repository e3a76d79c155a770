#pragma once

#include <QObject>

class QWindow;

namespace tavrix {

// The window manager may activate a window that a modal question blocks (openbox does at a click
// on it) while the question stays on top: Qt gives the blocked window no keys, and the keyboard
// then reached no window until the question was clicked. While one of these lives, a blocked
// window that is activated hands the activation to the question that blocks it. Main thread only.
class ModalHandoff : public QObject {
    Q_OBJECT
public:
    ModalHandoff();

    // The visible modal window that keeps `window` from input and is itself free, if any.
    static QWindow *blockerOf(QWindow &window);

private:
    static void follow(QWindow *focus);
};

} // namespace tavrix
