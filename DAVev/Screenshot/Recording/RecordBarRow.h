#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace tavrix {

// One row of a recording bar, laid out by hand: a chip that grows with its level draws beyond
// its place in the row, so its widget is larger than that place by a bleed on every side.
class RecordBarRow {
public:
    struct Item {
        QWidget *widget;
        int bleed = 0;
    };

    RecordBarRow(QMargins padding, int spacing) : m_padding(padding), m_spacing(spacing) {}

    // Hidden items take no place.
    void setItems(QList<Item> items) { m_items = std::move(items); }
    // The shown items' widgets, left to right.
    QList<QWidget *> widgets() const;
    // The places in the row of the shown items, left to right.
    QList<QRect> places() const;
    QSize fittingSize() const;
    // Puts every shown item at its place, centred vertically in a row of `height`.
    void place(int height) const;

private:
    QList<Item> shown() const;

    QMargins m_padding;
    int m_spacing;
    QList<Item> m_items;
};

} // namespace tavrix
