#include "DAVev/Screenshot/ToolbarButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Screenshot/ToolbarButtonStyle.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double symbolSize = 16;
constexpr double labelDrop = 28;
constexpr double toolbarHoverDuration = 0.12;

// The hover label: a capsule of glass with the text, laid over the toolbar window.
class HoverLabel : public QWidget {
public:
    HoverLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF metrics(PanelText::font(11, QFont::Medium));
        resize(QSizeF(metrics.horizontalAdvance(text) + 14, metrics.height() + 6).toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        painter.fillPath(PanelShape::capsule(bounds), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.9f));
        PanelShape::strokeInside(painter, bounds, PanelShape::capsuleRadius(bounds), PanelInk::white(0.12));
        painter.setFont(PanelText::font(11, QFont::Medium));
        painter.setPen(PanelInk::primary());
        painter.drawText(bounds, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

ToolbarButton::ToolbarButton(QString systemImage, QString label, std::function<void()> action,
                             platform::Scheduler &scheduler, QWidget *parent)
    : ToolbarControl(std::move(action), scheduler, toolbarHoverDuration, parent), m_systemImage(std::move(systemImage)),
      m_label(std::move(label))
{
    setFixedSize(sizeHint());
    connect(&hover(), &HoverFade::changed, this, &ToolbarButton::followHover);
}

ToolbarButton::~ToolbarButton()
{
    // Qt sends a leave to a widget destroyed under the pointer once this part of it is gone.
    disconnect(&hover(), nullptr, this, nullptr);
    delete m_hoverLabel;
}

QSize ToolbarButton::sizeHint() const
{
    const double overhang = ToolbarButtonStyle::overhang;
    return QSizeF(ToolbarButtonStyle::frameWidth + 2 * overhang, ToolbarButtonStyle::frameHeight + 2 * overhang).toSize();
}

QWidget *ToolbarButton::hoverLabel() const
{
    return m_hoverLabel && !m_hoverLabel->isHidden() ? m_hoverLabel.data() : nullptr;
}

// The label is hidden, never deleted, when the hover ends: the hover also ends inside Qt's hide
// of the whole window, which walks on to the window's other children, the label among them.
void ToolbarButton::followHover()
{
    if (!isHovering() || m_label.isEmpty()) {
        if (m_hoverLabel)
            m_hoverLabel->hide();
        return;
    }
    if (!m_hoverLabel)
        m_hoverLabel = new HoverLabel(m_label, window());
    else if (!m_hoverLabel->isHidden())
        return;
    // Bottom centres aligned, then 28 points down.
    const QPoint bottomCentre = mapTo(window(), QPoint(width() / 2, height() - int(ToolbarButtonStyle::overhang)));
    m_hoverLabel->move(bottomCentre.x() - m_hoverLabel->width() / 2, bottomCentre.y() - m_hoverLabel->height() + int(labelDrop));
    m_hoverLabel->show();
    m_hoverLabel->raise();
}

void ToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double overhang = ToolbarButtonStyle::overhang;
    const QRectF frame(overhang, overhang, ToolbarButtonStyle::frameWidth, ToolbarButtonStyle::frameHeight);
    const ToolbarButtonStyle::Look look = ToolbarButtonStyle::blend(isSelected(), hover().progress(), press().progress());
    ToolbarButtonStyle::paint(painter, frame, look);
    painter.translate(frame.center());
    painter.scale(look.scale, look.scale);
    painter.translate(-frame.center());
    paintLabel(painter, frame);
}

void ToolbarButton::paintLabel(QPainter &painter, const QRectF &frame)
{
    const QImage symbol = SymbolIcon::render(m_systemImage, symbolSize, PanelInk::primary(), devicePixelRatioF());
    const QRectF target(frame.center() - QPointF(symbolSize / 2, symbolSize / 2), QSizeF(symbolSize, symbolSize));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, symbol);
}

} // namespace tavrix
