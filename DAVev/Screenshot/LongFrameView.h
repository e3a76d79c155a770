#pragma once

#include <QRectF>
#include <QRegion>
#include <QWidget>

namespace tavrix {

// The outline of a scrolling capture's region: a 2-point ring 2 points outside it, over the
// whole screen. Its window is shaped to the ring alone, so nothing else of the screen is covered.
class LongFrameView : public QWidget {
    Q_OBJECT
public:
    // `regionInView` in the screen's own y-up points.
    LongFrameView(const QRectF &regionInView, const QSize &screenSize);

    const QRectF &regionInView() const { return m_regionInView; }
    // The pixels the ring covers, in widget coordinates: the bounding shape of its window.
    QRegion ring() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRectF outline() const;

    QRectF m_regionInView;
};

} // namespace tavrix
