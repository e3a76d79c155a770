#include "DAVev/Screenshot/AnnotationWindow.h"

#include "DAVev/Core/L10n.h"

#include <QCloseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

AnnotationWindow::AnnotationWindow(QWidget *canvas, const QSizeF &display)
{
    setWindowTitle(L(QStringLiteral("capture.annotate.title")));
    setAttribute(Qt::WA_TranslucentBackground);
    const QSizeF container = containerSize(display);
    setFixedSize(int(std::ceil(container.width())), int(std::ceil(container.height())));
    canvas->setParent(this);
    canvas->setGeometry(QRectF(canvasOrigin(container, display), display).toRect());
}

QSizeF AnnotationWindow::containerSize(const QSizeF &display)
{
    return {std::max(display.width(), minimumWidth), std::max(display.height(), minimumHeight)};
}

QPointF AnnotationWindow::canvasOrigin(const QSizeF &container, const QSizeF &display)
{
    return {(container.width() - display.width()) / 2, (container.height() - display.height()) / 2};
}

void AnnotationWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.85));
}

void AnnotationWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    onClose();
}

void AnnotationWindow::moveEvent(QMoveEvent *)
{
    onMoved();
}

} // namespace tavrix
