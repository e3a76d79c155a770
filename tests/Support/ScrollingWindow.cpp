#include "tests/Support/ScrollingWindow.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace tavrix::test {

ScrollingWindow::ScrollingWindow(const QRect &geometry, QImage page)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint), m_page(std::move(page))
{
    setGeometry(geometry);
    show();
}

void ScrollingWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, m_page, 0, offset, width(), height());
}

void ScrollingWindow::wheelEvent(QWheelEvent *event)
{
    offset = std::clamp(offset - event->angleDelta().y() / 120 * notch, 0, m_page.height() - height());
    update();
}

} // namespace tavrix::test
