#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// The 24 solar terms: on which Gregorian day each falls (in Beijing time) and which term a
// date is. Index 0 is 小寒 (early January), index 2k the first term of month k+1.
class SolarTerms {
public:
    static const QStringList &names();

    // Day of month of term `index` (0-23) in `year`; 0 for an index outside 0-23. Exact for
    // 1900-2100; other years get the closed formula's estimate.
    static int dayOfTerm(int year, int index);

    // The term's name when the date's day in Asia/Shanghai is a term day.
    static std::optional<QString> term(const QDateTime &date);
};

} // namespace tavrix
