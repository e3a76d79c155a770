#pragma once

#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "Platform/Files/Places.h"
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

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <memory>
#include <optional>

namespace tavrix::test {

// A recorded frame's length at 60 frames a second.
constexpr std::int64_t sessionFrameNs = 16'666'667;

// What the session asked of its editor; kept after the session lets the editor go.
struct EditorJournal {
    int presents = 0;
    QStringList attached;
    int failures = 0;
    bool done = false;
    std::optional<TakeHandOver> handOver;
};

class JournalEditor final : public TakeEditor {
public:
    JournalEditor(TakeHandOver handOver, std::shared_ptr<EditorJournal> journal) : m_journal(std::move(journal))
    {
        m_journal->handOver = std::move(handOver);
    }
    void present() override { ++m_journal->presents; }
    void attach(const QString &path) override
    {
        if (!m_journal->done)
            m_journal->attached << path;
    }
    void markFailed() override { ++m_journal->failures; }
    bool done() const override { return m_journal->done; }

private:
    std::shared_ptr<EditorJournal> m_journal;
};

// Everything a session is given, as fakes: one screen, the primary one of the test's display
// (the canvas converts through it), with a grey still.
struct SessionRig {
    SessionRig()
    {
        for (const QString &folder : {platform::Places::desktop(), RecordSession::temporaryFolder()})
            QDir(folder).removeRecursively();
        const QRect frame = QGuiApplication::primaryScreen()->geometry();
        const platform::Screens::Screen screen{frame, frame, QStringLiteral("screen"), 1};
        screens.all = {screen};
        screens.main = screen;
        windows.screenList = {{frame, {}, QStringLiteral("screen")}};
        QImage still(frame.size(), QImage::Format_RGB32);
        still.fill(qRgb(128, 128, 128));
        grabber.answer = still;
        permissions.microphone = platform::AuthorizationStatus::authorized;
        permissions.camera = platform::AuthorizationStatus::authorized;
    }

    ~SessionRig()
    {
        if (grabber.isHolding())
            grabber.release();
        for (const auto &stream : streams.created)
            stream->finishStop();
        scheduler.runPending();
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A start still in its first 60 ms wakes, finds the session gone and ends.
        scheduler.advance(1);
    }

    void make()
    {
        session = std::make_unique<RecordSession>(RecordSession::Services{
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
            .toast = [this](const QString &text, const QString &) { toasts << text; },
            .showPermissionGate = [this](AppPermission permission) { gates << permission; },
            .makeEditor = [this](TakeHandOver handOver) -> std::unique_ptr<TakeEditor> {
                editor = std::make_shared<EditorJournal>();
                return std::make_unique<JournalEditor>(std::move(handOver), editor);
            },
            .queueMode = platform::SerialQueue::Mode::synchronous,
        });
    }

    RecordSession &s()
    {
        if (!session)
            make();
        return *session;
    }

    QString phase() const
    {
        for (const auto &interaction : DiagnosticsCenter::shared().snapshot(false).interactions)
            if (interaction.id == QLatin1String("capture.record"))
                return interaction.phase;
        return {};
    }

    // The state as the session's table names it.
    QString state()
    {
        if (!s().isActive())
            return QStringLiteral("idle");
        const QString now = phase();
        if (now == QLatin1String("selecting"))
            return s().windows().startBarWindow() ? QStringLiteral("startBar") : now;
        if (now == QLatin1String("recording") && s().isPaused())
            return QStringLiteral("paused");
        return now;
    }

    void capturing()
    {
        grabber.hold = true;
        s().begin();
        scheduler.runPending();
    }
    void selecting()
    {
        s().begin();
        scheduler.runPending();
    }
    // A selection in the canvas's own y-up points; the screen is the primary one.
    void startBar() { startBarOver(QRectF(100, 100, 300, 200)); }
    void startBarOver(const QRectF &rect)
    {
        selecting();
        s().view()->commitSelection(rect);
        scheduler.runPending();
    }
    void countdown()
    {
        startBar();
        s().requestStart();
    }
    void recording()
    {
        s().setCountdownSeconds(0);
        startBar();
        s().requestStart();
        scheduler.advance(RecordSession::startDelay);
        frames();
    }
    void frames()
    {
        streams.last().deliver(platform::CaptureOutputType::screen, FakeCaptureStream::frame(0));
        streams.last().deliver(platform::CaptureOutputType::screen, FakeCaptureStream::frame(sessionFrameNs));
    }
    void paused()
    {
        recording();
        s().togglePause();
    }
    void finalizing()
    {
        writers.prepare = [](test::FakeMediaWriter &writer) { writer.finishLate = true; };
        recording();
        s().stop();
        scheduler.runPending();
    }
    void editing()
    {
        recording();
        s().stop();
        scheduler.runPending();
    }
    void cancelling()
    {
        streams.prepare = [](FakeCaptureStream &stream) { stream.stopReply = FakeCaptureStream::Reply::hang; };
        recording();
        s().finishCancel();
        scheduler.runPending();
    }

    QStringList recordEvents() const { return log.events().filter(QRegularExpression(QStringLiteral("^record:"))); }

    LogCapture log;
    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    test::FakeWindowSystem windows;
    test::FakeScreenGrabber grabber{scheduler};
    FakeCaptureStreamFactory streams;
    test::FakeMediaWriterFactory writers;
    test::FakeSystemPermissions permissions;
    FakeApplicationActivation activation;
    PermissionUI permissionUI{scheduler, activation};
    platform::Preferences preferences{TestHome::path() + QStringLiteral("/record-preferences.json")};
    test::FakeWorkspace workspace;
    QStringList toasts;
    QList<AppPermission> gates;
    std::shared_ptr<EditorJournal> editor;
    std::unique_ptr<RecordSession> session;
};

} // namespace tavrix::test
