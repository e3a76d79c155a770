#pragma once

#include <QRectF>
#include <QRegion>
#include <QWidget>

namespace tavrix {

// Marks the recorded region over its whole screen: the rest of the screen dimmed, the region
// outlined just outside its pixels. Its window is shaped so that it never covers the region.
class RecordOutlineView : public QWidget {
    Q_OBJECT
public:
    // `regionInView` in the screen's own y-up points.
    RecordOutlineView(const QRectF &regionInView, const QSize &screenSize);

    const QRectF &regionInView() const { return m_regionInView; }
    // The region in widget points.
    QRectF region() const;
    // Without a compositing manager translucent pixels show black: then only the outline is
    // drawn, opaque, and there is no dimming.
    void setComposited(bool composited);
    bool isComposited() const { return m_composited; }
    // Where the window may have pixels: everything but the region (rounded outward to whole
    // pixels), or the outline's ring alone when not composited.
    QRegion shape() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRect coveredRegion() const;

    QRectF m_regionInView;
    bool m_composited = true;
};

} // namespace tavrix
