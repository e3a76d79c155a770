#include "Platform/Runtime/SerialQueue.h"

#include <future>
#include <pthread.h>

namespace tavrix::platform {

SerialQueue::SerialQueue(QString name, Scheduler &scheduler, Mode mode)
    : m_name(std::move(name)), m_scheduler(&scheduler), m_mode(mode)
{
}

SerialQueue::SerialQueue(QString name, Mode mode) : m_name(std::move(name)), m_scheduler(nullptr), m_mode(mode)
{
}

SerialQueue::~SerialQueue()
{
    if (!m_thread)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread->join();
}

void SerialQueue::async(std::function<void()> job)
{
    if (m_mode == Mode::synchronous) {
        job();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread)
            m_thread.emplace([this] { run(); });
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()> &job)
{
    if (m_mode == Mode::synchronous) {
        job();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&job, &done] {
        job();
        done.set_value();
    });
    finished.wait();
}

void SerialQueue::drain()
{
    sync([] {});
}

void SerialQueue::run()
{
    // Thread names are limited to 15 bytes; keep the distinctive end of "me.melnor.tavrix.x".
    const QByteArray name = m_name.toUtf8().right(15);
    pthread_setname_np(pthread_self(), name.constData());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace tavrix::platform
