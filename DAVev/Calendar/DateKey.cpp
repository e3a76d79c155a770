#include "DAVev/Calendar/DateKey.h"

#include "DAVev/Calendar/IcuCalendar.h"

namespace tavrix {

QString DateKey::of(const QDateTime &date)
{
    static const IcuCalendar calendar = IcuCalendar::gregorian();
    const auto day = calendar.day(date);
    if (!day)
        return {};
    return QString::asprintf("%04d-%02d-%02d", day->year, day->month, day->day);
}

} // namespace tavrix
