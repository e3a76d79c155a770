#pragma once

#include "Platform/Desktop/Screens.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/SampleBuffer.h"

#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix::platform {

class SerialQueue;

// Numbered as the capture platform numbers its outputs.
enum class CaptureOutputType { screen = 0, audio = 1, microphone = 2 };

// What a stream shows: a region of one screen (the screen's name finds its RandR monitor, its
// device pixel ratio scales points to pixels), or one window, followed wherever it moves.
struct CaptureFilter {
    enum class Kind { display, window };

    Kind kind = Kind::display;
    Screens::Screen screen;                      // display
    std::vector<std::uint64_t> excludedWindows;  // display
    std::uint64_t windowId = 0;                  // window

    static CaptureFilter display(Screens::Screen screen, std::vector<std::uint64_t> excluded)
    {
        return {Kind::display, std::move(screen), std::move(excluded), 0};
    }
    static CaptureFilter window(std::uint64_t id) { return {Kind::window, {}, {}, id}; }
};

struct CaptureConfiguration {
    // Display streams: the part of the screen recorded, in its points (origin top-left, y down).
    std::optional<QRectF> sourceRect;
    int width = 0;  // output pixels
    int height = 0;
    MediaTime minimumFrameInterval = MediaTime::fromRational(1, 60);
    bool showsCursor = true;
    int queueDepth = 6;
    bool capturesAudio = false;
    bool excludesCurrentProcessAudio = false;
    bool capturesMicrophone = false;
};

// One running capture: screen frames, the system audio and the microphone, each delivered to
// its own handler on the queue the caller names.
class CaptureStream {
public:
    using SampleHandler = std::function<void(const CaptureStream &, SampleBufferRef, CaptureOutputType)>;
    // Runs once, on any thread; none on success.
    using Completion = std::function<void(std::optional<MediaError>)>;

    virtual ~CaptureStream() = default;

    // One handler per type; fails when the source is missing (no microphone).
    virtual std::optional<MediaError> addStreamOutput(CaptureOutputType type, SerialQueue &queue,
                                                      SampleHandler handler) = 0;
    virtual std::optional<MediaError> removeStreamOutput(CaptureOutputType type) = 0;
    virtual void startCapture(Completion completion) = 0;
    // The sound sources first deliver what they still hold up to the stop, waiting for it no
    // longer than their latency and `soundFinishLimitSeconds`. Every buffer handed to a queue
    // reaches its handler before the completion, and none after it. Stopping a stopped stream
    // succeeds.
    virtual void stopCapture(Completion completion) = 0;

    static constexpr double soundFinishLimitSeconds = 2.5;
};

class CaptureStreamFactory {
public:
    // The stream stopped by itself (the window closed, the server went away); any thread.
    using StopHandler = std::function<void(const CaptureStream &, std::optional<MediaError>)>;

    virtual ~CaptureStreamFactory() = default;
    // Opens nothing yet: connections and threads come with `startCapture`.
    virtual std::shared_ptr<CaptureStream> create(const CaptureFilter &filter, const CaptureConfiguration &configuration,
                                                  StopHandler onStoppedWithError) = 0;
    // Why no sound can be recorded (no sound server answers); none when it can. Waits for the
    // server's answer: off the main thread.
    virtual std::optional<MediaError> checkSoundServer() = 0;
};

} // namespace tavrix::platform
