#include "DAVev/Screenshot/Recording/RecordSession.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "DAVev/Screenshot/Recording/RecordSessionCommon.h"
#include "DAVev/Screenshot/WindowEnumerator.h"
#include "Platform/Desktop/WindowSystem.h"

#include <QApplication>
#include <QWidget>

#include <cmath>

namespace tavrix {

using namespace recordsession;

namespace {

// Our own top-levels, which no one picks as a window to record.
WindowEnumerator::Own sessionOwnWindows()
{
    WindowEnumerator::Own own{.pid = QCoreApplication::applicationPid(), .windows = {}};
    for (const QWidget *widget : QApplication::topLevelWidgets())
        if (widget->testAttribute(Qt::WA_WState_Created))
            own.windows.insert(widget->winId());
    return own;
}

} // namespace

void RecordSession::presentSelection(const ScreenCapture::Capture &capture)
{
    m_screen = capture.screen;
    InlineCaptureView *canvas = makeCanvas(capture);
    auto *overlay = new OverlayWindow(canvas, capture.screen.frame);
    m_overlay = overlay;
    Log::event(sessionCategory, QStringLiteral("selection shown"));
    if (!overlay->present())
        Log::error(sessionCategory, QStringLiteral("keyboard grab failed — Escape comes through the session's keyboard"));
}

InlineCaptureView *RecordSession::makeCanvas(const ScreenCapture::Capture &capture)
{
    auto *canvas = new InlineCaptureView(capture.image, m_services.scheduler);
    canvas->dimsBeforeSelection = true;
    m_pendingWindowID.reset();
    canvas->setPickableWindows(WindowEnumerator::windows(capture.screen, m_services.windowSystem, sessionOwnWindows()));
    const QPointer self(this);
    const QRect screenFrame = capture.screen.frame;
    canvas->onWindowPicked = [self, screenFrame](const PickableWindow &window) {
        if (!self || !self->m_canvas)
            return;
        self->m_pendingWindowID = window.id;
        self->m_pendingWindowRect = sessionSpace(self->m_services.screens).globalFromCanvas(window.frame, screenFrame);
        self->m_canvas->commitSelection(window.frame);
    };
    canvas->onSelectionRectChanged = [self](const QRectF &rect) {
        if (self)
            self->selectionChanged(rect);
    };
    canvas->onSelectionCommitted = [self] {
        if (self)
            self->showStartBar();
    };
    canvas->onCancel = [self] {
        if (self)
            self->cancel();
    };
    m_canvas = canvas;
    return canvas;
}

void RecordSession::selectionChanged(const QRectF &rect)
{
    if (m_pendingWindowID) {
        const QRectF &window = m_pendingWindowRect;
        const bool moved = std::abs(rect.x() - window.x()) > sessionWindowTolerance
                           || std::abs(rect.y() - window.y()) > sessionWindowTolerance
                           || std::abs(rect.width() - window.width()) > sessionWindowTolerance
                           || std::abs(rect.height() - window.height()) > sessionWindowTolerance;
        if (moved)
            m_pendingWindowID.reset();
    }
    m_pendingRegion = rect;
    if (startBarShown() && m_screen && !rect.isNull())
        m_windows.moveStartBar(rect);
}

bool RecordSession::startBarShown() const
{
    return m_windows.startBarWindow() != nullptr;
}

void RecordSession::showStartBar()
{
    if (startBarShown())
        return;
    m_windows.showStartBar(startBarState(), startBarCallbacks(), m_pendingRegion, m_screen);
    checkSoundServer();
    if (m_systemAudio)
        startSystemMeter();
    if (m_micAudio)
        m_previewMeter.startMic();
}

RecordStartBar::State RecordSession::startBarState() const
{
    return {
        .systemAudio = m_systemAudio,
        .micAudio = m_micAudio,
        .separateAudioTracks = m_separateAudioTracks,
        .camera = m_camera,
        .clickEffects = m_clickEffects,
        .countdownSeconds = m_countdownSeconds,
        .fileType = m_fileType,
        .fps = m_fps,
        .systemLevel = m_systemLevel,
        .micLevel = m_micLevel,
    };
}

RecordStartBar::Callbacks RecordSession::startBarCallbacks()
{
    const QPointer self(this);
    const auto option = [self](void (RecordSession::*set)(bool)) {
        return [self, set](bool on) {
            if (self)
                (self.data()->*set)(on);
        };
    };
    const auto action = [self](void (RecordSession::*run)()) {
        return [self, run] {
            if (self)
                (self.data()->*run)();
        };
    };
    return {
        .onSystemAudio = option(&RecordSession::setSystemAudio),
        .onMicAudio = option(&RecordSession::setMicAudio),
        .onSeparateAudioTracks = option(&RecordSession::setSeparateAudioTracks),
        .onCamera = option(&RecordSession::setCamera),
        .onClickEffects = option(&RecordSession::setClickEffects),
        .onCycleCountdown = action(&RecordSession::cycleCountdown),
        .onFileType =
            [self](platform::MediaFileType type) {
                if (self)
                    self->setFileType(type);
            },
        .onFps =
            [self](int fps) {
                if (self)
                    self->setFps(fps);
            },
        .onStart = action(&RecordSession::requestStart),
        .onCancel = action(&RecordSession::cancelSelection),
    };
}

RecordControlBar::State RecordSession::controlBarState() const
{
    return {
        .isPaused = m_isPaused,
        .elapsedText = m_elapsedText,
        .systemAudio = m_takeOptions.systemAudio,
        .micAudio = m_takeOptions.micAudio,
        .systemLevel = m_systemLevel,
        .micLevel = m_micLevel,
    };
}

} // namespace tavrix
