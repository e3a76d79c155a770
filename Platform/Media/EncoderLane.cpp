#include "Platform/Media/EncoderLane.h"

#include "Platform/Runtime/ThreadPriority.h"

#include <pthread.h>
#include <thread>

namespace tavrix::platform {

std::shared_ptr<EncoderLane> EncoderLane::start(const QString &name, long capacity, Priority priority)
{
    std::shared_ptr<EncoderLane> lane(new EncoderLane(capacity));
    std::thread([lane, threadName = name.toUtf8().left(15), priority] {
        pthread_setname_np(pthread_self(), threadName.constData());
        if (priority == Priority::belowSource)
            ThreadPriority::lowerThisThread();
        lane->run();
    }).detach();
    return lane;
}

bool EncoderLane::hasRoom() const
{
    std::lock_guard lock(m_mutex);
    return !m_closed && m_queued < m_capacity;
}

bool EncoderLane::push(long weight, std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || m_queued >= m_capacity)
            return false;
        m_queued += weight;
        m_jobs.push_back({weight, std::move(job)});
    }
    m_wake.notify_one();
    return true;
}

void EncoderLane::close(std::function<void()> last)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_jobs.push_back({0, std::move(last)});
    }
    m_wake.notify_one();
}

void EncoderLane::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_jobs.clear();
        m_queued = 0;
    }
    m_wake.notify_one();
    tellRoom();
}

void EncoderLane::setOnRoom(std::function<void()> onRoom)
{
    std::lock_guard lock(m_mutex);
    m_onRoom = std::move(onRoom);
}

void EncoderLane::tellRoom()
{
    std::function<void()> onRoom;
    {
        std::lock_guard lock(m_mutex);
        onRoom = m_onRoom;
    }
    if (onRoom)
        onRoom();
}

void EncoderLane::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closed || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job.work();
        bool open = false;
        {
            std::lock_guard lock(m_mutex);
            m_queued -= job.weight;
            open = !m_closed;
        }
        // Once closed nobody feeds the lane, and its feeders may be gone.
        if (open)
            tellRoom();
    }
}

} // namespace tavrix::platform
