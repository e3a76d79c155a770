#include "DAVev/Calendar/CalendarStyle.h"

namespace tavrix::calendarStyle {

QString rawValue(CalendarStyle style)
{
    switch (style) {
    case CalendarStyle::chinese:
        return QStringLiteral("chinese");
    case CalendarStyle::plain:
        return QStringLiteral("plain");
    case CalendarStyle::automatic:
        break;
    }
    return QStringLiteral("auto");
}

QString nameKey(CalendarStyle style)
{
    return QStringLiteral("calendar.style.") + rawValue(style);
}

std::optional<CalendarStyle> fromRaw(const QString &raw)
{
    for (const CalendarStyle style : allCases) {
        if (rawValue(style) == raw)
            return style;
    }
    return std::nullopt;
}

} // namespace tavrix::calendarStyle
