#include "DAVev/Notch/NotchPanel.h"

#include "DAVev/Notch/NotchShape.h"

#include <QRegion>

namespace tavrix {

NotchPanel::NotchPanel(QWidget *parent) : OverrideRedirectWindow(barLevel, parent)
{
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void NotchPanel::setFrame(const QRect &frame, double bottomRadius)
{
    setGeometry(frame);
    const QPainterPath outline = NotchShape{.bottomRadius = bottomRadius}.path(QSizeF(frame.size()));
    setMask(QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill));
}

} // namespace tavrix
