#pragma once

#include "DAVev/Screenshot/VideoEditor/ExportPipeline.h"

#include <QFile>

#include <vector>

namespace tavrix::test {

// Records each job and writes `bytes` to its output file, as the writer would (created
// exclusively, 0600), then succeeds or fails with `failure`.
class FakeExportPipeline final : public ExportPipeline {
public:
    QCoro::Task<std::optional<QString>> run(ExportJob job) override
    {
        jobs.push_back(job);
        QFile file(job.outputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            co_return QStringLiteral("cannot create ") + job.outputPath;
        file.write(bytes);
        file.close();
        co_return failure;
    }

    std::vector<ExportJob> jobs;
    QByteArray bytes = "movie";
    std::optional<QString> failure;
};

} // namespace tavrix::test
