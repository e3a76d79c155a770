#pragma once

#include "Platform/Media/MediaTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

struct AVFrame;
struct AVPacket;

namespace tavrix::platform {

// What a screen frame shows, numbered as the capture platform numbers it. Only `complete`
// carries a new picture; `idle` means nothing changed since the last frame.
enum class FrameStatus { complete = 0, idle = 1 };

// A frame's pixels: 32-bit BGRA in memory order (QImage::Format_RGB32 on little-endian),
// rows `bytesPerLine` apart. Whoever made the frame releases its memory (a shared-memory
// segment back to its pool) when the last reference goes.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::shared_ptr<const std::uint8_t> pixels;
};

enum class SampleFormat { float32, s16 };

// Interleaved PCM: `frameCount` frames of `channels` samples each.
struct AudioData {
    SampleFormat format = SampleFormat::float32;
    int channels = 0;
    int sampleRate = 0;
    std::shared_ptr<const std::byte> bytes;
    std::size_t byteCount = 0;

    std::size_t bytesPerSample() const { return format == SampleFormat::float32 ? 4 : 2; }
    std::size_t frameCount() const
    {
        return channels > 0 ? byteCount / (bytesPerSample() * std::size_t(channels)) : 0;
    }
};

// One buffer of a capture stream or a movie being read: a screen frame, a run of audio, a decoded
// picture or a stored packet. Buffers are shared read-only (`SampleBufferRef`); a retimed copy
// shares the payload and changes the times.
struct SampleBuffer {
    MediaTime presentationTime;
    MediaTime duration;
    bool dataReady = true;
    // Screen frames only; none when the stream could not say.
    std::optional<FrameStatus> frameStatus;
    std::optional<VideoFrame> video;
    std::optional<AudioData> audio;
    // A picture read from a movie: yuv420p, `pts` and `pkt_duration` exact in its `time_base`.
    std::shared_ptr<const AVFrame> picture;
    // A packet read from a movie to be copied as stored, timed in its `time_base`.
    std::shared_ptr<const AVPacket> packet;

    // The end of what this buffer covers, for a buffer whose duration is known.
    MediaTime end() const { return presentationTime + duration; }
};

using SampleBufferRef = std::shared_ptr<const SampleBuffer>;

} // namespace tavrix::platform
