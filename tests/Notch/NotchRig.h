#pragma once

#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Notch/NotchActivityController.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeCaptureStream.h"
#include "tests/Support/FakeMediaWriter.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeSystemPermissions.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

namespace tavrix::test {

// An editor that only counts how often it was opened.
class NotchTakeEditor final : public TakeEditor {
public:
    explicit NotchTakeEditor(int &presents) : m_presents(presents) {}
    void present() override { ++m_presents; }
    void attach(const QString &) override {}
    void markFailed() override {}
    bool done() const override { return false; }

private:
    int &m_presents;
};

// A recording session on fakes with its notch controller, on the test display's primary screen.
struct NotchRig {
    explicit NotchRig(bool notchOwnsControls = true)
    {
        const QRect frame = QGuiApplication::primaryScreen()->geometry();
        primary = {frame, frame, QStringLiteral("primary"), 1};
        screens.all = {primary};
        screens.main = primary;
        windows.screenList = {{frame, {}, QStringLiteral("primary")}};
        QImage still(frame.size(), QImage::Format_RGB32);
        still.fill(qRgb(128, 128, 128));
        grabber.answer = still;
        session.notchOwnsControls = [notchOwnsControls] { return notchOwnsControls; };
        session.notchWindowNumber = [this] { return notch.activeWindowNumber(); };
    }

    ~NotchRig()
    {
        for (const auto &stream : streams.created)
            stream->finishStop();
        scheduler.runPending();
        ownedNotch.reset();
        ownedSession.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A start still in its first 60 ms wakes, finds the session gone and ends.
        scheduler.advance(1);
    }

    // A selection of `region`, in the screen's y-up points, with the start bar up.
    void startBar(const QRectF &region = QRectF(100, 100, 300, 200))
    {
        session.begin();
        scheduler.runPending();
        session.view()->commitSelection(region);
        scheduler.runPending();
    }
    void countdown(int seconds = 3, const QRectF &region = QRectF(100, 100, 300, 200))
    {
        session.setCountdownSeconds(seconds);
        startBar(region);
        session.requestStart();
        scheduler.runPending();
    }
    void recording(const QRectF &region = QRectF(100, 100, 300, 200))
    {
        countdown(0, region);
        scheduler.advance(RecordSession::startDelay);
        streams.last().deliver(platform::CaptureOutputType::screen, FakeCaptureStream::frame(0));
        scheduler.runPending();
    }

    // The tab's rectangle in Qt's global coordinates.
    QRect tab() const { return notch.panel() ? notch.panel()->geometry() : QRect(); }

    LogCapture log;
    ManualScheduler scheduler;
    FakeScreens screens;
    platform::Screens::Screen primary;
    FakeWindowSystem windows;
    FakeScreenGrabber grabber{scheduler};
    FakeCaptureStreamFactory streams;
    FakeMediaWriterFactory writers;
    FakeSystemPermissions permissions;
    FakeApplicationActivation activation;
    PermissionUI permissionUI{scheduler, activation};
    platform::Preferences preferences{TestHome::path() + QStringLiteral("/notch-preferences.json")};
    FakeWorkspace workspace;
    int editorPresents = 0;
    bool reduceMotion = false;
    std::unique_ptr<RecordSession> ownedSession = std::make_unique<RecordSession>(RecordSession::Services{
        .scheduler = scheduler,
        .screens = screens,
        .windowSystem = windows,
        .grabber = grabber,
        .captureStreams = streams,
        .mediaWriters = writers,
        .systemPermissions = permissions,
        .permissionUI = permissionUI,
        .preferences = preferences,
        .workspace = workspace,
        .toast = [](const QString &, const QString &) {},
        .showPermissionGate = [](AppPermission) {},
        .makeEditor = [this](TakeHandOver) -> std::unique_ptr<TakeEditor> { return std::make_unique<NotchTakeEditor>(editorPresents); },
        .queueMode = platform::SerialQueue::Mode::synchronous,
    });
    RecordSession &session = *ownedSession;
    std::unique_ptr<NotchActivityController> ownedNotch = std::make_unique<NotchActivityController>(
        session, NotchActivityController::Services{.scheduler = scheduler, .screens = screens, .reduceMotion = [this] { return reduceMotion; }});
    NotchActivityController &notch = *ownedNotch;
};

} // namespace tavrix::test
