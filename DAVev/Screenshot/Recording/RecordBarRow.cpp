#include "DAVev/Screenshot/Recording/RecordBarRow.h"

#include <QWidget>

namespace tavrix {

namespace {

QSize placeSize(const RecordBarRow::Item &item)
{
    // As a layout sizes it: a widget of fixed size may have no hint.
    const QWidget &widget = *item.widget;
    const QSize size = widget.sizeHint().expandedTo(widget.minimumSize()).boundedTo(widget.maximumSize());
    return size - QSize(2 * item.bleed, 2 * item.bleed);
}

} // namespace

QList<RecordBarRow::Item> RecordBarRow::shown() const
{
    QList<Item> out;
    for (const Item &item : m_items) {
        if (item.widget->isVisibleTo(item.widget->parentWidget()))
            out << item;
    }
    return out;
}

QList<QWidget *> RecordBarRow::widgets() const
{
    QList<QWidget *> out;
    for (const Item &item : shown())
        out << item.widget;
    return out;
}

QSize RecordBarRow::fittingSize() const
{
    int width = m_padding.left() + m_padding.right();
    int tallest = 0;
    const QList<Item> items = shown();
    for (const Item &item : items) {
        width += placeSize(item).width();
        tallest = std::max(tallest, placeSize(item).height());
    }
    width += m_spacing * std::max(0, int(items.size()) - 1);
    return {width, tallest + m_padding.top() + m_padding.bottom()};
}

QList<QRect> RecordBarRow::places() const
{
    QList<QRect> out;
    const int height = fittingSize().height();
    int x = m_padding.left();
    for (const Item &item : shown()) {
        const QSize size = placeSize(item);
        out << QRect(QPoint(x, (height - size.height()) / 2), size);
        x += size.width() + m_spacing;
    }
    return out;
}

void RecordBarRow::place(int height) const
{
    const QList<Item> items = shown();
    const QList<QRect> rects = places();
    const int shift = (height - fittingSize().height()) / 2;
    for (int i = 0; i < items.size(); ++i) {
        const int bleed = items.at(i).bleed;
        items.at(i).widget->setGeometry(rects.at(i).translated(0, shift).adjusted(-bleed, -bleed, bleed, bleed));
    }
}

} // namespace tavrix
