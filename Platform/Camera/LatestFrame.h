#pragma once

#include "Platform/Runtime/Scheduler.h"

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>

namespace tavrix::platform {

// Hands frames from any thread to the main thread, newest only: a frame the main thread has
// not taken yet is replaced, so a slow taker never builds a queue. Made shared; what it posts
// holds it weakly.
class LatestFrame : public std::enable_shared_from_this<LatestFrame> {
public:
    using Take = std::function<void(const QImage &)>;

    static std::shared_ptr<LatestFrame> make(Scheduler &scheduler, Take take);

    // Any thread.
    void put(QImage frame);
    // Main thread: nothing is taken from now on.
    void close();

private:
    LatestFrame(Scheduler &scheduler, Take take) : m_scheduler(scheduler), m_take(std::move(take)) {}
    void takeOnMain();

    Scheduler &m_scheduler;
    Take m_take;
    std::mutex m_mutex;
    QImage m_waiting;
    bool m_posted = false;
    bool m_closed = false;
};

} // namespace tavrix::platform
