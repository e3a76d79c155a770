#pragma once

#include <QLabel>

namespace tavrix {

// A line (or, with word wrap, a block) of panel text in one font and colour on the glass.
class PanelLabel : public QLabel {
    Q_OBJECT
public:
    PanelLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent = nullptr);
    void setColour(const QColor &colour);
};

} // namespace tavrix
