#pragma once

#include "Platform/Media/FFmpegPackets.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct AVAudioFifo;
struct AVCodecContext;
struct SwrContext;

namespace tavrix::platform {

// Interleaved PCM to stereo AAC (FFmpeg's own encoder; the recorder's 44.1 kHz and 128 kbit/s
// unless told otherwise). The track stays
// sample-continuous against the buffers' times: a gap is filled with silence and an overlap is
// cut from the front of the late buffer, so audio never drifts from the pictures.
class FFmpegAudioEncoder {
public:
    enum class SampleFormat { float32, int16 };
    struct Buffer {
        const void *samples = nullptr; // interleaved
        int frames = 0;
        int channels = 2;
        int sampleRate = 44100;
        SampleFormat format = SampleFormat::float32;
        int64_t time = 0; // nanoseconds from the start of the movie
    };

    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;
    static constexpr int64_t bitRate = 128000;

    static bool isAvailable();
    // Whether the encoder takes this many samples per second.
    static bool supportsSampleRate(int rate);
    static std::unique_ptr<FFmpegAudioEncoder> open(bool globalHeader, QString *error, int rate = sampleRate,
                                                    int64_t averageBitRate = bitRate);
    ~FFmpegAudioEncoder();

    FFmpegAudioEncoder(const FFmpegAudioEncoder &) = delete;
    FFmpegAudioEncoder &operator=(const FFmpegAudioEncoder &) = delete;

    const AVCodecContext *context() const { return m_context; }

    bool add(const Buffer &buffer, const PacketSink &sink, QString *error);
    bool finish(const PacketSink &sink, QString *error);

private:
    FFmpegAudioEncoder() = default;
    bool prepareResampler(const Buffer &buffer, QString *error);
    void place(uint8_t **planes, int frames, int64_t firstSample);
    bool encodeReady(int minimum, const PacketSink &sink, QString *error);
    bool send(bool last, int frames, const PacketSink &sink, QString *error);

    AVCodecContext *m_context = nullptr;
    SwrContext *m_resampler = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    int m_inputRate = 0;
    int m_inputChannels = 0;
    SampleFormat m_inputFormat = SampleFormat::float32;
    int m_rate = sampleRate;
    int64_t m_placed = 0;  // samples put into the track so far
    int64_t m_encoded = 0; // samples handed to the encoder so far
};

} // namespace tavrix::platform
