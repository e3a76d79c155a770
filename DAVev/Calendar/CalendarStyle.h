#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tavrix {

// Whether day cells show Chinese information, a plain calendar with regional holidays, or
// choose from the system's region and language.
enum class CalendarStyle { automatic, chinese, plain };

namespace calendarStyle {

inline constexpr std::array<CalendarStyle, 3> allCases{CalendarStyle::automatic, CalendarStyle::chinese,
                                                       CalendarStyle::plain};

QString rawValue(CalendarStyle style); // "auto", "chinese", "plain"; also the id
QString nameKey(CalendarStyle style);  // "calendar.style." + raw value
// Exact match only; anything else gives nothing.
std::optional<CalendarStyle> fromRaw(const QString &raw);

} // namespace calendarStyle

} // namespace tavrix
