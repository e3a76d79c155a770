#include "DAVev/Panel/PanelLabel.h"

namespace tavrix {

PanelLabel::PanelLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent) : QLabel(text, parent)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
    setColour(colour);
}

void PanelLabel::setColour(const QColor &colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
}

} // namespace tavrix
