#include "DAVev/Panel/PanelPopover.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QPainter>

namespace tavrix {

namespace {

constexpr double bodyRadius = 12;
constexpr int arrowHalfWidth = 9;

} // namespace

PanelPopover::PanelPopover(QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes it goes no further: on its anchor it would open it again.
    setAttribute(Qt::WA_NoMouseReplay);
}

PanelPopover::~PanelPopover() = default;

QMargins PanelPopover::contentMargins(int inset)
{
    return {inset, inset + arrowHeight, inset, inset};
}

// No backdrop blur on X11: the popover stands on an opaque dark ground.
QColor PanelPopover::ground()
{
    return PanelInk::rgb(0.11, 0.12, 0.16);
}

void PanelPopover::popUp(const QPoint &anchor)
{
    move(anchor.x() - width() / 2, anchor.y());
    show();
}

void PanelPopover::fitToContent()
{
    adjustSize();
    setMask(QRegion(outline(QRectF(rect())).toFillPolygon().toPolygon()));
}

QPainterPath PanelPopover::outline(const QRectF &area)
{
    const QRectF body = area.adjusted(0, arrowHeight, 0, 0);
    QPainterPath path = PanelShape::continuousRect(body, bodyRadius);
    QPainterPath arrow;
    const double centre = area.center().x();
    arrow.moveTo(centre - arrowHalfWidth, body.top() + 1);
    arrow.lineTo(centre, area.top());
    arrow.lineTo(centre + arrowHalfWidth, body.top() + 1);
    arrow.closeSubpath();
    return path.united(arrow);
}

void PanelPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(QRectF(rect())), ground());
}

void PanelPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit dismissed();
}

} // namespace tavrix
