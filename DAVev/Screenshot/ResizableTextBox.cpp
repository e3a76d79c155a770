#include "DAVev/Screenshot/ResizableTextBox.h"

#include "DAVev/Panel/FieldPalette.h"
#include "DAVev/Panel/PanelTextEdit.h"
#include "DAVev/Screenshot/AnnotationPainter.h"
#include "DAVev/Screenshot/CaptureCanvasStyle.h"
#include "DAVev/Screenshot/CaptureSelection.h"
#include "DAVev/Screenshot/CaptureSpace.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolTip>

namespace tavrix {

namespace {

constexpr double handleSize = 22;
constexpr double smallestWidth = 94;
constexpr double smallestHeight = 60;

Qt::CursorShape handleCursor(int index)
{
    switch (index) {
    case 0:
    case 7:
        return Qt::SizeBDiagCursor;
    case 2:
    case 5:
        return Qt::SizeFDiagCursor;
    case 1:
    case 6:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

// A y-down pointer movement as a y-up one.
QSizeF upwards(const QPointF &movement)
{
    return {movement.x(), -movement.y()};
}

class HandleView : public QWidget {
public:
    HandleView(int index, ResizableTextBox &box) : QWidget(&box), m_index(index), m_box(box)
    {
        setCursor(handleCursor(index));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.setPen(QPen(CaptureCanvasStyle::accent(), 1.5));
        const QPointF centre = QRectF(rect()).center();
        painter.drawEllipse(centre, 5, 5);
    }
    void mousePressEvent(QMouseEvent *event) override { m_last = event->globalPosition(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPointF movement = event->globalPosition() - m_last;
        m_last = event->globalPosition();
        m_box.resizeBy(m_index, upwards(movement));
    }

private:
    int m_index;
    ResizableTextBox &m_box;
    QPointF m_last;
};

} // namespace

ResizableTextBox::ResizableTextBox(const QRectF &box, const QColor &color, double fontSize, double ownerHeight,
                                   QWidget *parent)
    : QWidget(parent), m_frame(box.adjusted(-margin, -margin, margin, margin)), m_ownerHeight(ownerHeight),
      m_textView(new PanelTextEdit(this))
{
    // Said under the box: the capture's canvas has no other place for it.
    m_textView->setBound(TextBound::plainTextField, [this](TextBound::Excess excess) {
        QToolTip::showText(mapToGlobal(QPoint(0, height())), TextBound::plainTextField.refusal(excess), this);
    });
    QFont font = AnnotationPainter::textFont();
    font.setPixelSize(qRound(fontSize));
    m_textView->setFont(font);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setWordWrapMode(AnnotationPainter::textOption().wrapMode());
    m_textView->document()->setDocumentMargin(0);
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->setStyleSheet(QStringLiteral("background: transparent;"));
    m_textView->installEventFilter(this);
    setTextColor(color);
    setCursor(Qt::OpenHandCursor);
    for (int index = 0; index < 8; ++index)
        m_handles[size_t(index)] = new HandleView(index, *this);
    layoutContents();
}

QPlainTextEdit *ResizableTextBox::textView() const
{
    return m_textView;
}

QRectF ResizableTextBox::textFrame() const
{
    return m_frame.adjusted(margin, margin, -margin, -margin);
}

void ResizableTextBox::setTextColor(const QColor &color)
{
    FieldPalette::apply(*m_textView, color);
}

QRectF ResizableTextBox::resized(const QRectF &frame, int handle, const QSizeF &delta)
{
    const double dx = delta.width(), dy = delta.height();
    double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    const bool left = handle == 0 || handle == 3 || handle == 5;
    const bool right = handle == 2 || handle == 4 || handle == 7;
    const bool bottom = handle == 0 || handle == 1 || handle == 2;
    const bool top = handle == 5 || handle == 6 || handle == 7;
    if (left) {
        x += dx;
        w -= dx;
    }
    if (right)
        w += dx;
    if (bottom) {
        y += dy;
        h -= dy;
    }
    if (top)
        h += dy;
    return {x, y, std::max(w, smallestWidth), std::max(h, smallestHeight)};
}

void ResizableTextBox::resizeBy(int handle, const QSizeF &delta)
{
    setFrame(resized(m_frame, handle, delta));
    reportFrame();
}

void ResizableTextBox::moveBy(const QSizeF &delta)
{
    setFrame(m_frame.translated(delta.width(), delta.height()));
    reportFrame();
}

void ResizableTextBox::setFrame(const QRectF &frame)
{
    m_frame = frame;
    layoutContents();
}

void ResizableTextBox::reportFrame()
{
    if (onFrameChange)
        onFrameChange(textFrame());
}

void ResizableTextBox::layoutContents()
{
    setGeometry(CaptureSpace::widgetFromCanvas(m_frame, m_ownerHeight).toRect());
    const QRectF text = QRectF(QPointF(0, 0), m_frame.size()).adjusted(margin, margin, -margin, -margin);
    m_textView->setGeometry(text.adjusted(textInset, textInset, -textInset, -textInset).toRect());
    // Handle n sits on the text frame's point n, in this widget's y-down space.
    const auto points = CaptureSelection::handlePositions(text);
    for (size_t n = 0; n < points.size(); ++n) {
        const QPointF centre(points[n].x(), m_frame.height() - points[n].y());
        m_handles[n]->setGeometry(QRectF(centre - QPointF(handleSize / 2, handleSize / 2), QSizeF(handleSize, handleSize))
                                      .toRect());
    }
}

void ResizableTextBox::mousePressEvent(QMouseEvent *event)
{
    m_moveLast = event->globalPosition();
    setCursor(Qt::ClosedHandCursor);
}

void ResizableTextBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF movement = event->globalPosition() - m_moveLast;
    m_moveLast = event->globalPosition();
    moveBy(upwards(movement));
}

void ResizableTextBox::mouseReleaseEvent(QMouseEvent *)
{
    setCursor(Qt::OpenHandCursor);
}

bool ResizableTextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (onCommit)
            onCommit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrix
