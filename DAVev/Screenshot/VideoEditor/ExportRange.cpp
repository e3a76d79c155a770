#include "DAVev/Screenshot/VideoEditor/ExportRange.h"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

std::int64_t ticks(double seconds)
{
    return std::llround(seconds * double(ExportRange::timescale));
}

} // namespace

ExportRange ExportRange::fromSeconds(double start, std::optional<double> end)
{
    return {ticks(start), end ? std::optional(ticks(*end)) : std::nullopt};
}

ExportRange ExportRange::clampedTo(std::optional<double> duration) const
{
    ExportRange clamped{std::max<std::int64_t>(start, 0), end};
    if (duration && clamped.end && double(*clamped.end) / double(timescale) >= *duration)
        clamped.end.reset();
    if (duration)
        clamped.start = std::min(clamped.start, std::int64_t(std::floor(*duration * double(timescale))));
    return clamped;
}

} // namespace tavrix
