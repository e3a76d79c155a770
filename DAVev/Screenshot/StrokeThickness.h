#pragma once

#include "DAVev/Core/RawEnum.h"

#include <QString>

namespace tavrix {

// The stroke widths offered for annotations.
enum class StrokeThickness { thin, medium, thick };

template <>
struct RawValues<StrokeThickness> {
    static constexpr std::array<std::pair<StrokeThickness, const char *>, 3> cases{{
        {StrokeThickness::thin, "thin"},
        {StrokeThickness::medium, "medium"},
        {StrokeThickness::thick, "thick"},
    }};
};

// In points.
double strokeWidth(StrokeThickness thickness);
QString labelKey(StrokeThickness thickness);
QString label(StrokeThickness thickness);

} // namespace tavrix
