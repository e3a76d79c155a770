#pragma once

#include "DAVev/Markdown/MarkdownModel.h"
#include "tests/Support/ManualScheduler.h"

#include <QDeadlineTimer>

#include <memory>
#include <optional>
#include <thread>

namespace tavrix::test {

// Opens `path` as the editor does and takes the read as soon as it is back (at once when the
// model reads synchronously), running nothing the taking schedules; whether the model opened it.
inline bool openNow(MarkdownModel &model, ManualScheduler &scheduler, const QString &path)
{
    // Shared: a read that comes back after the deadline still has somewhere to say so.
    const auto told = std::make_shared<std::optional<bool>>();
    model.openFile(path, [told](bool opened) { *told = opened; });
    const QDeadlineTimer deadline(10'000);
    while (!*told && !deadline.hasExpired()) {
        if (!scheduler.runNext())
            std::this_thread::yield();
    }
    return told->value_or(false);
}

} // namespace tavrix::test
