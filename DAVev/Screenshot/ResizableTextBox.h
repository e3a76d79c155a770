#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QPlainTextEdit;

namespace tavrix {

class PanelTextEdit;

// The in-place editor of a text or callout annotation: a transparent plain-text view with a
// 12-point margin to drag the box by and eight round handles on the text frame to resize it.
// Frames are y-up points of the owner (a canvas `ownerHeight` points high). Return adds a
// line; Escape asks to finish. A paste or drop past the text fields' bound is refused, and
// says so under the box.
class ResizableTextBox : public QWidget {
    Q_OBJECT
public:
    static constexpr double margin = 12;
    static constexpr double textInset = 8;

    ResizableTextBox(const QRectF &box, const QColor &color, double fontSize, double ownerHeight, QWidget *parent);

    QPlainTextEdit *textView() const;
    QWidget *handle(int index) const { return m_handles[size_t(index)]; }
    std::function<void()> onCommit;
    // The new text frame, after every move or resize step.
    std::function<void(const QRectF &)> onFrameChange;

    // The box's frame: the text frame grown by the margin.
    const QRectF &boxFrame() const { return m_frame; }
    QRectF textFrame() const;
    void setTextColor(const QColor &color);

    // `frame` after handle n moved by `delta` (y-up), never under 94 × 60; the origin is not
    // corrected when a minimum applies.
    static QRectF resized(const QRectF &frame, int handle, const QSizeF &delta);
    void resizeBy(int handle, const QSizeF &delta);
    void moveBy(const QSizeF &delta);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFrame(const QRectF &frame);
    void layoutContents();
    void reportFrame();

    QRectF m_frame;
    double m_ownerHeight;
    PanelTextEdit *m_textView;
    std::array<QWidget *, 8> m_handles{};
    QPointF m_moveLast;
};

} // namespace tavrix
