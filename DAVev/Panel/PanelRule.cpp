#include "DAVev/Panel/PanelRule.h"

#include <QWidget>

namespace tavrix {

namespace {

QWidget *filled(const QColor &colour)
{
    auto *line = new QWidget;
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

} // namespace

QWidget *PanelRule::horizontal(const QColor &colour)
{
    QWidget *line = filled(colour);
    line->setFixedHeight(1);
    return line;
}

QWidget *PanelRule::vertical(const QColor &colour, int length)
{
    QWidget *line = filled(colour);
    line->setFixedWidth(1);
    if (length > 0)
        line->setFixedHeight(length);
    return line;
}

} // namespace tavrix
