#include "DAVev/Clipboard/ClipChip.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double horizontalInset = 14;
constexpr double verticalInset = 5;

QFont chipFont()
{
    return PanelText::font(12, QFont::Medium);
}

} // namespace

ClipChip::ClipChip(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_cursor = std::make_unique<PointingCursor>(*this);
}

ClipChip::~ClipChip() = default;

void ClipChip::setCurrent(bool current)
{
    m_current = current;
    update();
}

QSize ClipChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    return QSizeF(metrics.horizontalAdvance(text()) + 2 * horizontalInset, metrics.height() + 2 * verticalInset).toSize();
}

void ClipChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath capsule = PanelShape::capsule(area);
    painter.fillPath(capsule, m_current ? PanelInk::accent() : PanelInk::surface());
    painter.setPen(QPen(m_current ? PanelInk::withOpacity(PanelInk::accentBright(), 0.35) : PanelInk::hairline(), 1));
    painter.drawPath(capsule);
    painter.setFont(chipFont());
    painter.setPen(m_current ? QColor(Qt::white) : PanelInk::secondary());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tavrix
