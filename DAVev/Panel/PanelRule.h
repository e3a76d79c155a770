#pragma once

#include <QColor>

class QWidget;

namespace tavrix {

// Hairlines that divide a panel's parts: one pixel across, filled with a colour.
class PanelRule {
public:
    // As wide as its layout makes it.
    static QWidget *horizontal(const QColor &colour);
    // `length` high.
    static QWidget *vertical(const QColor &colour, int length = -1);
};

} // namespace tavrix
