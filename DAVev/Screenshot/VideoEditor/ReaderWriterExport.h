#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportPipeline.h"
#include "Platform/Runtime/SerialQueue.h"

namespace tavrix {

// The export pipeline on FFmpeg: the whole span is read, composed and written on the queue
// "me.melnor.tavrix.export.0", off the main thread.
class ReaderWriterExport final : public ExportPipeline {
public:
    explicit ReaderWriterExport(platform::Scheduler &scheduler);

    QCoro::Task<std::optional<QString>> run(ExportJob job) override;
    // The same, on the calling thread.
    static std::optional<QString> runNow(const ExportJob &job);

private:
    platform::SerialQueue m_queue;
};

} // namespace tavrix
