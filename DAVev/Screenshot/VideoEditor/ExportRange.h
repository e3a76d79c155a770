#pragma once

#include <cstdint>
#include <optional>

namespace tavrix {

// The kept span of a take in ticks of 1/600 s, the editor's time unit. An open end runs to the
// take's last sample (the take's length could not be read, or the span reached past it).
struct ExportRange {
    static constexpr std::int64_t timescale = 600;

    std::int64_t start = 0;
    std::optional<std::int64_t> end;

    bool operator==(const ExportRange &) const = default;

    // Seconds rounded to the nearest tick.
    static ExportRange fromSeconds(double start, std::optional<double> end);
    // Starts no earlier than the take and ends no later: an end past `duration` is left open.
    ExportRange clampedTo(std::optional<double> duration) const;
};

} // namespace tavrix
