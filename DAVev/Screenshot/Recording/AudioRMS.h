#pragma once

#include "Platform/Media/SampleBuffer.h"

namespace tavrix {

// The loudness of a buffer of audio for the level meters: min(1, 2.4 × (mean square)^¼).
class AudioRMS {
public:
    // Interleaved float32 or s16 samples, channels not told apart; 0 without samples.
    static float level(const platform::SampleBuffer &buffer);
    static float level(const platform::AudioData &audio);
};

} // namespace tavrix
