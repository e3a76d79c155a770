#pragma once

#include "DAVev/Screenshot/AnnotationObject.h"
#include "DAVev/Screenshot/CaptureTool.h"

#include <functional>
#include <optional>
#include <vector>

namespace tavrix {

// The annotations of a capture canvas and every rule that changes them: creating, selecting,
// moving, recolouring, deleting, undo and the life of the text editor. Canvas y-up points;
// the widget turns events into these calls and opens the editor through `editor`.
class AnnotationEditing {
public:
    using Objects = std::vector<AnnotationObject>;
    enum class Drag { none, creating, moveObject };

    // The one text editor the canvas shows; all set by the canvas.
    struct TextEditor {
        std::function<void(const AnnotationObject &, const RGBAColor &)> open;
        std::function<QString()> text;
        std::function<void()> close;
        std::function<void(const RGBAColor &)> recolour;
    };

    static QRectF boundingRect(const AnnotationObject &object);
    // A text frame kept 2 points inside `region`; the second bound wins where both cannot hold.
    static QRectF clampBox(const QRectF &rect, const QRectF &region);
    // The bubble of a callout over `area`, for a content of `content` points.
    static QRectF bubbleRect(const QRectF &area, const QSizeF &content, const QRectF &region);

    TextEditor editor;
    std::function<void()> onRequestMoveTool;
    std::function<void()> onCancel;
    std::function<void()> changed;

    const Objects &objects() const { return m_objects; }
    const std::vector<Objects> &undoStack() const { return m_undoStack; }
    const std::optional<AnnotationObject> &current() const { return m_current; }
    const std::optional<QUuid> &selectedID() const { return m_selectedID; }
    const std::optional<QUuid> &editingID() const { return m_editingID; }
    bool editingDiscardIfEmpty() const { return m_editingDiscardIfEmpty; }
    bool isEditing() const { return m_editingID.has_value(); }
    Drag drag() const { return m_drag; }
    const AnnotationObject *find(const QUuid &id) const;
    const AnnotationObject *selected() const;
    const AnnotationObject *editing() const;

    CaptureTool tool() const { return m_tool; }
    // Every assignment commits an open editor; a tool other than move drops the selection.
    void setTool(CaptureTool tool);
    RGBAColor strokeColor = RGBAColor::blue;
    double strokeWidth = 4;
    bool fillMode = false;

    // A press while the editor is open only closes it.
    void pressWhileEditing();
    // A press with a drawing tool in `region`.
    void pressWithTool(const QPointF &pointer, const QRectF &region);
    // A press with the move tool, handles aside: false when no annotation lies under it.
    bool pressWithMoveTool(const QPointF &pointer);
    void dragged(const QPointF &pointer);
    void released(const QRectF &region);

    void beginEditing(const QUuid &objectID, bool discardIfEmpty);
    void commitText();
    // The editor moved or resized its text frame.
    void editorFrameChanged(const QRectF &frame);

    // Stores the colour and recolours the edited or selected annotation.
    void setColor(const RGBAColor &color);
    void undoLast();
    void clearAll();
    void deleteSelected();
    // Always handled: leaves the editor, then a drawing tool, then cancels.
    bool handleEscape();

private:
    AnnotationObject *findMutable(const std::optional<QUuid> &id);
    void pushSnapshot();
    AnnotationObject newRecord(AnnotationKind kind, std::vector<QPointF> points) const;
    void keepCurrent(AnnotationObject record, const QRectF &region);
    void notify();

    Objects m_objects;
    std::vector<Objects> m_undoStack;
    std::optional<AnnotationObject> m_current;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_editingID;
    bool m_editingDiscardIfEmpty = false;
    Drag m_drag = Drag::none;
    QPointF m_dragOrigin;
    QPointF m_moveLast;
    CaptureTool m_tool = CaptureTool::move;
};

} // namespace tavrix
