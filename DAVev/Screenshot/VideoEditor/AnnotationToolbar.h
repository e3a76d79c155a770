#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoEditorState.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace tavrix {

// The row above the trim bar: the six tools, the colours and thicknesses of the tools that use
// them, undo, clear and, with a selection, delete. Keeps no state: it writes tool, colour and
// thickness into the editor's state and asks the owner for the rest.
class AnnotationToolbar final : public QWidget {
public:
    struct Actions {
        std::function<void(VideoTool)> onTool;
        std::function<void()> onDelete;
        std::function<void()> onUndo;
        std::function<void()> onClear;
    };
    enum class Item { tool, divider, swatch, thickness, undo, clear, remove };
    struct Control {
        Item item;
        int index = 0;
        QRectF rect;
    };

    AnnotationToolbar(VideoEditorState &state, Actions actions, QWidget *parent = nullptr);

    // The controls shown for the state as it stands, left to right.
    std::vector<Control> controls() const;
    // Lays the row out again after the state changed.
    void refresh();
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintControl(QPainter &painter, const Control &control) const;
    void paintTile(QPainter &painter, const QRectF &rect, bool current) const;
    void activate(const Control &control);
    QString toolTipOf(const Control &control) const;

    VideoEditorState &m_state;
    Actions m_actions;
};

} // namespace tavrix
