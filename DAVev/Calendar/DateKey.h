#pragma once

#include <QDateTime>
#include <QString>

namespace tavrix {

// The "yyyy-MM-dd" key of a date's local calendar day, the member names of the holiday
// resources. The system zone is the one found on first use.
class DateKey {
public:
    static QString of(const QDateTime &date);
};

} // namespace tavrix
