#include "DAVev/Markdown/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix {

FlowLayout::FlowLayout(double spacing, double lineSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    qDeleteAll(m_items);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::sizeThatFits(std::optional<int> width) const
{
    const double available = width ? double(*width) : std::numeric_limits<double>::infinity();
    double x = 0, rowHeight = 0, totalHeight = 0, widest = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        if (x > 0 && x + size.width() > available) {
            widest = std::max(widest, x - m_spacing);
            totalHeight += m_lineSpacing + rowHeight;
            rowHeight = 0;
            x = 0;
        }
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, double(size.height()));
    }
    widest = std::max({widest, x - m_spacing, 0.0});
    return {int(std::ceil(std::min(widest, available))), int(std::ceil(totalHeight + rowHeight))};
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return sizeThatFits(width - m.left() - m.right()).height() + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    return sizeThatFits(std::nullopt).grownBy(m);
}

// Narrow enough for a window made small: the widest item decides.
QSize FlowLayout::minimumSize() const
{
    int widest = 0;
    for (const QLayoutItem *item : m_items)
        widest = std::max(widest, item->sizeHint().width());
    const QMargins m = contentsMargins();
    return QSize(widest, heightForWidth(widest + m.left() + m.right()) - m.top() - m.bottom()).grownBy(m);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const double available = area.width();
    double x = 0, y = 0, rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        if (x > 0 && x + size.width() > available) {
            y += m_lineSpacing + rowHeight;
            x = 0;
            rowHeight = 0;
        }
        item->setGeometry(QRect(QPoint(area.x() + int(std::lround(x)), area.y() + int(std::lround(y))), size));
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, double(size.height()));
    }
}

} // namespace tavrix
