#include "DAVev/Screenshot/InlineCaptureView.h"

#include "DAVev/Screenshot/CaptureCanvasStyle.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Loupe.h"
#include "DAVev/Screenshot/Pixellation.h"
#include "DAVev/Screenshot/ResizableTextBox.h"
#include "DAVev/Screenshot/ReticleCursor.h"
#include "DAVev/Screenshot/SizeReadout.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QColorSpace>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>

#include <cmath>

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
    wireAnnotations();
    updateCursor();
}

void InlineCaptureView::wireAnnotations()
{
    m_annotations.changed = [this] { update(); };
    m_annotations.onRequestMoveTool = [this] {
        if (onRequestMoveTool)
            onRequestMoveTool();
    };
    m_annotations.onCancel = [this] {
        if (onCancel)
            onCancel();
    };
    m_annotations.editor.open = [this](const AnnotationObject &object, const RGBAColor &color) {
        openEditor(object, color);
    };
    m_annotations.editor.text = [this] { return m_editBox ? m_editBox->textView()->toPlainText() : QString(); };
    m_annotations.editor.close = [this] { closeEditor(); };
    m_annotations.editor.recolour = [this](const RGBAColor &color) {
        if (m_editBox)
            m_editBox->setTextColor(color.toQColor());
    };
}

void InlineCaptureView::openEditor(const AnnotationObject &object, const RGBAColor &color)
{
    auto *box = new ResizableTextBox(*object.box, color.toQColor(), 15, height(), this);
    box->textView()->setPlainText(object.text);
    box->onCommit = [this] {
        if (m_annotations.isEditing())
            m_annotations.pressWhileEditing();
    };
    box->onFrameChange = [this](const QRectF &frame) { m_annotations.editorFrameChanged(frame); };
    box->show();
    if (window())
        box->textView()->setFocus(Qt::OtherFocusReason);
    m_editBox = box;
}

ResizableTextBox *InlineCaptureView::editBox() const
{
    return m_editBox;
}

void InlineCaptureView::closeEditor()
{
    if (!m_editBox)
        return;
    // The editor may be inside its own key handler.
    m_editBox->hide();
    m_editBox->deleteLater();
    m_editBox.clear();
    setFocus(Qt::OtherFocusReason);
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
    m_annotations.setTool(tool);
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

void InlineCaptureView::reportSelectionAgain()
{
    if (hasSelection())
        reportSelection(selection());
}

bool InlineCaptureView::handleEscape()
{
    return m_annotations.handleEscape();
}

std::optional<QImage> InlineCaptureView::renderResult()
{
    m_annotations.commitText();
    if (!hasSelection())
        return std::nullopt;
    const QRectF region = selection();
    const int width = int(std::round(region.width() * pixelScale()));
    const int height = int(std::round(region.height() * pixelScaleY()));
    if (width <= 0 || height <= 0)
        return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(pixelScale());
    image.setColorSpace(QColorSpace::SRgb);
    QPainter painter(&image);
    painter.setTransform(CaptureSpace::exportTransform(region));
    CaptureSpace::drawImage(painter, QRectF(QPointF(0, 0), canvasSize()), m_still, QRectF(m_still.rect()));
    painter.setClipRect(region);
    paintObjects(painter, std::nullopt);
    painter.end();
    return image;
}

std::optional<QImage> InlineCaptureView::renderBaseSelection() const
{
    if (!hasSelection() || m_still.isNull())
        return std::nullopt;
    const QRectF source = CaptureSpace::stillSource(selection(), canvasSize(), QSizeF(m_still.size()));
    const QPoint origin(int(std::floor(source.x())), int(std::floor(source.y())));
    const QPoint far(int(std::ceil(source.x() + source.width())), int(std::ceil(source.y() + source.height())));
    const QRect crop = QRect(origin, QSize(far.x() - origin.x(), far.y() - origin.y())).intersected(m_still.rect());
    if (crop.isEmpty())
        return std::nullopt;
    QImage image = m_still.copy(crop);
    image.setDevicePixelRatio(1);
    return image;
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
    if (m_annotations.isEditing()) {
        m_annotations.pressWhileEditing();
        return;
    }
    const bool moveTool = tool() == CaptureTool::move;
    if (isAnnotating() && !m_selection.copiesOn(m_mouse, clickCount)) {
        if (!moveTool) {
            m_annotations.pressWithTool(m_mouse, selection());
            update();
            return;
        }
        if (!m_selection.handleAt(m_mouse) && m_annotations.pressWithMoveTool(m_mouse))
            return;
    }
    m_selection.mouseDown(m_mouse, clickCount, moveTool);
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
        if (m_annotations.drag() != AnnotationEditing::Drag::none)
            m_annotations.dragged(m_mouse);
        else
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
    const AnnotationEditing::Drag drag = m_annotations.drag();
    if (drag != AnnotationEditing::Drag::none)
        m_annotations.released(selection());
    if (drag == AnnotationEditing::Drag::creating)
        return;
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
    switch (event->key()) {
    case Qt::Key_Escape:
        handleEscape();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelected();
        return;
    default:
        event->ignore();
    }
}

void InlineCaptureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setTransform(CaptureSpace::canvasTransform(height()));
    const QRectF bounds(QPointF(0, 0), canvasSize());
    CaptureSpace::drawImage(painter, bounds, m_still, QRectF(m_still.rect()));
    paintSelectionPhase(painter);
    if (hasSelection())
        paintRegion(painter);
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
}

AnnotationScene InlineCaptureView::scene()
{
    if (!m_pixelationTried) {
        m_pixelationTried = true;
        m_pixelated = Pixellation::pixellate(m_still);
    }
    return {QRectF(QPointF(0, 0), canvasSize()), selection(), m_pixelated.isNull() ? nullptr : &m_pixelated};
}

void InlineCaptureView::paintObjects(QPainter &painter, const std::optional<QUuid> &skip)
{
    const AnnotationScene context = scene();
    for (const AnnotationObject &object : m_annotations.objects()) {
        if (object.id != skip)
            AnnotationPainter::paint(painter, object, context);
    }
}

void InlineCaptureView::paintRegion(QPainter &painter)
{
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(QPointF(0, 0), canvasSize()));
    outside.addRect(selection());
    painter.fillPath(outside, CaptureCanvasStyle::black(0.45));
    painter.save();
    painter.setClipRect(selection());
    paintObjects(painter, m_annotations.editingID());
    if (const auto &current = m_annotations.current())
        AnnotationPainter::paint(painter, *current, scene());
    paintEditingChrome(painter);
    painter.restore();
    paintRegionChrome(painter);
    paintSelectionMark(painter);
}

void InlineCaptureView::paintEditingChrome(QPainter &painter) const
{
    const AnnotationObject *edited = m_annotations.editing();
    if (!edited || !edited->box)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (edited->kind == AnnotationKind::callout) {
        AnnotationPainter::paintCalloutArea(painter, *edited);
        AnnotationPainter::strokeBubble(painter, edited->rect(), *edited->box, edited->color.toQColor(), 2);
    } else if (edited->kind == AnnotationKind::text) {
        painter.setPen(CaptureCanvasStyle::dashed(1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*edited->box);
    }
    painter.restore();
}

void InlineCaptureView::paintSelectionMark(QPainter &painter) const
{
    const AnnotationObject *marked = m_annotations.selected();
    if (!marked)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(CaptureCanvasStyle::dashed(1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(AnnotationEditing::boundingRect(*marked).adjusted(-3, -3, 3, 3));
    painter.restore();
}

void InlineCaptureView::paintRegionChrome(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(CaptureCanvasStyle::accent(), 1.5));
    painter.drawRect(selection());
    if (tool() == CaptureTool::move && isAnnotating()) {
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
