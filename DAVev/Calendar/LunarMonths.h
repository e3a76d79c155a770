#pragma once

#include "DAVev/Calendar/LunarCalendar.h"

#include <QtGlobal>

#include <optional>

namespace tavrix {

// The months of the Chinese calendar worked out from new moons and solar terms. A month
// begins on the civil day of its new moon in Beijing time (UTC+8, but the mean time of the
// Beijing meridian from 1912 to 1928); the month holding the winter solstice is the eleventh;
// when thirteen months lie between two eleventh months, the first of them without a major
// solar term is the leap month and takes the number of the month before it.
class LunarMonths {
public:
    struct Date {
        int cycleYear; // 1-60, 1 = 甲子
        LunarDay day;
    };

    // The lunar date of the civil day with this Julian day number; nothing before the eleventh
    // month of 1900 or from the eleventh month of 2100 on, beyond the years whose solar terms
    // are known to the day.
    static std::optional<Date> dateOf(qint64 julianDay);
};

} // namespace tavrix
