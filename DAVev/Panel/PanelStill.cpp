#include "DAVev/Panel/PanelStill.h"

#include <QCoreApplication>
#include <QPainter>

namespace tavrix {

PanelStill::PanelStill(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PanelStill::take(QWidget &widget)
{
    // A widget shown this moment is laid out only when its posted layout requests are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const double ratio = devicePixelRatioF();
    QImage picture(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    m_picture = picture;
    setGeometry(widget.geometry());
    update();
}

void PanelStill::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void PanelStill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawImage(QPointF(0, 0), m_picture);
}

} // namespace tavrix
