#include "App/AppCoordinator.h"

#include "App/AppCoordinatorPanelNames.h"
#include "DAVev/AirDrop/AirDropPanelController.h"
#include "DAVev/AirDrop/AirDropService.h"
#include "DAVev/AirDrop/NearbyDevicePicker.h"
#include "DAVev/AirDrop/NearbyImageFiles.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Help/NotchPrefs.h"
#include "DAVev/Hotkey/HotkeyEngine.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Lifecycle/PanelInteractionLifecycle.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Notch/NotchActivityController.h"
#include "DAVev/Panel/OffScreenWait.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "DAVev/Screenshot/CaptureSession.h"
#include "DAVev/Screenshot/ColorPickerController.h"
#include "DAVev/Screenshot/LongCaptureSession.h"
#include "DAVev/Screenshot/Recording/CameraBubble.h"
#include "DAVev/Screenshot/Recording/ClickEffectsController.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorController.h"
#include "DAVev/Translate/TranslatePanelController.h"
#include "DAVev/UI/ToastController.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Media/MediaStack.h"
#include "Platform/Media/ModuleFrameGrabber.h"
#include "Platform/Media/ModuleMovieAssets.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QPointer>

namespace tavrix {

using namespace appcoordinator;

namespace {

// The movie's sound, or none (the movie plays silent) when the sound server's client cannot load.
std::unique_ptr<platform::SoundOutput> soundOutput()
{
    auto sound = platform::SoundServer::loaded();
    if (const auto *failed = std::get_if<platform::MediaError>(&sound)) {
        Log::error(QStringLiteral("videoedit"), failed->message);
        return nullptr;
    }
    return std::get<platform::SoundServer *>(sound)->makeOutput();
}

} // namespace

void AppCoordinator::buildCapture()
{
    m_nearbyImages = std::make_unique<NearbyImageFiles>(m_services.scheduler);
    m_switchboard.addLazy(nearbyShareName, [this] {
        m_nearbyPicker = traced("nearbyPicker", std::make_unique<NearbyDevicePicker>(
                                                    NearbyDevicePicker::Services{
                                                        .devices = m_services.nearbyDevices,
                                                        .scheduler = m_services.scheduler,
                                                        .images = *m_nearbyImages,
                                                        .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
                                                    },
                                                    *m_theme,
                                                    ToolPanelHost::Services{m_services.scheduler, m_services.screens,
                                                                            &PanelInteractionLifecycle::rememberFrontmost}));
        return PanelSwitchboard::of(*m_nearbyPicker);
    });
    m_airDrop = std::make_unique<AirDropService>([this]() -> NearbyDevicePicker & { return nearbyPicker(); });
    m_switchboard.addLazy(airDropName, [this] {
        m_airDropPanel = traced("airDropPanel", std::make_unique<AirDropPanelController>(
                                                    AirDropPanelController::Services{
                                                        .airDrop = *m_airDrop,
                                                        .pasteboard = m_services.pasteboard,
                                                        .scheduler = m_services.scheduler,
                                                        .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
                                                        .chooseFiles = &AirDropPanelController::chooseFilesInDialog,
                                                    },
                                                    *m_theme,
                                                    ToolPanelHost::Services{m_services.scheduler, m_services.screens,
                                                                            &PanelInteractionLifecycle::rememberFrontmost}));
        return PanelSwitchboard::of(*m_airDropPanel);
    });

    m_capture = traced("capture", std::make_unique<CaptureSession>(CaptureSession::Services{
                                      .scheduler = m_services.scheduler,
                                      .screens = m_services.screens,
                                      .windowSystem = m_services.windowSystem,
                                      .grabber = m_services.screenGrabber,
                                      .pasteboard = m_services.pasteboard,
                                      .workspace = m_services.workspace,
                                      .airDrop = *m_airDrop,
                                      .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
                                  },
                                  CaptureSession::Hooks{
                                      .onRecognize = [this](const QImage &image) { translatePanel().recognizeAndShow(image); },
                                  }));
    m_longCapture = traced("longCapture", std::make_unique<LongCaptureSession>(LongCaptureSession::Services{
                                              .scheduler = m_services.scheduler,
                                              .screens = m_services.screens,
                                              .windowSystem = m_services.windowSystem,
                                              .grabber = m_services.screenGrabber,
                                          }));
    m_longCapture->onFinish = [this](QImage page) { m_capture->reopen(page); };
    m_longCapture->onFailure = [this] {
        m_toast->show(L("longcap.failed"), QStringLiteral("exclamationmark.triangle.fill"));
    };
    m_longCapture->onCutShort = [this] {
        m_toast->show(L("longcap.cutShort"), QStringLiteral("exclamationmark.triangle.fill"));
    };
    m_capture->onStartLong = [this](const QRectF &region) { m_longCapture->start(region); };
    // The image is gone with the process: the ledger's last try has nothing to write again.
    m_capture->quitState().setWriter([] {}, [] {});
    keepSaves(m_capture->quitState(), {});
    registerQuitParticipant({
        .name = QStringLiteral("capture"),
        // One PNG encoded and written.
        .bound = 10,
        .ask = [capture = m_capture.get()](QuitReason, std::function<void(bool)> answer) {
            capture->keepForQuit();
            answer(false);
        },
    });
    buildRecord();
}

void AppCoordinator::buildRecord()
{
    platform::Scheduler &scheduler = m_services.scheduler;
    const auto toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); };
    if (m_services.camera)
        m_cameraBubble = std::make_unique<CameraBubble>(CameraBubble::Services{m_services.screens, *m_services.camera});
    m_clickEffects = std::make_unique<ClickEffectsController>(ClickEffectsController::Services{
        .scheduler = scheduler,
        .screens = m_services.screens,
        .firstGroupKeysym = [this](std::uint32_t keycode) { return m_hotkeys->firstGroupKeysym(keycode); },
    });
    m_record = traced("record", std::make_unique<RecordSession>(RecordSession::Services{
                                    .scheduler = scheduler,
                                    .screens = m_services.screens,
                                    .windowSystem = m_services.windowSystem,
                                    .grabber = m_services.screenGrabber,
                                    .captureStreams = m_services.captureStreams,
                                    .mediaWriters = m_services.mediaWriters,
                                    .systemPermissions = m_services.systemPermissions,
                                    .permissionUI = *m_permissionUI,
                                    .preferences = m_services.defaults,
                                    .workspace = m_services.workspace,
                                    .toast = toast,
                                    .showPermissionGate =
                                        [this](AppPermission permission) {
                                            m_permissionGate->require(permission, {}, [] {});
                                        },
                                    .makeEditor = buildVideoEditor(),
                                    .cameraBubble = m_cameraBubble.get(),
                                    .clickEffects = m_clickEffects.get(),
                                }));
    m_record->isLoggedInProvider = [self = QPointer(this)] { return self && self->m_account->isLoggedIn(); };
    m_record->placeTakesKeptAtQuit();
    m_record->recoverCutOffTakes(*m_movieAssets);
    connect(m_permissionGate.get(), &PermissionGatePanelController::shownChanged, m_record.get(),
            &RecordSession::permissionGateShown);
    connect(m_permissionGate.get(), &PermissionGatePanelController::shownChanged, this, &AppCoordinator::armEscape);
    RecordSession *record = m_record.get();
    registerQuitParticipant({
        .name = QStringLiteral("record"),
        // The recorder's own limits: the capture's stop, then the writer's watchdog.
        .bound = ScreenRecorder::captureStopLimitSeconds + ScreenRecorder::watchdogSeconds + 1,
        .ask = [record](QuitReason, std::function<void(bool)> answer) {
            record->finishForQuit([answer = std::move(answer)] { answer(false); });
        },
    });
    registerQuitParticipant(
        {
            .name = QStringLiteral("videoEditor"),
            // An export stops at its next sample.
            .bound = 5,
            .ask = [record](QuitReason, std::function<void(bool)> answer) {
                auto *editor = dynamic_cast<VideoEditorController *>(record->editor());
                if (!editor) {
                    answer(false);
                    return;
                }
                editor->finishForQuit([answer = std::move(answer)] { answer(false); });
            },
        },
        QStringLiteral("record"));
}

TakeEditorFactory AppCoordinator::buildVideoEditor()
{
    platform::Scheduler &scheduler = m_services.scheduler;
    m_movieAssets = std::make_unique<platform::ModuleMovieAssets>(scheduler);
    m_frameGrabber = std::make_unique<platform::ModuleFrameGrabber>(scheduler);
    m_movieExports = std::make_unique<ReaderWriterExport>(scheduler);
    m_videoEditor = std::make_unique<VideoEditorServices>(VideoEditorServices{
        .scheduler = scheduler,
        .windowSystem = m_services.windowSystem,
        .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
        .airDrop = *m_airDrop,
        .assets = *m_movieAssets,
        .grabber = *m_frameGrabber,
        .makePlayer = [&scheduler](const QString &path) -> std::unique_ptr<platform::MoviePlayer> {
            // The editor opens on a take the media module wrote: it is loaded by then.
            auto stack = platform::MediaStack::loaded();
            if (const auto *failed = std::get_if<platform::MediaError>(&stack)) {
                Log::error(QStringLiteral("videoedit"), failed->message);
                return nullptr;
            }
            return std::get<platform::MediaStack *>(stack)->makePlayer(
                path, scheduler, soundOutput(), [](const QString &line) { Log::event(QStringLiteral("videoedit"), line); });
        },
        .exports = *m_movieExports,
    });
    return [services = m_videoEditor.get()](TakeHandOver handOver) -> std::unique_ptr<TakeEditor> {
        return std::make_unique<VideoEditorController>(
            *services,
            VideoEditorRequest{.fileType = handOver.fileType, .destination = handOver.destination,
                               .separateAudioTracks = handOver.separateAudioTracks, .loggedIn = handOver.loggedIn},
            std::move(handOver.onSaved), std::move(handOver.onDiscard));
    };
}

void AppCoordinator::buildNotch()
{
    m_notchActivity = traced("notchActivity", std::make_unique<NotchActivityController>(
                                                  *m_record, NotchActivityController::Services{
                                                                 .scheduler = m_services.scheduler,
                                                                 .screens = m_services.screens,
                                                                 .reduceMotion = &platform::DesktopSettings::reduceMotion,
                                                             }));
    const QPointer self(this);
    m_record->notchOwnsControls = [self] { return self && self->m_notchPrefs->enabled(); };
    m_record->notchWindowNumber = [self]() -> std::optional<std::uint32_t> {
        return self && self->m_notchActivity ? self->m_notchActivity->activeWindowNumber() : std::nullopt;
    };
}

// Nothing opens the translation panel but a recognition, and no key toggles it; the tool
// panels' hide orders reach it once it exists.
void AppCoordinator::buildTranslate()
{
    m_switchboard.addLazy(translateName, [this] {
        m_translatePanel = traced("translatePanel", std::make_unique<TranslatePanelController>(
                                                        *m_theme, TranslatePanelController::Services{
                                                                      .scheduler = m_services.scheduler,
                                                                      .screens = m_services.screens,
                                                                      .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                                      .recognizer = m_services.textRecognizer,
                                                                      .detector = m_services.languageDetector,
                                                                      .translator = m_services.translator,
                                                                      .pasteboard = m_services.pasteboard,
                                                                  }));
        TranslatePanelController &panel = *m_translatePanel;
        return PanelSwitchboard::Panel{
            [&panel] { return panel.isVisible(); },
            [] {},
            [&panel](bool restoreFocus) { panel.hide(restoreFocus); },
        };
    });
}

NearbyDevicePicker &AppCoordinator::nearbyPicker()
{
    m_switchboard.build(nearbyShareName);
    return *m_nearbyPicker;
}

void AppCoordinator::quickSend()
{
    m_services.pasteboard.read({platform::Pasteboard::Selection::clipboard, AirDropService::clipboardFormats()}, this,
                               [this](const platform::Pasteboard::Reading &reading) {
                                   if (reading.outcome == platform::Pasteboard::Reading::Outcome::noAnswer)
                                       m_toast->show(L("clip.ownerNoAnswer"), QStringLiteral("exclamationmark.triangle.fill"));
                                   else
                                       sendItems(AirDropService::smartCurrentItems(reading.contents));
                               });
}

void AppCoordinator::sendItems(const QVariantList &items)
{
    if (items.isEmpty()) {
        m_toast->show(L("airdrop.none"), QStringLiteral("shareplay"));
        return;
    }
    // A send that cannot happen says so: the user must not believe the items went.
    if (m_airDrop->send(items))
        return;
    const bool folders = AirDropService::check(items) == AirDropService::Refusal::folder;
    m_toast->show(L(folders ? "airdrop.folders" : "airdrop.unavailable"), QStringLiteral("exclamationmark.triangle.fill"));
}

TranslatePanelController &AppCoordinator::translatePanel()
{
    m_switchboard.build(translateName);
    return *m_translatePanel;
}

// The session refuses a second begin itself; an absent recording counts as inactive.
void AppCoordinator::beginScreenshotIfAvailable()
{
    if (m_record->isActive() || longCaptureActive()) {
        Log::event(QStringLiteral("capture"), QStringLiteral("begin ignored — another capture flow is active"));
        if (m_record->isActive())
            m_toast->show(L("capture.busyRecording"), QStringLiteral("exclamationmark.triangle.fill"));
        return;
    }
    m_capture->begin();
}

// The recording refuses a second begin itself.
void AppCoordinator::beginRecordingIfAvailable()
{
    if (m_capture->isActive() || longCaptureActive()) {
        Log::event(QStringLiteral("record"), QStringLiteral("begin ignored — another capture flow is active"));
        return;
    }
    m_record->begin();
}

// A capture stills the screen as it begins: a launcher still fading out after running the
// feature would be caught in the still, so it goes at once and the capture waits until the
// screen no longer shows it. A capture asked for while the launcher stays up begins at once.
QCoro::Task<void> AppCoordinator::captureOnceLauncherIsOut(std::function<void()> capture)
{
    const QPointer<QWidget> launcher = m_panel ? m_panel->panel() : nullptr;
    if (launcher && launcher->isVisible() && !m_panel->isLauncherInteractionActive()) {
        const QPointer self(this);
        m_panel->orderOutNow();
        co_await OffScreenWait::until(launcher, m_services.scheduler);
        if (!self)
            co_return;
    }
    capture();
}

bool AppCoordinator::longCaptureActive() const
{
    return m_longCapture && m_longCapture->isActive();
}

bool AppCoordinator::captureOwnsTheScreen() const
{
    return (m_capture && m_capture->isActive()) || longCaptureActive()
           || (m_record && m_record->blocksPanelPresentation());
}

} // namespace tavrix
