#pragma once

#include "DAVev/GoToFolder/FolderWorker.h"

#include <vector>

namespace tavrix::test {

// A worker that runs nothing until the test says which job runs, so that jobs can finish in
// any order; each job's main-thread step runs as the job returns. With `inline` set, a job
// runs as it is submitted.
class ManualFolderWorker final : public FolderWorker {
public:
    explicit ManualFolderWorker(bool runInline = false) : m_inline(runInline) {}

    void submit(Job job) override
    {
        if (m_inline)
            finish(job);
        else
            m_jobs.push_back(std::move(job));
    }

    size_t waiting() const { return m_jobs.size(); }
    // Runs the waiting job at `index` (0 is the oldest).
    void run(size_t index)
    {
        Job job = std::move(m_jobs.at(index));
        m_jobs.erase(m_jobs.begin() + std::ptrdiff_t(index));
        finish(job);
    }
    void runAll()
    {
        while (!m_jobs.empty())
            run(0);
    }

private:
    static void finish(const Job &job)
    {
        if (const std::function<void()> done = job())
            done();
    }

    bool m_inline;
    std::vector<Job> m_jobs;
};

} // namespace tavrix::test
