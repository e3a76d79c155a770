// One load and export of the image tools in a process of its own, as the panel runs them: the
// folder loaded as a drop of it, then JPEG at quality 0.8, longest side 2000, metadata left out,
// into a batch folder in Downloads ($HOME/Downloads for the bench's home).
//   tavrix-image-export-run <folder>
// Prints "load <seconds>" and "export <seconds> <files>"; exits 0 when every source was written.
#include "DAVev/ImageTools/ImageToolsPanelState.h"
#include "Platform/Pasteboard/QtPasteboard.h"
#include "Platform/Runtime/QtScheduler.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QUrl>

#include <cstdio>

using namespace tavrix;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrix-image-export-run <folder>\n");
        return 2;
    }
    platform::QtScheduler scheduler;
    platform::QtPasteboard pasteboard;
    platform::SerialQueue worker(QStringLiteral("me.melnor.tavrix.imgtools"), scheduler);
    ImageToolsPanelState state({scheduler, worker, pasteboard, {}});
    ImageSettings settings;
    settings.mode = ResizeMode::longest;
    settings.longest = 2000;
    state.setSettings(settings);
    QElapsedTimer clock;
    clock.start();
    bool exported = false;
    QObject::connect(&state, &ImageToolsPanelState::changed, &app, [&] {
        if (!exported && !state.loading() && !state.sources().isEmpty() && !state.exporting() && state.exportTotal() == 0) {
            exported = true;
            std::printf("load %.3f\n", double(clock.nsecsElapsed()) / 1e9);
            clock.restart();
            state.exportAll();
        } else if (exported && !state.exporting()) {
            std::printf("export %.3f %d\n", double(clock.nsecsElapsed()) / 1e9, state.exportedCount());
            QCoreApplication::exit(state.exportedCount() == state.exportTotal() ? 0 : 1);
        }
    });
    state.resolveAndLoad({QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))});
    return app.exec();
}
