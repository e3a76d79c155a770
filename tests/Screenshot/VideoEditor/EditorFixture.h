#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoEditorController.h"
#include "tests/Support/FakeAirDrop.h"
#include "tests/Support/FakeExportPipeline.h"
#include "tests/Support/FakeFrameGrabber.h"
#include "tests/Support/FakeMovieAssets.h"
#include "tests/Support/FakeMoviePlayer.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/ShownMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavrix::test {

// One editor over fakes: a take of `takeLength` seconds in a temporary folder, a destination
// beside it, exports that take `exportSeconds` of virtual time, and counted endings.
class EditorFixture : public testing::Test {
protected:
    static constexpr double exportSeconds = 1;
    static constexpr double takeLength = 20;

    EditorFixture()
    {
        QFile take(source);
        take.open(QIODevice::WriteOnly);
        take.write("take");
        take.close();
        platform::MovieInfo info;
        info.duration = takeLength;
        info.videoTracks.push_back({1920, 1080, 0, 30.0});
        assets.script(source, info);
    }

    ~EditorFixture() override
    {
        controller.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scheduler.advance(10);
    }

    std::unique_ptr<VideoEditorController> makeController()
    {
        return std::make_unique<VideoEditorController>(
            services, VideoEditorRequest{.destination = destination}, [this](const QString &path) { saved << path; },
            [this] { ++discarded; });
    }

    void present() { controller->present(); }
    void presentAndAttach()
    {
        present();
        controller->attach(source);
        scheduler.runPending();
    }
    FakeMoviePlayer *player() const { return players.empty() ? nullptr : players.back(); }
    void save(bool share = false, ExportRange range = {0, 6000}, std::vector<VideoAnnotation> annotations = {})
    {
        controller->requestExport(range, std::move(annotations), share);
    }
    // Runs the export, the fallback placement and what they post.
    void finishExport()
    {
        scheduler.advance(exportSeconds);
        scheduler.runPending();
    }
    // Clicks the button of the open question or alert whose text is `text`.
    static bool answer(const QString &text)
    {
        QMessageBox *box = shownMessageBox();
        if (!box)
            return false;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                QApplication::processEvents();
                return true;
            }
        }
        return false;
    }
    bool windowShown() const { return controller->window() && controller->window()->isVisible(); }
    std::optional<bool> closable() const
    {
        for (const auto &[window, flag] : windows.closable)
            return flag;
        return std::nullopt;
    }

    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("tavrix_rec_20260303_140509.mov"));
    const QString desktop = folder.filePath(QStringLiteral("Desktop"));
    QString destination = QDir(desktop).filePath(QStringLiteral("tavrix_2026-03-03_14.05.09.mov"));
    ManualScheduler scheduler;
    FakeWindowSystem windows;
    FakeAirDrop airDrop;
    FakeMovieAssets assets;
    FakeFrameGrabber grabber{scheduler, 0.01};
    FakeExportPipeline exports{scheduler, exportSeconds};
    std::vector<FakeMoviePlayer *> players;
    QStringList toasts;
    VideoEditorServices services{
        .scheduler = scheduler,
        .windowSystem = windows,
        .toast = [this](const QString &text, const QString &) { toasts << text; },
        .airDrop = airDrop,
        .assets = assets,
        .grabber = grabber,
        .makePlayer =
            [this](const QString &) {
                auto made = std::make_unique<FakeMoviePlayer>();
                players.push_back(made.get());
                return made;
            },
        .exports = exports,
        .queueMode = platform::SerialQueue::Mode::synchronous,
    };
    QStringList saved;
    int discarded = 0;
    std::unique_ptr<VideoEditorController> controller = makeController();
};

} // namespace tavrix::test
