#pragma once

#include <cstdint>
#include <ctime>

namespace tavrix::platform {

// A point or span on the CLOCK_MONOTONIC time line, in whole nanoseconds. The default value is
// invalid ("no time"), zero is `MediaTime::zero()`. Arithmetic is exact: no floating point.
struct MediaTime {
    std::int64_t nanoseconds = 0;
    bool valid = false;

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime zero() { return {0, true}; }
    static constexpr MediaTime fromNanoseconds(std::int64_t ns) { return {ns, true}; }
    // value / timescale seconds, truncated to whole nanoseconds (1/60 s → 16,666,666 ns).
    static constexpr MediaTime fromRational(std::int64_t value, std::int32_t timescale)
    {
        return timescale > 0 ? fromNanoseconds(value * 1'000'000'000 / timescale) : invalid();
    }
    // The monotonic clock now, the time base of every capture buffer.
    static MediaTime now()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return fromNanoseconds(std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
    }

    constexpr bool isValid() const { return valid; }

    // An invalid operand gives an invalid result.
    friend constexpr MediaTime operator+(MediaTime a, MediaTime b)
    {
        return a.valid && b.valid ? fromNanoseconds(a.nanoseconds + b.nanoseconds) : invalid();
    }
    friend constexpr MediaTime operator-(MediaTime a, MediaTime b)
    {
        return a.valid && b.valid ? fromNanoseconds(a.nanoseconds - b.nanoseconds) : invalid();
    }
    MediaTime &operator+=(MediaTime other) { return *this = *this + other; }
    MediaTime &operator-=(MediaTime other) { return *this = *this - other; }

    // Two invalid times are equal; an invalid time orders before every valid one.
    friend constexpr bool operator==(MediaTime a, MediaTime b)
    {
        return a.valid == b.valid && (!a.valid || a.nanoseconds == b.nanoseconds);
    }
    friend constexpr bool operator<(MediaTime a, MediaTime b)
    {
        if (a.valid != b.valid)
            return !a.valid;
        return a.valid && a.nanoseconds < b.nanoseconds;
    }
    friend constexpr bool operator>(MediaTime a, MediaTime b) { return b < a; }
    friend constexpr bool operator<=(MediaTime a, MediaTime b) { return !(b < a); }
    friend constexpr bool operator>=(MediaTime a, MediaTime b) { return !(a < b); }
};

} // namespace tavrix::platform
