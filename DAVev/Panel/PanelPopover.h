#pragma once

#include <QPainterPath>
#include <QWidget>

namespace tavrix {

// A popover window under an anchor: a frameless popup with a rounded opaque body and an arrow
// pointing up at the anchor, closed by a click outside (which goes no further) or by `close`.
// A subclass lays its content out inside `contentMargins` and calls `fitToContent` once built.
class PanelPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int arrowHeight = 8;

    explicit PanelPopover(QWidget *parent = nullptr);
    ~PanelPopover() override;

    // Shows it below `anchor` (global coordinates), the arrow's tip on it.
    void popUp(const QPoint &anchor);

    // The room the arrow takes above the body, with `inset` on every side.
    static QMargins contentMargins(int inset);
    // The body's colour, for what fades over it.
    static QColor ground();

signals:
    // Closed, whatever closed it.
    void dismissed();

protected:
    // Sizes the window to its layout and cuts it to the outline.
    void fitToContent();

    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QPainterPath outline(const QRectF &area);
};

} // namespace tavrix
