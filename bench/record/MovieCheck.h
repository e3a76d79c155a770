#pragma once

#include <QString>

namespace tavrix::bench {

// What a finished take holds, read back with libavformat: its video frames and tracks, and
// whether it opens and its last frame decodes.
struct MovieCheck {
    bool opened = false;
    bool lastFrameDecodes = false;
    long videoFrames = 0;
    int audioTracks = 0;

    static MovieCheck of(const QString &path);
};

} // namespace tavrix::bench
