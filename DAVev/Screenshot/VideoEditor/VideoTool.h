#pragma once

#include "DAVev/Core/RawEnum.h"

#include <QString>

namespace tavrix {

// The video editor's tools, in toolbar order.
enum class VideoTool { select, rectangle, arrow, pen, text, mosaic };

template <>
struct RawValues<VideoTool> {
    static constexpr std::array<std::pair<VideoTool, const char *>, 6> cases{{
        {VideoTool::select, "select"},
        {VideoTool::rectangle, "rectangle"},
        {VideoTool::arrow, "arrow"},
        {VideoTool::pen, "pen"},
        {VideoTool::text, "text"},
        {VideoTool::mosaic, "mosaic"},
    }};
};

QString labelKey(VideoTool tool);
QString label(VideoTool tool);
// The select and mosaic tools take no colour.
bool supportsColor(VideoTool tool);

} // namespace tavrix
