#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrix::platform {

// One track's encoding thread: runs its jobs in order and holds at most `capacity` units of
// queued work (frames, samples), so a full lane tells the producer to drop rather than wait.
// The thread keeps the lane alive and ends by itself once the lane is closed and empty, so no
// owner ever waits for it.
class EncoderLane : public std::enable_shared_from_this<EncoderLane> {
public:
    enum class Priority {
        normal,
        // The lane's thread runs below the real-time source that feeds it (`ThreadPriority`).
        belowSource,
    };

    static std::shared_ptr<EncoderLane> start(const QString &name, long capacity, Priority priority = Priority::normal);

    bool hasRoom() const;
    // False (and the job dropped) when the lane is full or closed.
    bool push(long weight, std::function<void()> job);
    // `last` runs after every queued job; then the thread ends.
    void close(std::function<void()> last);
    // Queued jobs are dropped; the running one completes.
    void abandon();
    // Called on the lane's thread after each job while open, and once on abandoning: there may
    // be room.
    void setOnRoom(std::function<void()> onRoom);

private:
    explicit EncoderLane(long capacity) : m_capacity(capacity) {}
    void run();
    void tellRoom();

    struct Job {
        long weight;
        std::function<void()> work;
    };

    const long m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    long m_queued = 0;
    bool m_closed = false;
    std::function<void()> m_onRoom;
};

} // namespace tavrix::platform
