#pragma once

#include <QColor>

class QWidget;

namespace tavrix {

// The palette of a text field drawn straight on a panel: text in the given colour on a clear
// base, so the panel's surface shows through.
class FieldPalette {
public:
    // The placeholder's colour is left as it is when `placeholder` is invalid.
    static void apply(QWidget &field, const QColor &text, const QColor &placeholder = QColor());
};

} // namespace tavrix
