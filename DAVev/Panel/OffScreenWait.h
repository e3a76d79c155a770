#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// X11 hands back the pixels a window covered until the server has unmapped it and what lay
// beneath has been drawn again: a still of the screen waits here for a window of ours to go.
class OffScreenWait {
public:
    // How long the wait lasts at most for the window to leave the screen, and then for what it
    // covered to be drawn again.
    static constexpr double unmapBound = 1;
    static constexpr double repaintWait = 0.05;

    // Resumes once `window` has left the screen; at once for a window never shown.
    static QCoro::Task<void> until(QPointer<QWidget> window, platform::Scheduler &scheduler);
};

} // namespace tavrix
