#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QPainter;

namespace tavrix {

// The glass of a panel card: a dark fill, the theme's tint and a hairline inside the edge,
// clipped to a rectangle with continuous corners. X11 has no backdrop blur, so the blurred
// layer behind is left out and the fill carries the darkness (as opaque as readable ink needs).
// The content repaints small parts many times a second (a ring, a caret), which Qt's graphics
// view widens to their bounding rectangle: the glass is drawn once per size, tint and scale
// into a picture, and only the exposed rows of that picture are copied behind the content.
class PanelGlass : public QWidget {
    Q_OBJECT
public:
    // Holds `content` at the glass's size, content aligned to the top.
    PanelGlass(QWidget *content, QSize size, QColor tint, double cornerRadius, QWidget *parent = nullptr);

    void setTint(const QColor &tint);
    const QColor &tint() const { return m_tint; }

    // `seeThrough`: the windows behind show through the glass (see GlassContrast).
    static void paint(QPainter &painter, const QRectF &rect, const QColor &tint, double cornerRadius, bool seeThrough);
    // Whether the window `widget` is seen in shows the windows behind it: a compositing manager
    // runs and the window is not cut to its opaque outline.
    static bool seesThrough(QWidget &widget);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // The glass as the painter's device draws it at `scale` (pixels per unit).
    QImage picture(double scale, bool seeThrough) const;

    QColor m_tint;
    QImage m_picture;
    bool m_pictureSeesThrough = false;
    double m_cornerRadius;
};

} // namespace tavrix
