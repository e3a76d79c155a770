#include "DAVev/Shortcuts/GroupCard.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr char16_t submenuTriangle = 0x25B8;

// The name with each submenu mark drawn as a small triangle in the mark's own room: the
// panels' fonts have no glyph for it.
void drawEntryName(QPainter &painter, const QRectF &area, const QString &name)
{
    const QFontMetricsF metrics(painter.font());
    const double markWidth = metrics.horizontalAdvance(QChar(submenuTriangle));
    const double side = metrics.xHeight() * 0.8;
    double x = area.left();
    const QStringList runs = name.split(QChar(submenuTriangle));
    for (qsizetype index = 0; index < runs.size(); ++index) {
        painter.drawText(QRectF(x, area.top(), area.right() - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter, runs.at(index));
        x += metrics.horizontalAdvance(runs.at(index));
        if (index + 1 == runs.size())
            break;
        const QPointF centre(x + markWidth / 2, area.center().y());
        const QPolygonF triangle{{centre.x() - side * 0.4, centre.y() - side / 2},
                                 {centre.x() - side * 0.4, centre.y() + side / 2},
                                 {centre.x() + side * 0.5, centre.y()}};
        const QPen pen = painter.pen();
        painter.setBrush(pen.color());
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(triangle);
        painter.setPen(pen);
        x += markWidth;
    }
}

} // namespace

GroupCard::GroupCard(ShortcutGroup group, QWidget *parent) : QWidget(parent), m_group(std::move(group))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(heightFor(m_group.entries.size()));
}

QFont GroupCard::titleFont()
{
    return PanelText::font(13, QFont::DemiBold);
}

QFont GroupCard::nameFont()
{
    return PanelText::font(12, QFont::Normal);
}

QFont GroupCard::keysFont()
{
    return PanelText::font(12, QFont::Medium);
}

double GroupCard::titleHeight()
{
    return std::ceil(QFontMetricsF(titleFont()).height());
}

double GroupCard::rowHeight()
{
    return std::ceil(std::max(QFontMetricsF(nameFont()).height(), QFontMetricsF(keysFont()).height() + 2 * chipPaddingY));
}

int GroupCard::heightFor(qsizetype entries)
{
    // The title keeps a point of room below it.
    return int(std::ceil(2 * padding + titleHeight() + 1 + double(entries) * (spacing + rowHeight())));
}

double GroupCard::rowTop(qsizetype index) const
{
    return padding + titleHeight() + 1 + spacing + double(index) * (rowHeight() + spacing);
}

QList<QRectF> GroupCard::chipRects() const
{
    const QFontMetricsF keys(keysFont());
    const double chipHeight = keys.height() + 2 * chipPaddingY;
    QList<QRectF> rects;
    for (qsizetype index = 0; index < m_group.entries.size(); ++index) {
        const double chipWidth = std::ceil(keys.horizontalAdvance(m_group.entries.at(index).keys)) + 2 * chipPaddingX;
        const double top = rowTop(index) + (rowHeight() - chipHeight) / 2;
        rects.append(QRectF(width() - padding - chipWidth, top, chipWidth, chipHeight));
    }
    return rects;
}

QString GroupCard::shownName(int index) const
{
    const double room = chipRects().at(index).left() - minimumGap - padding;
    return QFontMetricsF(nameFont()).elidedText(m_group.entries.at(index).name, Qt::ElideRight, std::max(0.0, room));
}

void GroupCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelInk::white(0.05));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);

    const double inner = width() - 2 * padding;
    painter.setFont(titleFont());
    painter.setPen(PanelInk::secondary());
    const QString title = QFontMetricsF(titleFont()).elidedText(m_group.title, Qt::ElideRight, inner);
    painter.drawText(QRectF(padding, padding, inner, titleHeight()), Qt::AlignLeft | Qt::AlignVCenter, title);

    const QList<QRectF> chips = chipRects();
    for (int index = 0; index < int(m_group.entries.size()); ++index) {
        const QRectF row(padding, rowTop(index), inner, rowHeight());
        painter.setFont(nameFont());
        painter.setPen(PanelInk::primary());
        drawEntryName(painter, QRectF(row.left(), row.top(), chips.at(index).left() - minimumGap - padding, row.height()),
                      shownName(index));
        painter.setPen(Qt::NoPen);
        painter.setBrush(PanelInk::white(0.1));
        painter.drawRoundedRect(chips.at(index), chipRadius, chipRadius);
        painter.setFont(keysFont());
        painter.setPen(PanelInk::primary());
        painter.drawText(chips.at(index), Qt::AlignCenter, m_group.entries.at(index).keys);
    }
}

} // namespace tavrix
