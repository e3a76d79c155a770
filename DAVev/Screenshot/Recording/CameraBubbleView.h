#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace tavrix {

// The camera bubble's face: a black rounded rectangle with a light border, the camera picture
// filling it (cropped) once one arrives, and a resize grip at the bottom right while the bubble
// takes the mouse. Reports presses in its own y-up points; the bubble does the dragging.
class CameraBubbleView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QPointF &local)> pressed;
        std::function<void()> dragged;
        std::function<void()> released;
    };

    explicit CameraBubbleView(Callbacks callbacks, QWidget *parent = nullptr);

    bool isInteractive() const { return m_interactive; }
    // Cleared for good: the grip goes and presses are no longer reported.
    void lock();
    void setFrame(const QImage &frame);
    const QImage &frame() const { return m_frame; }
    // The rounded outline, in widget points.
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintPicture(QPainter &painter);

    Callbacks m_callbacks;
    QImage m_frame;
    bool m_interactive = true;
};

} // namespace tavrix
