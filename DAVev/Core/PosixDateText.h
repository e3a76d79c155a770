#pragma once

#include <QString>

namespace tavrix {

// Dates in file and folder names: an ICU pattern in local time with the Gregorian calendar and
// ASCII digits, whatever the user's locale, so names sort and read the same everywhere.
class PosixDateText {
public:
    // The whole seconds as a number when ICU cannot make the formatter.
    static QString format(const QString &pattern, double secondsSince1970);
};

} // namespace tavrix
