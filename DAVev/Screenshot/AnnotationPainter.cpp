#include "DAVev/Screenshot/AnnotationPainter.h"

#include "DAVev/Panel/PanelText.h"
#include "DAVev/Screenshot/CaptureSpace.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tavrix {

namespace {

constexpr double textInset = 8;
constexpr double calloutTint = 0.14;
constexpr double barbAngle = std::numbers::pi / 7;

double strokeWidth(const AnnotationObject &object)
{
    return std::max(object.lineWidth, 1.0);
}

QPen roundPen(const QColor &color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

class AnnotationDrawer {
public:
    virtual ~AnnotationDrawer() = default;
    virtual void draw(QPainter &painter, const AnnotationObject &object, const AnnotationScene &scene) const = 0;
};

class ShapeDrawer : public AnnotationDrawer {
public:
    explicit ShapeDrawer(bool oval) : m_oval(oval) {}
    void draw(QPainter &painter, const AnnotationObject &object, const AnnotationScene &) const override
    {
        QPainterPath path;
        if (m_oval)
            path.addEllipse(object.rect());
        else
            path.addRect(object.rect());
        QColor color = object.color.toQColor();
        if (object.filled) {
            // A filled shape is opaque whatever the colour's alpha.
            color.setAlphaF(1);
            painter.fillPath(path, color);
            return;
        }
        painter.strokePath(path, QPen(color, strokeWidth(object), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }

private:
    bool m_oval;
};

class ArrowDrawer : public AnnotationDrawer {
public:
    void draw(QPainter &painter, const AnnotationObject &object, const AnnotationScene &) const override
    {
        const QPointF tail = object.points.empty() ? QPointF() : object.points.front();
        const QPointF tip = object.points.empty() ? QPointF() : object.points.back();
        const double lw = strokeWidth(object);
        const double angle = std::atan2(tip.y() - tail.y(), tip.x() - tail.x());
        const double length = std::max(lw * 3.2, 12.0);
        QPainterPath path(tail);
        path.lineTo(tip);
        for (const double barb : {angle - barbAngle, angle + barbAngle}) {
            path.moveTo(tip);
            path.lineTo(tip - length * QPointF(std::cos(barb), std::sin(barb)));
        }
        painter.strokePath(path, roundPen(object.color.toQColor(), lw));
    }
};

class PenDrawer : public AnnotationDrawer {
public:
    void draw(QPainter &painter, const AnnotationObject &object, const AnnotationScene &) const override
    {
        if (object.points.size() < 2)
            return;
        QPainterPath path(object.points.front());
        for (size_t i = 1; i < object.points.size(); ++i)
            path.lineTo(object.points[i]);
        painter.strokePath(path, roundPen(object.color.toQColor(), strokeWidth(object)));
    }
};

class TextDrawer : public AnnotationDrawer {
public:
    void draw(QPainter &painter, const AnnotationObject &object, const AnnotationScene &) const override
    {
        AnnotationPainter::paintWrappedText(painter, object.text, object.box, object.color.toQColor());
    }
};

class CalloutDrawer : public AnnotationDrawer {
public:
    void draw(QPainter &painter, const AnnotationObject &object, const AnnotationScene &) const override
    {
        AnnotationPainter::paintCalloutArea(painter, object);
        if (object.text.isEmpty() || !object.box)
            return;
        AnnotationPainter::strokeBubble(painter, object.rect(), *object.box, object.color.toQColor(), 2);
        AnnotationPainter::paintWrappedText(painter, object.text, object.box, object.color.toQColor());
    }
};

class MosaicDrawer : public AnnotationDrawer {
public:
    void draw(QPainter &painter, const AnnotationObject &object, const AnnotationScene &scene) const override
    {
        if (!scene.pixelated)
            return;
        painter.save();
        painter.setClipRect(object.rect(), Qt::IntersectClip);
        CaptureSpace::drawImage(painter, scene.bounds, *scene.pixelated, QRectF(scene.pixelated->rect()));
        painter.restore();
    }
};

class SpotlightDrawer : public AnnotationDrawer {
public:
    void draw(QPainter &painter, const AnnotationObject &object, const AnnotationScene &scene) const override
    {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(scene.region);
        path.addRect(object.rect());
        painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.5f));
    }
};

const AnnotationDrawer &drawerFor(AnnotationKind kind)
{
    static const ShapeDrawer rectangle(false);
    static const ShapeDrawer ellipse(true);
    static const ArrowDrawer arrow;
    static const PenDrawer pen;
    static const TextDrawer text;
    static const CalloutDrawer callout;
    static const MosaicDrawer mosaic;
    static const SpotlightDrawer spotlight;
    switch (kind) {
    case AnnotationKind::rectangle:
        return rectangle;
    case AnnotationKind::ellipse:
        return ellipse;
    case AnnotationKind::arrow:
        return arrow;
    case AnnotationKind::pen:
        return pen;
    case AnnotationKind::text:
        return text;
    case AnnotationKind::callout:
        return callout;
    case AnnotationKind::mosaic:
        return mosaic;
    case AnnotationKind::spotlight:
        return spotlight;
    }
    return rectangle;
}

} // namespace

void AnnotationPainter::paint(QPainter &painter, const AnnotationObject &object, const AnnotationScene &scene)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawerFor(object.kind).draw(painter, object, scene);
    painter.restore();
}

QFont AnnotationPainter::textFont()
{
    return PanelText::font(15, QFont::Medium);
}

QTextOption AnnotationPainter::textOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

void AnnotationPainter::paintWrappedText(QPainter &painter, const QString &text, const std::optional<QRectF> &box,
                                         const QColor &color)
{
    if (!box || text.isEmpty())
        return;
    painter.save();
    painter.setFont(textFont());
    painter.setPen(color);
    const QRectF inner = box->adjusted(textInset, textInset, -textInset, -textInset);
    painter.setClipRect(inner, Qt::IntersectClip);
    CaptureSpace::drawText(painter, inner, text, textOption());
    painter.restore();
}

void AnnotationPainter::paintCalloutArea(QPainter &painter, const AnnotationObject &callout)
{
    const QRectF area = callout.rect();
    QColor tint = callout.color.toQColor();
    tint.setAlphaF(float(calloutTint));
    painter.fillRect(area, tint);
    QPainterPath outline;
    outline.addRect(area);
    painter.strokePath(outline, QPen(callout.color.toQColor(), std::max(callout.lineWidth, 2.0), Qt::SolidLine,
                                     Qt::FlatCap, Qt::MiterJoin));
}

void AnnotationPainter::strokeBubble(QPainter &painter, const QRectF &area, const QRectF &bubble, const QColor &color,
                                     double width)
{
    QPainterPath outline;
    outline.addRoundedRect(bubble, 14, 14);
    painter.strokePath(outline, QPen(color, width));
    const QPointF c = bubble.center();
    const QPointF t(std::min(std::max(c.x(), area.x()), area.x() + area.width()),
                    std::min(std::max(c.y(), area.y()), area.y() + area.height()));
    const QPointF d = t - c;
    const double n = std::hypot(d.x(), d.y());
    if (n <= 1)
        return;
    const QPointF u = d / n;
    const double s = std::min((bubble.width() / 2) / std::max(std::abs(u.x()), 0.0001),
                              (bubble.height() / 2) / std::max(std::abs(u.y()), 0.0001));
    const QPointF p = c + s * u;
    QPainterPath tail(QPointF(p.x() - 10 * u.y(), p.y() + 10 * u.x()));
    tail.lineTo(p + 16 * u);
    tail.lineTo(QPointF(p.x() + 10 * u.y(), p.y() - 10 * u.x()));
    painter.strokePath(tail, roundPen(color, width));
}

} // namespace tavrix
