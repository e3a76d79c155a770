#include "DAVev/Screenshot/VideoEditor/ExportEncoding.h"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

int evenSide(double length)
{
    return std::max(2, 2 * int(std::trunc(length / 2)));
}

} // namespace

ExportVideoEncoding ExportEncoding::video(QSizeF renderSize, float frameRate)
{
    const int width = evenSide(renderSize.width());
    const int height = evenSide(renderSize.height());
    const double rate = frameRate <= 1 ? 1.0 : double(frameRate);
    const auto bitRate = std::int64_t(std::trunc(rate * double(std::int64_t(width) * height) * 0.1));
    return {width, height, std::clamp<std::int64_t>(bitRate, 2'000'000, 40'000'000)};
}

float ExportEncoding::frameRate(const platform::VideoTrackInfo &track)
{
    return track.nominalFrameRate ? float(*track.nominalFrameRate) : defaultFrameRate;
}

int ExportEncoding::sampleRate(const std::optional<platform::AudioTrackInfo> &track)
{
    if (!track || !track->sampleRate || *track->sampleRate <= 0)
        return defaultSampleRate;
    return *track->sampleRate;
}

} // namespace tavrix
