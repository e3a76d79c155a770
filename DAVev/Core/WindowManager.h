#pragma once

#include "Platform/Desktop/WindowSystem.h"
#include "Platform/Workspace/Workspace.h"

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

namespace tavrix {

// Moves and resizes the focused window of the application the user was working in: halves,
// quarters, the whole work area or the centre, and into or out of full screen. It acts on the
// frontmost application, or on the one that was frontmost before this one when this one is.
//
// The arithmetic works, as the window system of the original platform does, with the origin
// at the bottom left of the primary screen and y growing upwards; the X server's frames are
// converted to that space and back, and rounded to whole pixels only at the end.
class WindowManager {
public:
    enum class Slot { left, right, top, bottom, maximize, center, topLeft, topRight, bottomLeft, bottomRight };
    // The process id of the last application other than this one that was frontmost.
    using PreviousApplication = std::function<std::optional<qint64>()>;

    WindowManager(platform::Workspace &workspace, platform::WindowSystem &windows, PreviousApplication previous);

    void place(Slot slot);
    void enterNewDesktop();

    // The frame of `slot` inside the visible frame, for a window of `currentSize` (when known).
    static QRectF targetFrame(Slot slot, const QRectF &visible, std::optional<QSizeF> currentSize);
    // Converts between bottom-left and top-left origins (the same formula both ways).
    static QRectF flipY(const QRectF &rect, double primaryHeight);
    // The height of the first screen at origin (0, 0), else of the first screen, else 0.
    static double primaryHeight(const std::vector<platform::ScreenArea> &screens);
    // Whole pixels with each edge rounded, so that neighbouring slots share their edge.
    static QRect toPixels(const QRectF &rect);

private:
    struct Screen {
        QRectF frame;
        QRectF visibleFrame;
    };

    std::optional<qint64> targetApp();
    std::optional<platform::WindowSystem::WindowId> focusedWindow();
    std::optional<QRectF> currentNSFrame(platform::WindowSystem::WindowId window, double primary);
    // The screen holding the window's centre, else the first one.
    static std::optional<Screen> screen(const std::optional<QRectF> &windowFrame,
                                        const std::vector<platform::ScreenArea> &areas);
    bool ensureTrusted();

    platform::Workspace &m_workspace;
    platform::WindowSystem &m_windows;
    PreviousApplication m_previous;
};

} // namespace tavrix
