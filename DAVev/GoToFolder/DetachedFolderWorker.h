#pragma once

#include "DAVev/GoToFolder/FolderWorker.h"

#include <memory>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// One worker thread that the process never waits for: a listing stuck on an unreachable
// mount must not hold up a quit. Destroying the worker drops the jobs not yet begun and
// the results still to come; a job already running finishes on its own and reports nothing.
class DetachedFolderWorker final : public FolderWorker {
public:
    explicit DetachedFolderWorker(platform::Scheduler &scheduler);
    ~DetachedFolderWorker() override;

    void submit(Job job) override;

private:
    struct State;
    std::shared_ptr<State> m_state;
    bool m_started = false;
};

} // namespace tavrix
