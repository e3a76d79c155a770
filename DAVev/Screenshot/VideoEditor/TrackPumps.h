#pragma once

#include "Platform/Media/MediaTime.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrix {

// Where one track's samples come from and where they go.
struct TrackPair {
    std::shared_ptr<platform::MovieReaderOutput> output;
    std::shared_ptr<platform::MediaWriterInput> input;
};

// Moves samples from a built reader to a built writer, one pump per track pair on a queue of
// its own named "me.melnor.tavrix.export." and its number (the video pair first). The first
// failure wins: a reader that fails cancels the writing, a writer that fails or is cancelled
// wakes every pump so none waits for room that never comes.
class TrackPumps {
public:
    // None when the file is complete, else why not.
    using Completion = std::function<void(std::optional<QString>)>;

    TrackPumps(platform::MovieReader &reader, platform::MediaWriter &writer, std::vector<TrackPair> pairs,
               platform::SerialQueue::Mode mode = platform::SerialQueue::Mode::threaded);
    // Waits for the pumps' queues: never from the completion. Drop the writer first: it may
    // still wake them.
    ~TrackPumps();

    TrackPumps(const TrackPumps &) = delete;
    TrackPumps &operator=(const TrackPumps &) = delete;

    // Starts reading, then writing at `sessionStart`, then pumps. `completion` runs once: on the
    // caller's thread when nothing could start, else on the last pump's queue. Call once.
    void start(platform::MediaTime sessionStart, Completion completion);
    // Stops reading and writing; the completion reports the cancellation.
    void cancel();

    static QString queueName(std::size_t pump);

private:
    struct Pump {
        TrackPair pair;
        std::unique_ptr<platform::SerialQueue> queue;
        std::atomic<bool> finished{false};
    };

    void copy(Pump &pump);
    void finish(Pump &pump);
    void settle();
    void complete(std::optional<QString> failure);

    platform::MovieReader &m_reader;
    platform::MediaWriter &m_writer;
    const platform::SerialQueue::Mode m_mode;
    std::vector<TrackPair> m_pairs;
    Completion m_completion;
    std::atomic<int> m_remaining = 0;
    std::once_flag m_completed;
    // Last: their threads end before what their jobs use goes.
    std::vector<std::unique_ptr<Pump>> m_pumps;
};

} // namespace tavrix
