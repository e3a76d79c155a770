#pragma once

#include <QLayout>
#include <QList>

#include <optional>

namespace tavrix {

// Items at their ideal sizes left to right, wrapping onto a new row `lineSpacing` below the
// tallest item of the row when the next one would cross the width. Top-aligned, neither
// centred nor justified; an item wider than the width gets a row of its own and keeps its size.
class FlowLayout : public QLayout {
public:
    FlowLayout(double spacing, double lineSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    // The rows' extent for an available width (none: unbounded): the widest row without its
    // trailing spacing, at most the width, by the rows' heights with the line spacing.
    QSize sizeThatFits(std::optional<int> width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    double m_spacing;
    double m_lineSpacing;
    QList<QLayoutItem *> m_items;
};

} // namespace tavrix
