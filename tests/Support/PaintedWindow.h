#pragma once

#include <QImage>
#include <QPoint>

typedef struct _XDisplay Display;

namespace tavrix::test {

// An unmanaged window on the test display that shows a picture pixel for pixel, standing in
// for another application's content in capture tests.
class PaintedWindow {
public:
    PaintedWindow(const QPoint &position, const QImage &picture);
    ~PaintedWindow();
    PaintedWindow(const PaintedWindow &) = delete;
    PaintedWindow &operator=(const PaintedWindow &) = delete;

    unsigned long id() const { return m_window; }
    // Puts the window under every other, as another application's window behind ours; returns
    // once the server has done it.
    void lower();
    // Shows another picture of the same size; returns once the server has it.
    void paint(const QImage &picture);
    // The root's pixels of a rectangle, as the screen shows them now.
    static QImage rootPixels(Display *display, const QRect &area);

    // A picture whose left half is `colour` and whose right half is a 1-pixel black and white checkerboard.
    static QImage halfAndChecker(const QSize &size, QRgb colour);
    // Every pixel of `area` black or white and unlike its right and lower neighbours.
    static bool isChecker(const QImage &image, const QRect &area);

private:
    Display *m_display = nullptr;
    unsigned long m_window = 0;
};

} // namespace tavrix::test
