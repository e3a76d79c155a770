#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportRange.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotation.h"

#include <vector>

// What the export bench burns into its sources: the same annotations and span for tavrix and
// for ffmpeg's filter graph.
namespace tavrix::bench {

constexpr int sourceSeconds = 60;
constexpr int sourceFps = 30;
constexpr int spanStart = 10;
constexpr int spanSeconds = 40;
constexpr long spanFrames = long(spanSeconds) * sourceFps;

inline ExportRange exportSpan()
{
    return {spanStart * 600, (spanStart + spanSeconds) * 600};
}

inline std::vector<VideoAnnotation> exportAnnotations()
{
    VideoAnnotation arrow;
    arrow.kind = VideoAnnotation::Kind::arrow;
    arrow.points = {{0.10, 0.15}, {0.35, 0.40}};
    arrow.color = RGBAColor::red;
    arrow.thickness = StrokeThickness::medium;
    VideoAnnotation text;
    text.kind = VideoAnnotation::Kind::text;
    text.points = {{0.55, 0.10}};
    text.color = RGBAColor{1, 1, 0, 1};
    text.thickness = StrokeThickness::thick;
    text.text = QStringLiteral("Export bench");
    VideoAnnotation mosaic;
    mosaic.kind = VideoAnnotation::Kind::mosaic;
    mosaic.points = {{0.60, 0.50}, {0.90, 0.80}};
    return {arrow, text, mosaic};
}

} // namespace tavrix::bench
