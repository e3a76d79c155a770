#pragma once

#include "DAVev/Screenshot/AnnotationKind.h"

#include <QString>

#include <optional>

namespace tavrix {

// The tools of the capture toolbar, in toolbar order.
enum class CaptureTool { move, rectangle, ellipse, arrow, pen, text, callout, mosaic, spotlight, longshot };

template <>
struct RawValues<CaptureTool> {
    static constexpr std::array<std::pair<CaptureTool, const char *>, 10> cases{{
        {CaptureTool::move, "move"},
        {CaptureTool::rectangle, "rectangle"},
        {CaptureTool::ellipse, "ellipse"},
        {CaptureTool::arrow, "arrow"},
        {CaptureTool::pen, "pen"},
        {CaptureTool::text, "text"},
        {CaptureTool::callout, "callout"},
        {CaptureTool::mosaic, "mosaic"},
        {CaptureTool::spotlight, "spotlight"},
        {CaptureTool::longshot, "longshot"},
    }};
};

// What a tool offers and makes.
struct CaptureToolTraits {
    const char *systemImage;
    bool supportsThickness;
    bool supportsFill;
    bool supportsColor;
    // The annotation the tool draws; none for the tools that draw nothing.
    std::optional<AnnotationKind> kind;

    static CaptureToolTraits of(CaptureTool tool);
    static QString labelKey(CaptureTool tool);
    static QString label(CaptureTool tool);
    // The long capture starts a scrolling capture instead of drawing.
    static bool isLongShot(CaptureTool tool) { return tool == CaptureTool::longshot; }
};

} // namespace tavrix
