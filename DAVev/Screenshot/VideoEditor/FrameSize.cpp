#include "DAVev/Screenshot/VideoEditor/FrameSize.h"

namespace tavrix {

QSize displayedPixelSize(const std::optional<platform::MovieInfo> &movie)
{
    if (!movie || movie->videoTracks.empty())
        return {0, 0};
    const platform::VideoTrackInfo &track = movie->videoTracks.front();
    const QSize stored(track.width, track.height);
    return track.quarterTurns % 2 == 0 ? stored : stored.transposed();
}

} // namespace tavrix
