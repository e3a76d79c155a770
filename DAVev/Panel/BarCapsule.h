#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace tavrix {

namespace platform {
class OverrideRedirectWindow;
}

// The material of the floating bars over a capture or a recording: a dark capsule with a
// 1-point white hairline inside its edge. The desktop offers no backdrop blur, so the fill is
// nearly opaque instead.
class BarCapsule {
public:
    static QColor fill() { return QColor::fromRgbF(0.08f, 0.08f, 0.09f, 0.92f); }
    static QPainterPath outline(const QRectF &bounds);
    static void paint(QPainter &painter, const QRectF &bounds);
    // Cuts a bar's window of `size` to the capsule where translucent corners would show black.
    static void shape(platform::OverrideRedirectWindow &window, const QSize &size);
};

} // namespace tavrix
