#include "DAVev/Favorites/PopoverMenuRow.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix::favorites {

namespace {

constexpr double rowPaddingX = 8;
constexpr double rowPaddingY = 6;
constexpr double markGap = 9;
constexpr double chipSide = 18;
constexpr double iconFrame = 16;

QFont rowTitleFont()
{
    return PanelText::font(13, QFont::Normal);
}

} // namespace

PopoverMenuRow::PopoverMenuRow(const QString &title, QString icon, std::function<void()> action, bool destructive,
                               std::optional<Chip> chip, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_destructive(destructive), m_chip(std::move(chip))
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize PopoverMenuRow::sizeHint() const
{
    const QFontMetricsF metrics(rowTitleFont());
    const double mark = m_chip ? chipSide : iconFrame;
    const double height = std::max(mark, metrics.height()) + 2 * rowPaddingY;
    return {int(std::ceil(2 * rowPaddingX + mark + markGap + metrics.horizontalAdvance(text()))), int(std::ceil(height))};
}

QColor PopoverMenuRow::ink() const
{
    return m_destructive ? PanelInk::destructive() : PanelInk::primary();
}

void PopoverMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (m_hovering)
        painter.fillPath(PanelShape::continuousRect(area, 6),
                         m_destructive ? PanelInk::withOpacity(PanelInk::destructive(), 0.15) : PanelInk::white(0.12));
    const double dpr = devicePixelRatioF();
    double x = rowPaddingX;
    if (m_chip) {
        const QRectF chip(x, (area.height() - chipSide) / 2, chipSide, chipSide);
        painter.fillPath(PanelShape::continuousRect(chip, 5), m_chip->colour);
        painter.setFont(PanelText::font(10, QFont::Bold));
        painter.setPen(Qt::white);
        painter.drawText(chip, Qt::AlignCenter, m_chip->letter);
        x += chipSide;
    } else {
        const QImage glyph = SymbolIcon::render(m_icon, 12, ink(), dpr);
        painter.drawImage(QPointF(x + (iconFrame - 12) / 2, (area.height() - 12) / 2), glyph);
        x += iconFrame;
    }
    x += markGap;
    painter.setFont(rowTitleFont());
    painter.setPen(ink());
    const QRectF titleArea(x, 0, std::max(0.0, area.width() - x - rowPaddingX), area.height());
    const QString shown = QFontMetricsF(rowTitleFont()).elidedText(text(), Qt::ElideRight, titleArea.width());
    painter.drawText(titleArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

void PopoverMenuRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PopoverMenuRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tavrix::favorites
