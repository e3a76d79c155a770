#include "DAVev/Screenshot/Recording/AudioRMS.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavrix {

float AudioRMS::level(const platform::SampleBuffer &buffer)
{
    return buffer.audio ? level(*buffer.audio) : 0.0f;
}

float AudioRMS::level(const platform::AudioData &audio)
{
    if (!audio.bytes)
        return 0.0f;
    const std::size_t count = audio.byteCount / audio.bytesPerSample();
    if (count < 1)
        return 0.0f;
    double sum = 0;
    const std::byte *bytes = audio.bytes.get();
    for (std::size_t i = 0; i < count; ++i) {
        double sample = 0;
        if (audio.format == platform::SampleFormat::float32) {
            float value = 0;
            std::memcpy(&value, bytes + i * 4, 4);
            sample = value;
        } else {
            std::int16_t value = 0;
            std::memcpy(&value, bytes + i * 2, 2);
            sample = value / 32'768.0;
        }
        sum += sample * sample;
    }
    const auto rms = float(std::sqrt(sum / double(count)));
    if (!(rms >= 0.0f))
        return 0.0f;
    return std::min(1.0f, 2.4f * std::sqrt(rms));
}

} // namespace tavrix
