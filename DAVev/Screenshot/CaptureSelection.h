#pragma once

#include "DAVev/Screenshot/WindowEnumerator.h"

#include <QPointF>
#include <QRectF>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tavrix {

// What the pointer does to a capture canvas's region, in canvas y-up points: drag out a region,
// pick an offered window, move the region or resize it by its eight handles. The canvas widget
// only turns Qt events into these calls.
class CaptureSelection {
public:
    enum class Mode { selecting, annotating };
    enum class DragKind { regionResize, none, creating, region, moveObject };
    struct Drag {
        DragKind kind = DragKind::none;
        int handle = 0; // of regionResize
    };

    // Handle n of a rectangle: 0 (minX, minY), 1 (midX, minY), 2 (maxX, minY), 3 (minX, midY),
    // 4 (maxX, midY), 5 (minX, maxY), 6 (midX, maxY), 7 (maxX, maxY).
    static std::array<QPointF, 8> handlePositions(const QRectF &rect);
    // `before` with the edges handle n carries moved to `pointer`, normalised.
    static QRectF resized(const QRectF &before, int handle, const QPointF &pointer);
    static QRectF spanned(const QPointF &a, const QPointF &b);
    static QRectF normalised(const QRectF &rect);

    // The region as it changes, in canvas points (the canvas reports it in global points).
    std::function<void(const QRectF &)> onSelectionRectChanged;
    std::function<void()> onSelectionCommitted;
    std::function<void()> onDoubleClickCopy;
    std::function<void(const PickableWindow &)> onWindowPicked;
    std::vector<PickableWindow> pickableWindows; // front-most first

    Mode mode() const { return m_mode; }
    const QRectF &selection() const { return m_selection; }
    // A region exists when both sides exceed 2 points.
    bool hasSelection() const { return m_selection.width() > 2 && m_selection.height() > 2; }
    const std::optional<PickableWindow> &hoverWindow() const { return m_hover; }
    Drag drag() const { return m_drag; }
    // Whether an offered window shows under the pointer: windows offered, still selecting and
    // no selection at all.
    bool showsHover() const;

    // The region's first handle within reach of the pointer.
    std::optional<int> handleAt(const QPointF &pointer) const;
    // Whether a press of `clickCount` there copies (a double click inside a region).
    bool copiesOn(const QPointF &pointer, int clickCount) const;

    void mouseMoved(const QPointF &pointer);
    // `moveTool`: the annotating canvas's tool is the move tool.
    void mouseDown(const QPointF &pointer, int clickCount, bool moveTool);
    void mouseDragged(const QPointF &pointer);
    // False when a window was picked and nothing needs redrawing.
    bool mouseUp(const QPointF &pointer);

    void commitSelection(const QRectF &rect);
    // The whole canvas becomes the region, annotating; nothing is reported.
    void enterImageMode(const QRectF &bounds);

private:
    void report();
    std::optional<PickableWindow> windowAt(const QPointF &pointer) const;

    Mode m_mode = Mode::selecting;
    QRectF m_selection;
    Drag m_drag;
    QPointF m_dragOrigin;
    QRectF m_rectBeforeResize;
    QPointF m_moveLast;
    std::optional<PickableWindow> m_hover;
};

} // namespace tavrix
