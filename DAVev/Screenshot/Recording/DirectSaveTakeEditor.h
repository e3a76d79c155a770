#pragma once

#include "DAVev/Screenshot/Recording/TakeEditor.h"
#include "Platform/Runtime/SerialQueue.h"

#include <memory>

namespace tavrix {

namespace platform {
class Scheduler;
}

// Stands in for the video editor: no window; the attached take goes straight to its
// destination (under a free numbered name) off the main thread. A take that cannot be placed,
// or that failed, is handed back as discarded, so it reaches the Trash rather than nowhere.
class DirectSaveTakeEditor final : public TakeEditor {
public:
    // Shows a toast: the localised text and the symbol's name.
    using Toast = std::function<void(const QString &, const QString &)>;

    DirectSaveTakeEditor(TakeHandOver handOver, platform::Scheduler &scheduler, Toast toast,
                         platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded);

    void present() override;
    void attach(const QString &sourcePath) override;
    void markFailed() override;
    bool done() const override { return *m_done; }

private:
    void fail(const QString &textKey);

    TakeHandOver m_handOver;
    Toast m_toast;
    std::shared_ptr<bool> m_done = std::make_shared<bool>(false);
    // Last, so that a placing still under way finishes while the fields above exist.
    platform::SerialQueue m_queue;
};

} // namespace tavrix
