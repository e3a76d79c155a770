#pragma once

#include "DAVev/Screenshot/CaptureSelection.h"
#include "DAVev/Screenshot/CaptureTool.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix {

namespace platform {
class Scheduler;
}

// The full-screen canvas of a capture: the frozen still of one screen, on which the user drags
// out a region (or clicks an offered window) with a loupe and a size readout, then annotates
// it. Geometry is y-up canvas points; CaptureSelection holds the rules, this widget turns Qt's
// events into its calls and paints. Main thread only.
class InlineCaptureView : public QWidget {
    Q_OBJECT
public:
    // `still` carries its device pixel ratio (pixel width / point width): the canvas is the
    // still's size in points.
    InlineCaptureView(const QImage &still, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    // The region as it changes, in global y-up points; only while the canvas is in a window.
    std::function<void(const QRectF &)> onSelectionRectChanged;
    std::function<void()> onDoubleClickCopy;
    std::function<void()> onCancel;
    std::function<void()> onSelectionCommitted;
    std::function<void()> onRequestMoveTool;
    std::function<void(const PickableWindow &)> onWindowPicked;

    bool dimsBeforeSelection = false;
    void setPickableWindows(std::vector<PickableWindow> windows);
    void setCountdown(std::optional<int> countdown);
    std::optional<int> countdown() const { return m_countdown; }

    CaptureTool tool() const { return m_tool; }
    void setTool(CaptureTool tool);

    bool hasSelection() const { return m_selection.hasSelection(); }
    const QRectF &selection() const { return m_selection.selection(); }
    bool isAnnotating() const { return m_selection.mode() == CaptureSelection::Mode::annotating; }
    double pixelScale() const;
    double pixelScaleY() const;
    QSizeF canvasSize() const;

    void commitSelection(const QRectF &rect);
    void enterImageMode();
    // Escape: leaves a drawing tool for the move tool, else cancels. Always handled.
    bool handleEscape();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointF canvasPoint(const QPointF &widgetPoint) const;
    void press(const QPointF &widgetPoint, int clickCount);
    void reportSelection(const QRectF &canvasRect);
    void updateCursor();
    void paintSelectionPhase(QPainter &painter) const;
    void paintRegionChrome(QPainter &painter) const;
    void paintCountdown(QPainter &painter) const;

    QImage m_still;
    platform::Scheduler &m_scheduler;
    CaptureSelection m_selection;
    CaptureTool m_tool = CaptureTool::move;
    std::optional<int> m_countdown;
    QPointF m_mouse;
    bool m_hasMouse = false;
};

} // namespace tavrix
