#pragma once

#include "DAVev/Screenshot/AnnotationEditing.h"
#include "DAVev/Screenshot/AnnotationPainter.h"
#include "DAVev/Screenshot/CaptureSelection.h"
#include "DAVev/Screenshot/CaptureTool.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix {

class ResizableTextBox;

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

    CaptureTool tool() const { return m_annotations.tool(); }
    // Every assignment commits an open editor (see AnnotationEditing).
    void setTool(CaptureTool tool);
    // Plain stores for new annotations; `setColor` also recolours the edited or selected one.
    const RGBAColor &strokeColor() const { return m_annotations.strokeColor; }
    void setStrokeColor(const RGBAColor &color) { m_annotations.strokeColor = color; }
    double strokeWidth() const { return m_annotations.strokeWidth; }
    void setStrokeWidth(double width) { m_annotations.strokeWidth = width; }
    bool fillMode() const { return m_annotations.fillMode; }
    void setFillMode(bool fill) { m_annotations.fillMode = fill; }
    void setColor(const RGBAColor &color) { m_annotations.setColor(color); }
    void undoLast() { m_annotations.undoLast(); }
    void clearAll() { m_annotations.clearAll(); }
    void deleteSelected() { m_annotations.deleteSelected(); }
    const AnnotationEditing &annotations() const { return m_annotations; }
    ResizableTextBox *editBox() const;

    // The region with its annotations at the still's pixels (an open editor is committed
    // first); none without a region.
    std::optional<QImage> renderResult();
    // The region of the still alone, expanded outwards to whole pixels; the editor stays open.
    std::optional<QImage> renderBaseSelection() const;

    bool hasSelection() const { return m_selection.hasSelection(); }
    const QRectF &selection() const { return m_selection.selection(); }
    bool isAnnotating() const { return m_selection.mode() == CaptureSelection::Mode::annotating; }
    double pixelScale() const;
    double pixelScaleY() const;
    QSizeF canvasSize() const;

    void commitSelection(const QRectF &rect);
    void enterImageMode();
    // Reports the region again, as where it is on screen changes with the window it is in.
    void reportSelectionAgain();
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
    void wireAnnotations();
    void openEditor(const AnnotationObject &object, const RGBAColor &color);
    void closeEditor();
    AnnotationScene scene();
    void paintObjects(QPainter &painter, const std::optional<QUuid> &skip);
    void paintSelectionPhase(QPainter &painter) const;
    void paintRegion(QPainter &painter);
    void paintEditingChrome(QPainter &painter) const;
    void paintRegionChrome(QPainter &painter) const;
    void paintSelectionMark(QPainter &painter) const;
    void paintCountdown(QPainter &painter) const;

    QImage m_still;
    platform::Scheduler &m_scheduler;
    CaptureSelection m_selection;
    AnnotationEditing m_annotations;
    QPointer<ResizableTextBox> m_editBox;
    // Made on first use; a failure is not retried.
    QImage m_pixelated;
    bool m_pixelationTried = false;
    std::optional<int> m_countdown;
    QPointF m_mouse;
    bool m_hasMouse = false;
};

} // namespace tavrix
