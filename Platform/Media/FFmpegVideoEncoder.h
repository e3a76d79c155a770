#pragma once

#include "Platform/Media/FFmpegPackets.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

struct AVCodecContext;
struct AVFrame;

namespace tavrix::platform {

class FFmpegPictureConverter;

// BGRA pictures, or yuv420p pictures as they are, to H.264 (libx264, BT.709 limited range). Each
// BGRA picture is converted as it comes, so the caller may reuse its memory before the encoding;
// a picture is encoded when the next one arrives, because only then is its duration known (an
// idle stretch lengthens the picture before it).
class FFmpegVideoEncoder {
public:
    // The slowest x264 preset that holds 1080p60 with two sound tracks on two cores.
    static constexpr const char *defaultPreset = "ultrafast";

    struct Settings {
        int width = 0;
        int height = 0;
        int fps = 60;
        bool globalHeader = false;
        const char *preset = defaultPreset;
        // x264's average bit rate; 0 keeps its default rate control.
        int64_t averageBitRate = 0;
        // Ticks per second of the pictures' times.
        int timescale = 90'000;
        // A real-time source feeds the encoder: its threads run below the source's
        // (`ThreadPriority`).
        bool belowSource = false;
    };


    static bool isAvailable();
    static std::unique_ptr<FFmpegVideoEncoder> open(const Settings &settings, QString *error);
    ~FFmpegVideoEncoder();

    FFmpegVideoEncoder(const FFmpegVideoEncoder &) = delete;
    FFmpegVideoEncoder &operator=(const FFmpegVideoEncoder &) = delete;

    const AVCodecContext *context() const { return m_context; }

    // `time` and `duration` are nanoseconds from the start of the movie. A picture not after the
    // previous one is dropped and reported through `onTimeNotAdvancing`. `released` runs as soon
    // as the pixels are no longer read (converted or dropped), before any encoding.
    bool add(const uint8_t *bgra, int bytesPerRow, int width, int height, int64_t time, int64_t duration,
             const std::function<void()> &released, const PacketSink &sink, QString *error);
    // A yuv420p picture of at least the encoder's size (its top-left part is taken) at `time`
    // ticks of the encoder's time base, lasting `duration` ticks.
    bool addPicture(const AVFrame *picture, int64_t time, int64_t duration, const PacketSink &sink, QString *error);
    // The last picture lasts until `time` (nanoseconds from the start of the movie) when that is
    // after its own end.
    void holdLastPictureUntil(int64_t time);
    bool finish(const PacketSink &sink, QString *error);

    std::function<void()> onTimeNotAdvancing;

private:
    FFmpegVideoEncoder() = default;
    bool queue(AVFrame *picture, int64_t at, int64_t duration, const PacketSink &sink, QString *error);
    bool send(AVFrame *frame, const PacketSink &sink, QString *error);

    AVCodecContext *m_context = nullptr;
    std::unique_ptr<FFmpegPictureConverter> m_converter;
    AVFrame *m_pending = nullptr;
    int64_t m_pendingDuration = 0;
    std::map<int64_t, int64_t> m_durations;
};

} // namespace tavrix::platform
