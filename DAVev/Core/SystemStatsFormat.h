#pragma once

#include <QString>

#include <cstdint>
#include <utility>

namespace tavrix {

// The short texts of the monitor's numbers. Byte counts and rates always write "." as the
// decimal separator, whatever the session's locale; durations are localised texts.
class SystemStatsFormat {
public:
    // Powers of 1024: "512 KB", "3 MB", "3.00 GB".
    static QString bytesTotal(std::uint64_t bytes);
    // Powers of 1000: the number and the unit ("B/s", "KB/s", "MB/s") apart.
    static std::pair<QString, QString> rate(double bytesPerSecond);
    // Gigabytes with `decimals` places, no unit.
    static QString gb(std::uint64_t bytes, int decimals);
    // At most two units: minutes, hours and minutes, or days and hours.
    static QString uptime(double seconds);
    static QString duration(int minutes);
};

} // namespace tavrix
