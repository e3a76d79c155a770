#pragma once

#include <QString>

namespace tavrix::bench {

// What a finished take holds, read back with libavformat: its video frames and tracks, whether
// it opens and its last frame decodes, and how many of its frames show a new picture. A
// constant-rate movie repeats the last picture for a grab it missed; such a frame decodes to the
// same picture as the one before it.
struct MovieCheck {
    bool opened = false;
    bool lastFrameDecodes = false;
    long videoFrames = 0;
    long newPictures = 0;
    int audioTracks = 0;

    static MovieCheck of(const QString &path);
};

} // namespace tavrix::bench
