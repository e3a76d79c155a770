#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace tavrix {

// The look of a capture toolbar button: a 36 × 32 frame with an 8-point rounded fill, a
// hover border, a scale about the centre and a small drop shadow.
class ToolbarButtonStyle {
public:
    static constexpr double frameWidth = 36;
    static constexpr double frameHeight = 32;
    static constexpr double radius = 8;
    // Room around the frame for the grown button and its shadow.
    static constexpr double overhang = 2;

    struct Look {
        QColor fill;
        QColor border;
        double scale = 1;
        double shadowOpacity = 0;
    };

    static Look look(bool hovering, bool selected, bool pressed);
    // The looks of the four hover × press corners mixed by their eased progress.
    static Look blend(bool selected, double hover, double press);
    // Draws the shadow, fill and border of `look` for a frame of `frame`, scaled about its centre.
    static void paint(QPainter &painter, const QRectF &frame, const Look &look);
    // A soft shadow of `shape` `radius` points wide, `drop` points down.
    static void paintShadow(QPainter &painter, const QRectF &shape, double cornerRadius, double opacity, double radius,
                            double drop);
};

} // namespace tavrix
