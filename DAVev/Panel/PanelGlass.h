#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace tavrix {

// The glass of a panel card: a dark fill, the theme's tint and a hairline inside the edge,
// clipped to a rectangle with continuous corners. X11 has no backdrop blur, so the blurred
// layer behind is left out and the fill carries the darkness (as opaque as readable ink needs).
class PanelGlass : public QWidget {
    Q_OBJECT
public:
    // Holds `content` at the glass's size, content aligned to the top.
    PanelGlass(QWidget *content, QSize size, QColor tint, double cornerRadius, QWidget *parent = nullptr);

    void setTint(const QColor &tint);
    const QColor &tint() const { return m_tint; }

    static void paint(QPainter &painter, const QRectF &rect, const QColor &tint, double cornerRadius);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_tint;
    double m_cornerRadius;
};

} // namespace tavrix
