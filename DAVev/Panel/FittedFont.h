#pragma once

#include <QFont>
#include <QString>

namespace tavrix {

// `font` shrunk as far as `text` needs to fit `width`, but not below `minimum` of its size; a
// line that still does not fit is cut where it is drawn.
QFont fittedFont(QFont font, const QString &text, double width, double minimum);

} // namespace tavrix
