#include "DAVev/Screenshot/StrokeThickness.h"

#include "DAVev/Core/L10n.h"

namespace tavrix {

double strokeWidth(StrokeThickness thickness)
{
    switch (thickness) {
    case StrokeThickness::thin:
        return 2;
    case StrokeThickness::medium:
        return 4;
    case StrokeThickness::thick:
        return 7;
    }
    return 4;
}

QString labelKey(StrokeThickness thickness)
{
    return QStringLiteral("annot.width.") + rawValue(thickness);
}

QString label(StrokeThickness thickness)
{
    return L10n::string(labelKey(thickness));
}

} // namespace tavrix
