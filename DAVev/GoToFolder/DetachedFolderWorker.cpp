#include "DAVev/GoToFolder/DetachedFolderWorker.h"

#include "Platform/Runtime/Scheduler.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>

namespace tavrix {

// Shared by the worker object and its thread; the thread keeps it alive after the object goes.
struct DetachedFolderWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    platform::Scheduler *scheduler = nullptr; // null once the worker is gone

    void run()
    {
        pthread_setname_np(pthread_self(), "tavrix.gotofold");
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !scheduler || !jobs.empty(); });
                if (!scheduler)
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            std::function<void()> done = job();
            std::lock_guard lock(mutex);
            if (scheduler && done)
                scheduler->post(std::move(done));
        }
    }
};

DetachedFolderWorker::DetachedFolderWorker(platform::Scheduler &scheduler) : m_state(std::make_shared<State>())
{
    m_state->scheduler = &scheduler;
}

DetachedFolderWorker::~DetachedFolderWorker()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->scheduler = nullptr;
        m_state->jobs.clear();
    }
    m_state->wake.notify_one();
}

void DetachedFolderWorker::submit(Job job)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
    }
    // Started by the first job: a panel nobody opens costs no thread.
    if (!std::exchange(m_started, true))
        std::thread([state = m_state] { state->run(); }).detach();
    m_state->wake.notify_one();
}

} // namespace tavrix
