#pragma once

#include <QDateTime>

namespace tavrix {

// 2001-01-01 00:00:00 UTC, from which stored documents and the web service's favourites count
// seconds (fractions kept), unlike the Unix time of everything else.
struct ReferenceDate {
    // Seconds from the Unix epoch to the reference date.
    static constexpr double unixOffset = 978'307'200;

    static double fromUnixSeconds(double unixSeconds) { return unixSeconds - unixOffset; }
    // The instant, to the millisecond.
    static QDateTime toDateTime(double secondsSinceReference);
};

} // namespace tavrix
