#pragma once

#include <QWidget>

#include <functional>

namespace tavrix {

// The ordinary titled window in which an existing image is annotated: the canvas centred on
// a dark backdrop. Its close button is the only way it reports closing; hiding it does not.
class AnnotationWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumWidth = 220;
    static constexpr double minimumHeight = 160;

    // `canvas` is `display` points large; the window is at least the minimum size.
    AnnotationWindow(QWidget *canvas, const QSizeF &display);

    std::function<void()> onClose = [] {};
    // The window manager places the window, frame and title bar included, only after it is
    // shown: where the canvas is on screen is known from then on.
    std::function<void()> onMoved = [] {};

    // Where a display of `display` points sits in a window of `container` points.
    static QPointF canvasOrigin(const QSizeF &container, const QSizeF &display);
    static QSizeF containerSize(const QSizeF &display);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
};

} // namespace tavrix
