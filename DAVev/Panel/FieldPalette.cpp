#include "DAVev/Panel/FieldPalette.h"

#include <QWidget>

namespace tavrix {

void FieldPalette::apply(QWidget &field, const QColor &text, const QColor &placeholder)
{
    QPalette palette = field.palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, Qt::transparent);
    if (placeholder.isValid())
        palette.setColor(QPalette::PlaceholderText, placeholder);
    field.setPalette(palette);
}

} // namespace tavrix
