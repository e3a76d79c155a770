#include "DAVev/Panel/PanelShape.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;

namespace {

struct Shape {
    const char *name;
    QSizeF size;
    double radius;
    double edgeWidth; // 0: a fill
};

struct Placement {
    double ratio;
    double scale;
    QPointF offset;
};

QImage painted(const Shape &shape, const Placement &placement, bool inBands)
{
    const QSizeF logical = shape.size * placement.scale + QSizeF(4, 4);
    QImage image((logical * placement.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(placement.ratio);
    image.fill(QColor(30, 40, 60));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(placement.offset);
    painter.scale(placement.scale, placement.scale);
    const QRectF rect(QPointF(0, 0), shape.size);
    const auto paint = [&] {
        if (shape.edgeWidth > 0)
            PanelShape::strokeInside(painter, rect, shape.radius, QColor(200, 210, 255, 120), shape.edgeWidth);
        else
            painter.fillPath(PanelShape::continuousRect(rect, shape.radius), QColor(120, 140, 255, 40));
    };
    if (inBands)
        PanelShape::paintInBands(painter, rect, paint);
    else
        paint();
    return image;
}

} // namespace

// Bands must not change a pixel: where the painter maps pixel for pixel the clip only cuts
// spans, elsewhere the shape is painted whole.
TEST(PanelShape, PaintingInBandsLeavesEveryPixelAsPaintedWhole)
{
    const Shape shapes[] = {
        {"launcher hairline", {1246, 597}, 34, 1},
        {"option key fill", {110, 75}, 17, 0},
        {"current option key edge", {110, 75}, 17, 1.5},
        {"drop target ring", {75, 75}, 17, 4},
    };
    const Placement placements[] = {
        {1, 1, {0, 0}},    {1, 1, {3, 7}},     {2, 1, {1, 2}},     {1.5, 1, {2, 2}},
        {1, 1.2, {0, 0}},  {1, 0.8, {0, 0}},   {1, 1, {0.5, 0.25}}, {2, 0.9, {1, 1}},
    };
    for (const Shape &shape : shapes)
        for (const Placement &placement : placements) {
            SCOPED_TRACE(testing::Message() << shape.name << " at ratio " << placement.ratio << ", scale " << placement.scale << ", offset "
                                            << placement.offset.x() << "," << placement.offset.y());
            EXPECT_EQ(painted(shape, placement, true), painted(shape, placement, false));
        }
}

namespace {

// A face painted whole in bands, counting them.
class BandedFace : public QWidget {
public:
    int bands = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face(rect());
        PanelShape::paintInBands(painter, face, [&] {
            ++bands;
            PanelShape::strokeInside(painter, face, 30, QColor(200, 210, 255, 120), 1);
        });
    }
};

QImage clear(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// A still of a widget is drawn a band of rows at a time: each part must cost its own rows only.
TEST(PanelShape, OnlyTheBandsThePaintExposesAreDrawn)
{
    BandedFace face;
    face.resize(300, 400);
    QImage whole = clear(face.size());
    face.render(&whole);
    EXPECT_GE(face.bands, 100);

    face.bands = 0;
    const QRect part(0, 100, 300, 64);
    QImage rows = clear(face.size());
    face.render(&rows, part.topLeft(), QRegion(part));
    EXPECT_LE(face.bands, part.height() / 4 + 2);
    EXPECT_EQ(rows.copy(part), whole.copy(part));
}

// Everything a continuous rectangle's edge changes lies in its outline area: the hairline
// inside it and every pixel its rounded clip takes from the plain rectangle.
TEST(PanelShape, TheOutlineAreaHoldsEveryPixelTheEdgeTouches)
{
    const std::vector<Shape> shapes = {{"the launcher card", {1246, 597}, 34, 1},
                                       {"a key", {75, 75}, 17, 3},
                                       {"a capsule's reach cut short", {60, 24}, 17, 1},
                                       {"at a fraction", {100.5, 40.25}, 9.5, 1}};
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        const QRectF rect(QPointF(0, 0), shape.size);
        const QRegion area = PanelShape::outlineArea(rect, shape.radius, shape.edgeWidth);
        QImage edge(rect.toAlignedRect().size(), QImage::Format_ARGB32_Premultiplied);
        edge.fill(Qt::transparent);
        QImage cut = edge;
        {
            QPainter painter(&edge);
            PanelShape::strokeInside(painter, rect, shape.radius, Qt::white, shape.edgeWidth);
        }
        {
            // The plain rectangle with the rounded shape taken out of it: what the clip removes.
            QPainter painter(&cut);
            painter.fillRect(rect, Qt::white);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            painter.fillPath(PanelShape::continuousRect(rect, shape.radius), Qt::white);
        }
        int outside = 0;
        for (int y = 0; y < edge.height(); ++y)
            for (int x = 0; x < edge.width(); ++x)
                if ((qAlpha(edge.pixel(x, y)) || qAlpha(cut.pixel(x, y))) && !area.contains(QPoint(x, y)))
                    ++outside;
        EXPECT_EQ(outside, 0);
        EXPECT_FALSE(area.contains(rect.center().toPoint())) << "the whole shape counted as its edge";
    }
}
