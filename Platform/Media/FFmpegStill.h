#pragma once

#include "Platform/Media/FFmpegHandles.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>

namespace tavrix::platform {

// Seconds on the editor's whole 1/600 s grid, rescaled exactly into a stream's time base.
int64_t streamTicks(double seconds, AVRational timeBase);

// Clockwise degrees that make the stream's stored picture upright.
double uprightTurn(const AVStream *stream);

// The first decoded frame whose display interval meets [from, to] (stream ticks); null at the
// end of the stream, past `to`, or when `abandoned` says so between frames.
FrameHandle decodeFirstWithin(AVFormatContext *format, AVCodecContext *decoder, int streamIndex, int64_t from, int64_t to,
                              const std::function<bool()> &abandoned = {});

// A time and how far before and after it a frame may lie (infinite: any frame).
struct FrameTarget {
    double seconds = 0;
    double toleranceBefore = 0;
    double toleranceAfter = 0;
};

// Seeks to the keyframe at or before the target and decodes forward to the first frame within
// its tolerances; null when there is none or the decoding was abandoned.
FrameHandle seekFrame(AVFormatContext *format, AVCodecContext *decoder, int streamIndex, const FrameTarget &target,
                      const std::function<bool()> &abandoned = {});

// The frame turned upright by `turn` degrees and scaled down (area) to fit `maximum` keeping
// its shape (an empty size: as stored); null when it cannot be converted.
QImage uprightImage(const AVFrame *frame, double turn, QSize maximum);

} // namespace tavrix::platform
