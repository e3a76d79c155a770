#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

namespace tavrix {

// The time tab's engine: Unix timestamps to and from wall-clock text in a fixed list of zones,
// with ICU's date patterns (locale "en_US_POSIX", Gregorian calendar).
class DevTime {
public:
    struct Zone {
        const char *id;
        const char *city; // shown as is, not localised
    };

    // The zone picker's entries, in its order.
    static const std::array<Zone, 9> &zones();
    // The index is clamped into the table; an identifier the system lacks gives GMT.
    static QTimeZone zone(int index);
    // "GMT+8", "GMT+5:30", "GMT-7": the offset in force at `at`.
    static QString offsetLabel(const QTimeZone &zone, const QDateTime &at = QDateTime::currentDateTimeUtc());

    // "yyyy-MM-dd HH:mm:ss"; `timestamp` counts milliseconds when `millis` is set. A value that is
    // not a finite number gives the empty text.
    static QString format(double timestamp, bool millis, const QTimeZone &tz);
    // RFC 3339 without fractions: 2024-01-02T11:04:05+08:00, or a Z for a zero offset.
    static QString iso(double timestamp, bool millis, const QTimeZone &tz);
    // The timestamp (in milliseconds when `millis`) of the first accepted pattern that reads
    // the whole trimmed text, rounded half away from zero.
    static std::optional<double> parse(const QString &text, bool millis, const QTimeZone &tz);

    // A timestamp as typed: an optional sign, digits with an optional fraction and exponent,
    // nothing around them; only finite numbers.
    static std::optional<double> readTimestamp(const QString &text);
    // Whether the moment's date in `tz` lies in the years 1 to 9999, the years the date text and
    // RFC 3339 can write.
    static bool inRange(double timestamp, bool millis, const QTimeZone &tz);
    // The value rounded down when it is finite and fits a signed 64-bit integer.
    static std::optional<qint64> wholeNumber(double value);
    // A timestamp in the other unit, rounded down; nothing when the result does not fit.
    static std::optional<qint64> convertUnit(double timestamp, bool toMillis);
};

} // namespace tavrix
