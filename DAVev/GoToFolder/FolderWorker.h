#pragma once

#include <functional>

namespace tavrix {

// Where go-to-folder's file-system work runs, off the main thread. A job runs on the worker
// and returns the step to run on the main thread with its result (empty: nothing to run).
class FolderWorker {
public:
    using Job = std::function<std::function<void()>()>;

    virtual ~FolderWorker() = default;
    virtual void submit(Job job) = 0;
};

} // namespace tavrix
