#pragma once

#include "DAVev/Shortcuts/ShortcutScan.h"

#include <QWidget>

namespace tavrix {

// One top-level menu's shortcuts on a faint rounded card: the menu's title, then a row per
// entry with its name, cut at the tail where it does not fit, and its keys on a chip that is
// never cut. As wide as its column; as tall as its rows.
class GroupCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double padding = 10;
    static constexpr double spacing = 5;
    static constexpr double cornerRadius = 12;
    static constexpr double chipPaddingX = 7;
    static constexpr double chipPaddingY = 2;
    static constexpr double chipRadius = 6;
    static constexpr double minimumGap = 6;

    explicit GroupCard(ShortcutGroup group, QWidget *parent = nullptr);

    const ShortcutGroup &group() const { return m_group; }
    // Where each entry's keys chip is drawn, in the card's coordinates.
    QList<QRectF> chipRects() const;
    // The entry's name as drawn: elided to the room beside its chip.
    QString shownName(int index) const;

    static QFont titleFont();
    static QFont nameFont();
    static QFont keysFont();
    // The card's height for a number of entries.
    static int heightFor(qsizetype entries);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static double titleHeight();
    static double rowHeight();
    double rowTop(qsizetype index) const;

    ShortcutGroup m_group;
};

} // namespace tavrix
