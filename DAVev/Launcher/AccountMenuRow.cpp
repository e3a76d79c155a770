#include "DAVev/Launcher/AccountMenuRow.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QEvent>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double textSize = 13;
constexpr double iconWidth = 18;

} // namespace

AccountMenuRow::AccountMenuRow(const QString &title, const QString &icon, bool destructive, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_destructive(destructive)
{
    setText(title);
    setAccessibleName(title);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QColor AccountMenuRow::ink() const
{
    return m_destructive ? PanelInk::danger() : palette().color(QPalette::WindowText);
}

QSize AccountMenuRow::sizeHint() const
{
    const QFontMetricsF metrics(PanelText::font(textSize, QFont::Normal));
    return {int(8 + iconWidth + 10 + metrics.horizontalAdvance(text()) + 8 + 24), int(6 + metrics.height() + 6)};
}

bool AccountMenuRow::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        m_hovering = event->type() == QEvent::Enter;
        update();
    }
    return QAbstractButton::event(event);
}

void AccountMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering)
        painter.fillPath(PanelShape::continuousRect(rect(), 6), PanelInk::withOpacity(palette().color(QPalette::WindowText), 0.12));
    const QRectF content = QRectF(rect()).adjusted(8, 6, -8, -6);
    const QRectF glyph(content.left() + (iconWidth - textSize) / 2, content.center().y() - textSize / 2, textSize, textSize);
    painter.drawImage(glyph, SymbolIcon::render(m_icon, textSize, ink(), devicePixelRatioF()));
    painter.setFont(PanelText::font(textSize, QFont::Normal));
    painter.setPen(ink());
    const QRectF textBox = content.adjusted(iconWidth + 10, 0, 0, 0);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

} // namespace tavrix
