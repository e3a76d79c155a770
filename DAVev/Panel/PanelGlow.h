#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <functional>

namespace tavrix {

// A soft coloured shadow under a control, drawn by a sibling just below it in the stacking
// order so that it may spread past the control's edges (an effect on the control itself
// would not render inside a transformed panel card). Follows the control's geometry.
class PanelGlow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor colour;
        double radius; // standard deviation of the blur
        double drop;   // downwards offset
    };

    // `look` is asked at every repaint (call update() when it changes); `shape` gives the control's outline in its own coordinates.
    PanelGlow(QWidget &control, std::function<Look()> look, std::function<QPainterPath(const QRectF &)> shape);

    static constexpr int spread = 24;

    // Steps an animated glow is drawn in, so that a hover fade or lift reuses its images.
    static constexpr int steps = 16;
    static double step(double progress);

    // The blurred, tinted shape alone: an image of `size` device-independent pixels at `ratio`,
    // with `shape` (already placed in it) moved down by the look's drop. Kept in the panels'
    // image cache by all of these inputs.
    static QImage render(const QSize &size, double ratio, const QPainterPath &shape, const Look &look);
    // The alpha of an ARGB32 image blurred by a Gaussian of `sigma` pixels (three box blurs),
    // as black of that alpha.
    static QImage blurAlpha(QImage image, double sigma);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    static QImage draw(const QSize &size, double ratio, const QPainterPath &shape, const Look &look);
    void follow();

    QWidget &m_control;
    std::function<Look()> m_look;
    std::function<QPainterPath(const QRectF &)> m_shape;
};

} // namespace tavrix
