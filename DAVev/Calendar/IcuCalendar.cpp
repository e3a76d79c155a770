#include "DAVev/Calendar/IcuCalendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace tavrix {

namespace {

std::unique_ptr<icu::Calendar> create(std::unique_ptr<icu::TimeZone> zone, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    if (!zone)
        zone.reset(icu::TimeZone::createDefault());
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), locale, status));
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

QDateTime toDate(UDate instant)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(instant));
}

} // namespace

IcuCalendar::IcuCalendar(std::unique_ptr<icu::Calendar> calendar) : m_calendar(std::move(calendar)) {}

IcuCalendar::IcuCalendar(IcuCalendar &&other) noexcept : m_calendar(std::move(other.m_calendar)) {}

std::unique_ptr<icu::TimeZone> IcuCalendar::zoneOrSystem(const char *zoneId)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    if (!zone || *zone == icu::TimeZone::getUnknown())
        zone.reset(icu::TimeZone::createDefault());
    return zone;
}

IcuCalendar IcuCalendar::gregorian(std::unique_ptr<icu::TimeZone> zone, const icu::Locale &locale)
{
    icu::Locale withCalendar(locale);
    UErrorCode status = U_ZERO_ERROR;
    withCalendar.setKeywordValue("calendar", "gregorian", status);
    return IcuCalendar(create(std::move(zone), withCalendar));
}

IcuCalendar IcuCalendar::chinese()
{
    return IcuCalendar(create(nullptr, icu::Locale("en_US@calendar=chinese")));
}

IcuCalendar IcuCalendar::iso8601()
{
    auto calendar = create(nullptr, icu::Locale("en_US@calendar=gregorian"));
    if (calendar) {
        calendar->setFirstDayOfWeek(UCAL_MONDAY);
        calendar->setMinimalDaysInFirstWeek(4);
    }
    return IcuCalendar(std::move(calendar));
}

std::optional<int> IcuCalendar::field(const QDateTime &date, UCalendarDateFields which) const
{
    if (!m_calendar || !date.isValid())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(static_cast<UDate>(date.toMSecsSinceEpoch()), status);
    const int value = m_calendar->get(which, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return value;
}

std::optional<IcuCalendar::Day> IcuCalendar::day(const QDateTime &date) const
{
    if (!m_calendar || !date.isValid())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(static_cast<UDate>(date.toMSecsSinceEpoch()), status);
    Day result{m_calendar->get(UCAL_EXTENDED_YEAR, status), m_calendar->get(UCAL_MONTH, status) + 1,
               m_calendar->get(UCAL_DATE, status)};
    if (U_FAILURE(status))
        return std::nullopt;
    return result;
}

std::optional<QDateTime> IcuCalendar::dayStart(int year, int month, int day) const
{
    if (!m_calendar)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->clear();
    m_calendar->set(UCAL_EXTENDED_YEAR, year);
    m_calendar->set(UCAL_MONTH, month - 1);
    m_calendar->set(UCAL_DATE, day);
    // Where midnight does not exist (a zone that springs forward at 00:00) ICU moves forward
    // to the first instant of the day.
    const UDate instant = m_calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return toDate(instant);
}

std::optional<QDateTime> IcuCalendar::startOfDay(const QDateTime &date) const
{
    const auto parts = day(date);
    if (!parts)
        return std::nullopt;
    return dayStart(parts->year, parts->month, parts->day);
}

std::optional<QDateTime> IcuCalendar::add(const QDateTime &date, UCalendarDateFields which, int amount) const
{
    if (!m_calendar || !date.isValid())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(static_cast<UDate>(date.toMSecsSinceEpoch()), status);
    m_calendar->add(which, amount, status);
    const UDate instant = m_calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return toDate(instant);
}

std::optional<int> IcuCalendar::daysInMonth(int year, int month) const
{
    const auto start = dayStart(year, month, 1);
    if (!start)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(static_cast<UDate>(start->toMSecsSinceEpoch()), status);
    const int days = m_calendar->getActualMaximum(UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return days;
}

int IcuCalendar::firstWeekday() const
{
    return m_calendar ? static_cast<int>(m_calendar->getFirstDayOfWeek()) : 1;
}

bool IcuCalendar::isWeekend(const QDateTime &date) const
{
    if (!m_calendar || !date.isValid())
        return false;
    std::lock_guard lock(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    const bool weekend = m_calendar->isWeekend(static_cast<UDate>(date.toMSecsSinceEpoch()), status);
    return U_SUCCESS(status) && weekend;
}

} // namespace tavrix
