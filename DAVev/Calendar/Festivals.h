#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrix {

// Festival names of a day: New Year's Eve, lunar festivals and fixed Gregorian festivals,
// then the weekday-rule festivals. Gregorian days are judged in Asia/Shanghai.
class Festivals {
public:
    // New Year's Eve, else a lunar festival, else a fixed Gregorian festival.
    static std::optional<QString> fixedName(const QDateTime &date);
    // Mother's Day, Father's Day and Thanksgiving by their weekday rules.
    static std::optional<QString> ruleName(const QDateTime &date);
    static std::optional<QString> name(const QDateTime &date);
};

} // namespace tavrix
