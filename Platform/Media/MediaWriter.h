#pragma once

#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/SampleBuffer.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <variant>

struct AVCodecParameters;

namespace tavrix::platform {

enum class MediaFileType { mov, mp4 };
enum class MediaType { video, audio };

// Numbered as the platform's asset writer numbers them: the log prints the number.
enum class MediaWriterStatus { unknown = 0, writing = 1, completed = 2, failed = 3, cancelled = 4 };

// An H.264 track of `width` × `height` pixels. The recorder keeps every default.
struct VideoSettings {
    static constexpr const char *recorderPreset = "ultrafast";

    int width = 0;
    int height = 0;
    int fps = 60;
    // x264's average bit rate; 0 keeps its default rate control.
    std::int64_t averageBitRate = 0;
    std::string preset = recorderPreset;
    // Written as the track's display matrix: counter-clockwise quarter turns, as read back.
    int quarterTurns = 0;
    // Ticks per second of the track's times.
    int timescale = 90'000;
    bool operator==(const VideoSettings &) const = default;
};

// A stored stream's format, for a track that copies its packets as they are.
struct StreamFormat {
    std::shared_ptr<const AVCodecParameters> parameters;
    // Ticks per second of the packets' times.
    int timescale = 0;
};

// A stereo AAC track.
struct AudioSettings {
    int channels = 2;
    int sampleRate = 44'100;
    int bitRate = 128'000;
    bool operator==(const AudioSettings &) const = default;
};

// One track of a movie being written. Called on one queue at a time (the recorder's);
// `append` only hands the buffer over, encoding happens on the writer's own threads.
class MediaWriterInput {
public:
    virtual ~MediaWriterInput() = default;

    virtual MediaType mediaType() const = 0;
    virtual void setExpectsMediaDataInRealTime(bool realTime) = 0;
    // False while the input's queue is full: the caller drops the buffer rather than wait.
    virtual bool isReadyForMoreMediaData() const = 0;
    // False when the buffer was not taken; a failing writer shows in its status.
    virtual bool append(SampleBufferRef buffer) = 0;
    virtual void markAsFinished() = 0;
    // For an input not fed in real time: `block` runs on `queue` whenever the input has room,
    // and once more when the writer fails or is cancelled, so no feeder waits forever. The
    // queue outlives the writing.
    virtual void requestMediaDataWhenReady(SerialQueue &queue, std::function<void()> block) = 0;
};

// Writes one movie file: inputs are made and added, then writing starts, the session starts at
// the first frame's time, buffers are appended and the file is finished or cancelled.
class MediaWriter {
public:
    virtual ~MediaWriter() = default;

    virtual std::shared_ptr<MediaWriterInput> makeVideoInput(const VideoSettings &settings) = 0;
    virtual std::shared_ptr<MediaWriterInput> makeAudioInput(const AudioSettings &settings) = 0;
    // A sound track whose packets (`SampleBuffer::packet`) are copied as stored, their times
    // shifted by the session's start.
    virtual std::shared_ptr<MediaWriterInput> makePassThroughInput(const StreamFormat &format) = 0;
    // Why the input cannot be added (its encoder is missing, the container cannot hold the
    // track), or none when it can.
    virtual std::optional<MediaError> refusalToAdd(const MediaWriterInput &input) const = 0;
    bool canAdd(const MediaWriterInput &input) const { return !refusalToAdd(input).has_value(); }
    virtual void add(std::shared_ptr<MediaWriterInput> input) = 0;

    // The index goes before the samples once the file is finished (a second pass over it), so a
    // player can start before the whole file has arrived. Before `startWriting`.
    virtual void setShouldOptimizeForNetworkUse(bool optimize) = 0;
    // Opens the file's tracks and header. False on failure, with `error()` saying why.
    virtual bool startWriting() = 0;
    // Source times at or after `sourceTime` are written; the movie begins there.
    virtual void startSession(MediaTime sourceTime) = 0;
    // The movie lasts until `sourceTime`: the last picture is held until then, as a still screen
    // sends no new one. A time before the last picture's own end changes nothing.
    virtual void endSession(MediaTime sourceTime) = 0;
    // Flushes the encoders and writes the trailer; `completion` runs once, on any thread.
    virtual void finishWriting(std::function<void()> completion) = 0;
    // Stops at once; the file is left for the caller to delete.
    virtual void cancelWriting() = 0;

    // Safe from any thread.
    virtual MediaWriterStatus status() const = 0;
    virtual std::optional<MediaError> error() const = 0;
};

using MediaWriterResult = std::variant<std::shared_ptr<MediaWriter>, MediaError>;

// Makes writers. The file is created exclusively with mode 0600: an existing file is an error,
// so a new take never replaces an earlier one.
class MediaWriterFactory {
public:
    virtual ~MediaWriterFactory() = default;
    virtual MediaWriterResult create(const QString &path, MediaFileType fileType) = 0;
};

} // namespace tavrix::platform
