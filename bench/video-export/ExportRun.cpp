// One export of the video editor in a process of its own, as the editor runs it: the export plan
// with the production movie reading and writing, the bench's annotations over the whole clip and
// its span, every sound track mixed into one.
//   tavrix-video-export-bench-run <source.mov> <new file.mov>
// Exits 0 once the file is complete; otherwise prints why and exits 1.
#include "ExportScene.h"

#include "DAVev/Screenshot/VideoEditor/ExportPlan.h"
#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "Platform/Runtime/QtScheduler.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>

#include <cstdio>

using namespace tavrix;

namespace {

QCoro::Task<void> exportOnce(ExportPlan &plan, ExportPlan::Request request)
{
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    QCoro::Task<ExportPlan::Result> exporting = plan.run(std::move(request));
    const ExportPlan::Result result = co_await std::move(exporting);
    if (const auto *failed = std::get_if<ExportPlan::Failed>(&result)) {
        std::printf("failed: %s\n", qPrintable(failed->reason));
        QCoreApplication::exit(1);
        co_return;
    }
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    // The text is drawn with the system's fonts; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavrix-video-export-bench-run <source.mov> <new file.mov>\n");
        return 2;
    }
    platform::QtScheduler scheduler;
    platform::FFmpegMovieAssets assets(scheduler);
    ReaderWriterExport pipeline(scheduler);
    ExportPlan plan(assets, pipeline);
    ExportPlan::Request request{bench::exportSpan(), bench::exportAnnotations(), QString::fromLocal8Bit(argv[1]),
                                QString::fromLocal8Bit(argv[2]), platform::MediaFileType::mov, false};
    QCoro::Task<void> running = exportOnce(plan, std::move(request));
    return app.exec();
}
