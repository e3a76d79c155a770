#include "DAVev/Clipboard/ClipClearButton.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double binSize = 11;

QFont confirmFont()
{
    return PanelText::font(12, QFont::Medium);
}

} // namespace

ClipClearButton::ClipClearButton(QWidget *parent) : QAbstractButton(parent)
{
    setToolTip(L("clip.clear"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_cursor = std::make_unique<PointingCursor>(*this);
}

ClipClearButton::~ClipClearButton() = default;

void ClipClearButton::setArmed(bool armed)
{
    m_armed = armed;
    updateGeometry();
    update();
}

QSize ClipClearButton::sizeHint() const
{
    if (!m_armed)
        return QSizeF(binSize + 2 * 8, binSize + 2 * 6).toSize();
    const QFontMetricsF metrics(confirmFont());
    return QSizeF(metrics.horizontalAdvance(L("clip.clear.confirm")) + 2 * 12, metrics.height() + 2 * 5).toSize();
}

void ClipClearButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_armed) {
        const QRectF bin(QPointF(width() - binSize, height() - binSize) / 2, QSizeF(binSize, binSize));
        painter.drawImage(bin, SymbolIcon::render(QStringLiteral("trash"), binSize, PanelInk::tertiary(), devicePixelRatioF()));
        return;
    }
    painter.fillPath(PanelShape::capsule(rect()), PanelInk::withOpacity(PanelInk::danger(), 0.85));
    painter.setFont(confirmFont());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, L("clip.clear.confirm"));
}

} // namespace tavrix
