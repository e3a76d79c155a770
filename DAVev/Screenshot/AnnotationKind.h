#pragma once

#include "DAVev/Core/RawEnum.h"

namespace tavrix {

// What one annotation draws.
enum class AnnotationKind { rectangle, ellipse, arrow, pen, text, callout, mosaic, spotlight };

template <>
struct RawValues<AnnotationKind> {
    static constexpr std::array<std::pair<AnnotationKind, const char *>, 8> cases{{
        {AnnotationKind::rectangle, "rectangle"},
        {AnnotationKind::ellipse, "ellipse"},
        {AnnotationKind::arrow, "arrow"},
        {AnnotationKind::pen, "pen"},
        {AnnotationKind::text, "text"},
        {AnnotationKind::callout, "callout"},
        {AnnotationKind::mosaic, "mosaic"},
        {AnnotationKind::spotlight, "spotlight"},
    }};
};

} // namespace tavrix
