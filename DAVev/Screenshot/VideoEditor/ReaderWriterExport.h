#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportPipeline.h"
#include "Platform/Runtime/Scheduler.h"

namespace tavrix {

// The export pipeline on FFmpeg: an FFmpeg movie reader and media writer, built off the main
// thread, with one pump per written track between them, each on its queue
// "me.melnor.tavrix.export.0", ".1" …. The queues live only while an export runs, so an idle
// pipeline holds no thread.
class ReaderWriterExport final : public ExportPipeline {
public:
    explicit ReaderWriterExport(platform::Scheduler &scheduler);

    QCoro::Task<std::optional<QString>> run(ExportJob job) override;

private:
    platform::Scheduler &m_scheduler;
};

} // namespace tavrix
