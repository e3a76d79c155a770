#pragma once

#include "DAVev/Weather/WeatherSnapshot.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <optional>

namespace tavrix {

// One statistics card of a forecast page.
struct WeatherStat {
    QString symbol;
    QString value;
    QString labelKey;

    bool operator==(const WeatherStat &) const = default;
};

// The texts of a forecast page. Time labels are in the place's own zone and the application's
// language, not the machine's.
class WeatherPageText {
public:
    // How old the data is, from the whole minutes since `updatedAt`; nothing without data.
    static std::optional<QString> updatedText(std::optional<double> updatedAt, double now);
    // The hour in the language's 12- or 24-hour style.
    static QString hourText(const QDateTime &date, const QTimeZone &zone);
    // The abbreviated weekday.
    static QString weekdayText(const QDateTime &date, const QTimeZone &zone);
    // Hour and minutes; the em dash for no date.
    static QString clockText(const std::optional<QDateTime> &date, const QTimeZone &zone);

    // The condition's name, then today's high and low.
    static QString conditionLine(const WeatherSnapshot &snapshot);
    static QString degrees(std::int64_t value);
    // Empty below 20 %: small chances are not worth a line.
    static QString precipitation(std::int64_t percent);
    // Two rows of three, in display order.
    static std::array<WeatherStat, 6> stats(const WeatherSnapshot &snapshot, bool fahrenheit);
    static QString unitSymbol(bool fahrenheit);
};

} // namespace tavrix
