#include "DAVev/Calendar/CalendarMarkers.h"

#include "DAVev/Calendar/Festivals.h"
#include "DAVev/Calendar/HolidayProvider.h"
#include "DAVev/Calendar/LunarCalendar.h"
#include "DAVev/Calendar/SolarTerms.h"

namespace tavrix {

DaySublabel CalendarMarkers::sublabel(const QDateTime &date)
{
    if (auto festival = Festivals::fixedName(date))
        return {*festival, DaySublabelKind::festival};
    if (auto term = SolarTerms::term(date))
        return {*term, DaySublabelKind::term};
    if (auto festival = Festivals::ruleName(date))
        return {*festival, DaySublabelKind::festival};
    return {LunarCalendar::lunar(date).cellLabel(), DaySublabelKind::lunar};
}

std::optional<DaySublabel> CalendarMarkers::sublabel(const QDateTime &date, bool chinese, const QString &region)
{
    if (chinese)
        return sublabel(date);
    if (auto holiday = HolidayProvider::holiday(region, date))
        return DaySublabel{holiday->name, DaySublabelKind::festival};
    return std::nullopt;
}

} // namespace tavrix
