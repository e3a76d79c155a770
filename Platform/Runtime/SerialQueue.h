#pragma once

#include "Platform/Runtime/Scheduler.h"

#include <QString>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace tavrix::platform {

// One named worker thread running jobs first-in first-out. Results come back to the main
// thread through the scheduler. In synchronous mode (tests) jobs run inline on the caller.
// The thread starts with the first job, so an idle owner costs no thread.
class SerialQueue {
public:
    enum class Mode { threaded, synchronous };

    SerialQueue(QString name, Scheduler &scheduler, Mode mode = Mode::threaded);
    // A queue whose jobs hand nothing back to the main thread (no scheduler needed).
    explicit SerialQueue(QString name, Mode mode = Mode::threaded);
    ~SerialQueue(); // runs the jobs already queued, then joins

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const QString &name() const { return m_name; }

    void async(std::function<void()> job);

    // Runs `work` on the queue and hands its result to `done` on the main thread.
    template <typename Result>
    void async(std::function<Result()> work, std::function<void(Result)> done)
    {
        Scheduler *scheduler = m_scheduler;
        if (!scheduler)
            throw std::logic_error("SerialQueue: results need a queue made with a scheduler");
        async([scheduler, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(work());
            scheduler->post([done = std::move(done), result] { done(std::move(*result)); });
        });
    }

    // `co_await queue.result<R>(work)` inside a QCoro task: runs `work` on the queue and resumes
    // the task on the main thread, through the scheduler, with what it returned.
    template <typename Result>
    class ResultAwaitable {
    public:
        ResultAwaitable(SerialQueue &queue, std::function<Result()> work) : m_queue(queue), m_work(std::move(work)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_queue.async<Result>(std::move(m_work), [this, handle](Result result) {
                m_result.emplace(std::move(result));
                handle.resume();
            });
        }
        Result await_resume() { return std::move(*m_result); }

    private:
        SerialQueue &m_queue;
        std::function<Result()> m_work;
        std::optional<Result> m_result;
    };

    template <typename Result>
    ResultAwaitable<Result> result(std::function<Result()> work)
    {
        return ResultAwaitable<Result>(*this, std::move(work));
    }

    // Runs `job` on the queue and blocks until it has run. Never from a job of this queue.
    void sync(const std::function<void()> &job);

    // Blocks until every job queued before this call has run.
    void drain();

private:
    void run();

    QString m_name;
    Scheduler *m_scheduler;
    Mode m_mode;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::optional<std::thread> m_thread;
};

} // namespace tavrix::platform
