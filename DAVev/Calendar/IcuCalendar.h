#pragma once

#include <QDateTime>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>
#include <mutex>
#include <optional>

namespace tavrix {

// One ICU calendar shared safely between threads: ICU calendars keep their current time as
// state, so every read sets the time and takes the fields under a lock.
class IcuCalendar {
public:
    // A zone the platform does not know falls back to the system's current zone.
    static std::unique_ptr<icu::TimeZone> zoneOrSystem(const char *zoneId);

    // Gregorian dates in `zone` (the system zone when null), week rules of `locale`.
    static IcuCalendar gregorian(std::unique_ptr<icu::TimeZone> zone = nullptr, const icu::Locale &locale = icu::Locale::getUS());
    // The Chinese lunisolar calendar in the system zone: UCAL_YEAR is the cycle year 1-60,
    // UCAL_MONTH 0-based, UCAL_IS_LEAP_MONTH the leap flag.
    static IcuCalendar chinese();
    // Gregorian with ISO 8601 weeks: Monday first, week 1 holds the first Thursday.
    static IcuCalendar iso8601();

    IcuCalendar(IcuCalendar &&other) noexcept;

    // A calendar field of the instant; nothing when ICU fails.
    std::optional<int> field(const QDateTime &date, UCalendarDateFields which) const;

    struct Day {
        int year;
        int month; // 1-12
        int day;
    };
    std::optional<Day> day(const QDateTime &date) const;

    // The start (00:00, or the first existing instant) of the given day.
    std::optional<QDateTime> dayStart(int year, int month, int day) const;
    std::optional<QDateTime> startOfDay(const QDateTime &date) const;
    // `date` moved by `amount` units of `which`, pinned to the end of a shorter month.
    std::optional<QDateTime> add(const QDateTime &date, UCalendarDateFields which, int amount) const;
    // The number of days of a Gregorian month.
    std::optional<int> daysInMonth(int year, int month) const;

    int firstWeekday() const; // 1 = Sunday ... 7 = Saturday
    bool isWeekend(const QDateTime &date) const;
    // Nothing when ICU could not create the calendar.
    const icu::Calendar *prototype() const { return m_calendar.get(); }

private:
    explicit IcuCalendar(std::unique_ptr<icu::Calendar> calendar);

    std::unique_ptr<icu::Calendar> m_calendar;
    mutable std::mutex m_mutex;
};

} // namespace tavrix
