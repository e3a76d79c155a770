#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportPipeline.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFile>

#include <vector>

namespace tavrix::test {

// Records each job and writes `bytes` to its output file, as the writer would (created
// exclusively, 0600), then succeeds or fails with `failure`; with a scheduler, only `seconds`
// of its time later.
class FakeExportPipeline final : public ExportPipeline {
public:
    FakeExportPipeline() = default;
    FakeExportPipeline(platform::Scheduler &scheduler, double seconds) : m_scheduler(&scheduler), m_seconds(seconds) {}

    QCoro::Task<std::optional<QString>> run(ExportJob job) override
    {
        jobs.push_back(job);
        if (m_scheduler)
            co_await m_scheduler->sleep(m_seconds);
        if (cancelled)
            co_return QStringLiteral("cancelled");
        QFile file(job.outputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            co_return QStringLiteral("cannot create ") + job.outputPath;
        file.write(bytes);
        file.close();
        co_return failure;
    }

    // Jobs still sleeping end as cancelled.
    void cancelAll() override { cancelled = true; }

    std::vector<ExportJob> jobs;
    bool cancelled = false;
    QByteArray bytes = "movie";
    std::optional<QString> failure;

private:
    platform::Scheduler *m_scheduler = nullptr;
    double m_seconds = 0;
};

} // namespace tavrix::test
