#include "DAVev/Screenshot/Recording/CameraBubbleView.h"

#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Recording/CameraBubbleGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavrix {

CameraBubbleView::CameraBubbleView(Callbacks callbacks, QWidget *parent) : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void CameraBubbleView::lock()
{
    m_interactive = false;
    update();
}

void CameraBubbleView::setFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

QPainterPath CameraBubbleView::outline() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CameraBubbleGeometry::radius, CameraBubbleGeometry::radius);
    return path;
}

void CameraBubbleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath shape = outline();
    painter.setClipPath(shape);
    painter.fillRect(rect(), Qt::black);
    paintPicture(painter);
    // The border lies inside the outline.
    const double half = CameraBubbleGeometry::border / 2;
    QPainterPath border;
    border.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), CameraBubbleGeometry::radius - half,
                          CameraBubbleGeometry::radius - half);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9), CameraBubbleGeometry::border));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    if (!m_interactive)
        return;
    const QRectF grip = CaptureSpace::widgetFromCanvas(CameraBubbleGeometry::grip(QSizeF(size())), height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.92));
    painter.drawRoundedRect(grip, CameraBubbleGeometry::gripRadius, CameraBubbleGeometry::gripRadius);
}

void CameraBubbleView::paintPicture(QPainter &painter)
{
    if (m_frame.isNull())
        return;
    // Frames come at the bubble's size; while it is resized the last one is cropped to fill.
    const QSizeF picture = QSizeF(m_frame.size()) / m_frame.devicePixelRatio();
    const double scale = std::max(width() / picture.width(), height() / picture.height());
    const QSizeF shown = picture * scale;
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.drawImage(target, m_frame);
}

void CameraBubbleView::mousePressEvent(QMouseEvent *event)
{
    if (!m_interactive || event->button() != Qt::LeftButton)
        return;
    if (m_callbacks.pressed)
        m_callbacks.pressed(CaptureSpace::canvasFromWidget(event->position(), height()));
}

void CameraBubbleView::mouseMoveEvent(QMouseEvent *)
{
    if (m_interactive && m_callbacks.dragged)
        m_callbacks.dragged();
}

void CameraBubbleView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_callbacks.released)
        m_callbacks.released();
}

} // namespace tavrix
