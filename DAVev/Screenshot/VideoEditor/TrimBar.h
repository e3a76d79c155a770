#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoEditorState.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix {

// The filmstrip under the toolbar: the cut-off parts dimmed, the kept part framed, the play
// head, and two handles that write the trim fractions of the editor's state as they are
// dragged. Each drag is measured from its press, so a handle pushed against a limit follows
// the pointer again as soon as the pointer is back inside.
class TrimBar final : public QWidget {
public:
    static constexpr double handleWidth = 16;
    static constexpr double handleReach = 8;
    static constexpr int barHeight = 60;

    TrimBar(VideoEditorState &state, std::function<double()> minGap, QWidget *parent = nullptr);

    // Where a handle lies, in the bar's coordinates.
    QRectF startHandleRect() const;
    QRectF endHandleRect() const;

    // Called with the handle's new fraction after each write.
    std::function<void(double)> onScrub;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Handle { start, end };
    QRectF handleRect(double fraction) const;
    void dragTo(double pointerX);
    void paintFilmstrip(QPainter &painter) const;
    void paintHandle(QPainter &painter, const QRectF &rect) const;

    VideoEditorState &m_state;
    std::function<double()> m_minGap;
    std::optional<Handle> m_dragged;
    double m_pressX = 0;
    double m_base = 0;
};

} // namespace tavrix
