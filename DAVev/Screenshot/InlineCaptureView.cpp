#include "DAVev/Screenshot/InlineCaptureView.h"

#include "DAVev/Screenshot/CaptureCanvasStyle.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Loupe.h"
#include "DAVev/Screenshot/ReticleCursor.h"
#include "DAVev/Screenshot/SizeReadout.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

namespace tavrix {

InlineCaptureView::InlineCaptureView(const QImage &still, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_still(still), m_scheduler(scheduler)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    const QSizeF size = canvasSize();
    setFixedSize(qRound(size.width()), qRound(size.height()));
    m_selection.onSelectionRectChanged = [this](const QRectF &rect) { reportSelection(rect); };
    m_selection.onSelectionCommitted = [this] {
        if (onSelectionCommitted)
            onSelectionCommitted();
    };
    m_selection.onDoubleClickCopy = [this] {
        if (onDoubleClickCopy)
            onDoubleClickCopy();
    };
    m_selection.onWindowPicked = [this](const PickableWindow &window) {
        if (onWindowPicked)
            onWindowPicked(window);
    };
    updateCursor();
}

QSizeF InlineCaptureView::canvasSize() const
{
    return m_still.deviceIndependentSize();
}

double InlineCaptureView::pixelScale() const
{
    return m_still.width() / std::max(canvasSize().width(), 1.0);
}

double InlineCaptureView::pixelScaleY() const
{
    return m_still.height() / std::max(canvasSize().height(), 1.0);
}

void InlineCaptureView::setPickableWindows(std::vector<PickableWindow> windows)
{
    m_selection.pickableWindows = std::move(windows);
}

void InlineCaptureView::setCountdown(std::optional<int> countdown)
{
    if (countdown == m_countdown)
        return;
    m_countdown = countdown;
    update();
}

void InlineCaptureView::setTool(CaptureTool tool)
{
    m_tool = tool;
    update();
}

void InlineCaptureView::commitSelection(const QRectF &rect)
{
    m_selection.commitSelection(rect);
    updateCursor();
    update();
}

void InlineCaptureView::enterImageMode()
{
    m_selection.enterImageMode(QRectF(QPointF(0, 0), canvasSize()));
    updateCursor();
    update();
    m_scheduler.post([self = QPointer(this)] {
        if (!self)
            return;
        self->reportSelection(self->selection());
        if (self->onSelectionCommitted)
            self->onSelectionCommitted();
    });
}

bool InlineCaptureView::handleEscape()
{
    if (m_tool != CaptureTool::move) {
        setTool(CaptureTool::move);
        if (onRequestMoveTool)
            onRequestMoveTool();
        return true;
    }
    if (onCancel)
        onCancel();
    return true;
}

QPointF InlineCaptureView::canvasPoint(const QPointF &widgetPoint) const
{
    return CaptureSpace::canvasFromWidget(widgetPoint, height());
}

void InlineCaptureView::reportSelection(const QRectF &canvasRect)
{
    // Reports are in global points, so only a canvas placed in a window has any.
    if (!onSelectionRectChanged || !parentWidget())
        return;
    const QScreen *primary = QGuiApplication::primaryScreen();
    const CaptureSpace space(primary ? primary->geometry() : QRect());
    onSelectionRectChanged(space.globalFromCanvas(canvasRect, QRect(mapToGlobal(QPoint(0, 0)), size())));
}

void InlineCaptureView::updateCursor()
{
    if (isAnnotating())
        setCursor(Qt::ArrowCursor);
    else
        setCursor(ReticleCursor::cursor(devicePixelRatioF()));
}

void InlineCaptureView::press(const QPointF &widgetPoint, int clickCount)
{
    m_mouse = canvasPoint(widgetPoint);
    m_selection.mouseDown(m_mouse, clickCount, m_tool == CaptureTool::move);
    update();
}

void InlineCaptureView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        press(event->position(), 1);
}

void InlineCaptureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        press(event->position(), 2);
}

void InlineCaptureView::mouseMoveEvent(QMouseEvent *event)
{
    m_mouse = canvasPoint(event->position());
    m_hasMouse = true;
    updateCursor();
    if (event->buttons() & Qt::LeftButton) {
        m_selection.mouseDragged(m_mouse);
        update();
        return;
    }
    if (isAnnotating())
        return;
    m_selection.mouseMoved(m_mouse);
    update();
}

void InlineCaptureView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_mouse = canvasPoint(event->position());
    if (m_selection.mouseUp(m_mouse)) {
        updateCursor();
        update();
    }
}

void InlineCaptureView::enterEvent(QEnterEvent *event)
{
    m_hasMouse = true;
    m_mouse = canvasPoint(event->position());
    updateCursor();
    update();
}

void InlineCaptureView::leaveEvent(QEvent *)
{
    m_hasMouse = false;
    update();
}

void InlineCaptureView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        handleEscape();
        return;
    }
    event->ignore();
}

void InlineCaptureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setTransform(CaptureSpace::canvasTransform(height()));
    const QRectF bounds(QPointF(0, 0), canvasSize());
    CaptureSpace::drawImage(painter, bounds, m_still, QRectF(m_still.rect()));
    paintSelectionPhase(painter);
    if (!isAnnotating() && m_hasMouse) {
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasSelection())
            SizeReadout::paint(painter, selection(), pixelScale(), pixelScaleY(), bounds);
        Loupe::paint(painter, m_mouse, bounds, m_still);
    }
    if (m_countdown)
        paintCountdown(painter);
}

void InlineCaptureView::paintSelectionPhase(QPainter &painter) const
{
    const QRectF bounds(QPointF(0, 0), canvasSize());
    if (!hasSelection() && dimsBeforeSelection)
        painter.fillRect(bounds, CaptureCanvasStyle::black(0.28));
    if (m_selection.showsHover() && m_selection.hoverWindow()) {
        const QRectF frame = m_selection.hoverWindow()->frame;
        painter.save();
        painter.setClipRect(frame);
        CaptureSpace::drawImage(painter, bounds, m_still, QRectF(m_still.rect()));
        painter.restore();
        painter.setPen(QPen(CaptureCanvasStyle::accent(), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.adjusted(1.5, 1.5, -1.5, -1.5));
    }
    if (hasSelection()) {
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(bounds);
        outside.addRect(selection());
        painter.fillPath(outside, CaptureCanvasStyle::black(0.45));
        paintRegionChrome(painter);
    }
}

void InlineCaptureView::paintRegionChrome(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(CaptureCanvasStyle::accent(), 1.5));
    painter.drawRect(selection());
    if (m_tool == CaptureTool::move && isAnnotating()) {
        painter.setPen(QPen(CaptureCanvasStyle::accent(), 1));
        painter.setBrush(Qt::white);
        for (const QPointF &handle : CaptureSelection::handlePositions(selection()))
            painter.drawEllipse(QRectF(handle.x() - 4, handle.y() - 4, 8, 8));
    }
    painter.restore();
}

void InlineCaptureView::paintCountdown(QPainter &painter) const
{
    const QPointF centre = hasSelection() ? selection().center() : QRectF(QPointF(0, 0), canvasSize()).center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CaptureCanvasStyle::black(0.5));
    painter.drawEllipse(QRectF(centre.x() - 58, centre.y() - 58, 116, 116));
    const QFont font = CaptureCanvasStyle::countdown();
    const QString number = QString::number(*m_countdown);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(number), metrics.height());
    painter.setFont(font);
    painter.setPen(Qt::white);
    CaptureSpace::drawText(painter, QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size),
                           Qt::AlignCenter, number);
    painter.restore();
}

} // namespace tavrix
