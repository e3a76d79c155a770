#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportPipeline.h"
#include "Platform/Runtime/Scheduler.h"

#include <cstdint>
#include <functional>
#include <map>

namespace tavrix {

// The export pipeline on the media module's movie reader and media writer, built off the main
// thread, with one pump per written track between them, each on its queue
// "me.melnor.tavrix.export.0", ".1" …. The queues live only while an export runs, so an idle
// pipeline holds no thread.
class ReaderWriterExport final : public ExportPipeline {
public:
    explicit ReaderWriterExport(platform::Scheduler &scheduler);

    QCoro::Task<std::optional<QString>> run(ExportJob job) override;
    void cancelAll() override;

private:
    platform::Scheduler &m_scheduler;
    // How to stop each run under way, by its number; main thread only.
    std::map<std::uint64_t, std::function<void()>> m_running;
    std::uint64_t m_lastRun = 0;
};

} // namespace tavrix
