#include "DAVev/Panel/PanelGlass.h"

#include "DAVev/Panel/GlassContrast.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/FloatingWindow.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

PanelGlass::PanelGlass(QWidget *content, QSize size, QColor tint, double cornerRadius, QWidget *parent)
    : QWidget(parent), m_tint(tint), m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content) {
        content->setAttribute(Qt::WA_TranslucentBackground);
        layout->addWidget(content, 1);
    }
}

void PanelGlass::setTint(const QColor &tint)
{
    m_tint = tint;
    m_picture = QImage();
    update();
}

void PanelGlass::paint(QPainter &painter, const QRectF &rect, const QColor &tint, double cornerRadius, bool seeThrough)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = PanelShape::continuousRect(rect, cornerRadius);
    const double fill = seeThrough ? GlassContrast::seeThroughFillOpacity(tint) : GlassContrast::fillOpacity(tint);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, float(fill)));
    painter.fillPath(shape, PanelInk::withOpacity(tint, GlassContrast::tintOpacity));
    painter.restore();
    PanelShape::strokeInside(painter, rect, cornerRadius, PanelInk::hairline());
}

bool PanelGlass::seesThrough(QWidget &widget)
{
    if (const auto *floating = qobject_cast<const platform::FloatingWindow *>(PanelCardView::hostWindow(widget)))
        return !floating->drawsOpaque();
    return platform::CompositorWatch::shared().isPresent();
}

QImage PanelGlass::picture(double scale, bool seeThrough) const
{
    QImage image((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, rect(), m_tint, m_cornerRadius, seeThrough);
    return image;
}

void PanelGlass::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QTransform device = painter.deviceTransform();
    const bool seeThrough = seesThrough(*this);
    // Turned, sheared or stretched (no panel is): drawn as shapes.
    if (device.type() > QTransform::TxScale || device.m11() != device.m22()) {
        paint(painter, rect(), m_tint, m_cornerRadius, seeThrough);
        return;
    }
    const double scale = device.m11();
    if (m_picture.isNull() || m_picture.devicePixelRatio() != scale || m_picture.size() != (QSizeF(size()) * scale).toSize()
        || m_pictureSeesThrough != seeThrough) {
        m_picture = picture(scale, seeThrough);
        m_pictureSeesThrough = seeThrough;
    }
    PanelShape::drawImageInBands(painter, rect(), m_picture);
}

} // namespace tavrix
