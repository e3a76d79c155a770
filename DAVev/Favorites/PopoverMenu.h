#pragma once

#include "DAVev/Panel/PanelPopover.h"

class QVBoxLayout;

namespace tavrix::favorites {

class PopoverMenuRow;

// A favourites pop-over menu of a fixed width: rows, dividers and headings in one column,
// opened under the button that carries it. A window of its own (a popup inside a panel card
// would be drawn into the card), closed when its owner goes.
class PopoverMenu : public PanelPopover {
    Q_OBJECT
public:
    PopoverMenu(int width, QObject &owner);

    PopoverMenuRow *addRow(PopoverMenuRow *row);
    void addSeparator();
    void addHeading(const QString &text);
    void addWidget(QWidget *widget);
    // Opens it under `anchor`, the arrow on the anchor's bottom edge.
    void openUnder(const QWidget &anchor);

private:
    QVBoxLayout *m_column;
};

} // namespace tavrix::favorites
