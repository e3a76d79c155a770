#pragma once

#include "Platform/Desktop/OverrideRedirectWindow.h"

namespace tavrix {

// The full-screen window of a capture: covers one screen's frame exactly and holds the canvas.
// It has no X background, so nothing is cleared between mapping and the first paint and the
// screen never flashes.
class OverlayWindow : public platform::OverrideRedirectWindow {
    Q_OBJECT
public:
    // `frame` in Qt's global points; the window takes `canvas` as its only child.
    OverlayWindow(QWidget *canvas, const QRect &frame);

    QWidget *canvas() const { return m_canvas; }

    // Shows the window on top, makes it Qt's active window and grabs the keyboard at window
    // level (keys still reach whichever widget inside has the focus). False when the grab failed.
    bool present();
    // Releases the grab and unmaps.
    void dismiss();
    // Releases the grab and goes under every other window, still mapped, so that a managed
    // window (the permission gate) can be seen and used. `present` brings it back.
    void stepAside();

private:
    QWidget *m_canvas;
};

} // namespace tavrix
