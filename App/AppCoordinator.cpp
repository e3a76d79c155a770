#include "App/AppCoordinator.h"

#include "App/MenuBarController.h"
#include "App/MenuContent.h"
#include "App/RightLayerMigrations.h"
#include "App/UpdaterController.h"
#include "DAVev/AirDrop/AirDropPanelController.h"
#include "DAVev/AirDrop/AirDropService.h"
#include "DAVev/AirDrop/NearbyDevicePicker.h"
#include "DAVev/AirDrop/NearbyImageFiles.h"
#include "DAVev/Authenticator/AuthenticatorPanelController.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Calendar/CalendarPanelController.h"
#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Clipboard/ClipboardHistoryPanelController.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/AppInfo.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/FrontmostAppTracker.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/LoginItemManager.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Core/WindowManager.h"
#include "DAVev/DevTools/DevToolsFileChooser.h"
#include "DAVev/DevTools/DevToolsPanelController.h"
#include "DAVev/DropShelf/DropShelfPanelController.h"
#include "DAVev/DropShelf/DropShelfStore.h"
#include "DAVev/Favorites/BookmarkCapturePanelController.h"
#include "DAVev/Favorites/FavoritesAccount.h"
#include "DAVev/Favorites/FavoritesHub.h"
#include "DAVev/Favorites/FavoritesPanelController.h"
#include "DAVev/GoToFolder/DetachedFolderWorker.h"
#include "DAVev/GoToFolder/GoToFolderPanelController.h"
#include "DAVev/GoToFolder/GoToFolderService.h"
#include "DAVev/Help/NotchPrefs.h"
#include "DAVev/Hotkey/HotkeyEngine.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/ImageTools/ImageToolsFileChooser.h"
#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/Launcher/BindingPickerView.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Lifecycle/PanelInteractionLifecycle.h"
#include "DAVev/Markdown/MarkdownEditorWindow.h"
#include "DAVev/Markdown/MarkdownEditorWindowController.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/QtMarkdownDialogs.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Notch/NotchActivityController.h"
#include "DAVev/Panel/BrandIcon.h"
#include "DAVev/Panel/FileIcon.h"
#include "DAVev/Panel/PanelTransition.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "DAVev/Permissions/PermissionService.h"
#include "DAVev/QuickDock/QuickDockPanelController.h"
#include "DAVev/Routing/ActionRouter.h"
#include "DAVev/Routing/Launcher.h"
#include "DAVev/Routing/SystemActions.h"
#include "DAVev/Scratchpad/ScratchpadPanelController.h"
#include "DAVev/Scratchpad/ScratchpadStore.h"
#include "DAVev/Screenshot/CaptureSession.h"
#include "DAVev/Screenshot/ColorPickerController.h"
#include "DAVev/Screenshot/LongCaptureSession.h"
#include "DAVev/Screenshot/Recording/CameraBubble.h"
#include "DAVev/Screenshot/Recording/ClickEffectsController.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorController.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetPanelController.h"
#include "DAVev/System/SystemMonitorPanelController.h"
#include "DAVev/Translate/TranslatePanelController.h"
#include "DAVev/UI/ToastController.h"
#include "DAVev/Weather/WeatherPanelController.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Audio/PulsePlaybackStream.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Desktop/SystemWake.h"
#include "Platform/Files/InotifyFolderWatcher.h"
#include "Platform/Media/FFmpegFrameGrabber.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "Platform/Media/FFmpegMoviePlayer.h"
#include "Platform/Runtime/Bundle.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/SaveBatch.h"
#include "Platform/Secrets/SecretServiceKeychain.h"
#include "Platform/Web/WebEngine.h"
#include "Platform/Workspace/Workspace.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>

namespace tavrix {

namespace {

constexpr double statusGlyphSize = 18;

const QString launcherName = QStringLiteral("launcher");
const QString translateName = QStringLiteral("translate");
const QString appDockName = QStringLiteral("appDock");
const QString folderDockName = QStringLiteral("folderDock");
const QString clipboardName = QStringLiteral("clipboard");
const QString calendarName = QStringLiteral("calendar");
const QString toolboxName = QStringLiteral("toolbox");
const QString imageToolsName = QStringLiteral("imageTools");
const QString weatherName = QStringLiteral("weather");
const QString scratchpadName = QStringLiteral("scratchpad");
const QString dropShelfName = QStringLiteral("dropShelf");
const QString goToFolderName = QStringLiteral("goToFolder");
const QString authenticatorName = QStringLiteral("authenticator");
const QString shortcutsName = QStringLiteral("shortcuts");
const QString nearbyShareName = QStringLiteral("nearbyShare");
const QString airDropName = QStringLiteral("airdrop");
const QString bookmarkName = QStringLiteral("bookmark");
const QString favoritesName = QStringLiteral("favorites");
constexpr int clipboardLimit = 20;

// A save under way when the app quits is let finish, within one keyring call's time-out.
QCoro::Task<void> finishVaultSave(AuthenticatorStore *store, std::function<void(bool)> answer)
{
    co_await store->finishSaving(platform::SecretServiceKeychain::callTimeout);
    answer(false);
}

QuickDockGrid::Face dockFace(const QuickDockItem &item)
{
    const bool application = item.path.endsWith(QLatin1String(".desktop"));
    return {FileIcon::forPath(item.path), application ? BindingPickerView::applicationLabel(item.path) : item.name()};
}

// A store that cannot write its document says so once, until one of its writes succeeds again.
template <typename Store>
void toastSaveFailures(Store &store, ToastController &toast, const QString &textKey)
{
    QObject::connect(&store, &Store::saveFailed, &toast,
                     [&toast, textKey] { toast.show(L(textKey), QStringLiteral("exclamationmark.triangle.fill")); });
}

} // namespace

const QStringList AppCoordinator::toolHideOrder = {
    translateName, launcherName, "favorites", "calendar", "weather", "clipboard", "shortcuts", "bookmark",
    "authenticator", "airdrop", "systemMonitor", "toolbox", imageToolsName, "scratchpad", "dropShelf",
    "goToFolder", appDockName, folderDockName, nearbyShareName,
};

const QStringList AppCoordinator::launcherHideOrder = {
    translateName, "clipboard", "shortcuts", "favorites", "bookmark", "calendar", "weather", "authenticator",
    "airdrop", "systemMonitor", "toolbox", imageToolsName, "scratchpad", "dropShelf", "goToFolder", appDockName,
    folderDockName, nearbyShareName,
};

AppCoordinator::AppCoordinator(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_quitSequence(m_services.scheduler, m_services.quit)
{
    // Seeding and the migrations of both layers end in one write per file.
    const platform::SaveBatch oneWritePerFile;
    platform::Preferences &defaults = m_services.defaults;
    platform::Scheduler &scheduler = m_services.scheduler;
    reportPreferencesFile();
    m_leftStore = traced("leftStore", std::make_unique<BindingStore>(AppPaths::bindingsFile(), true, defaults));
    m_rightStore = traced("rightStore", std::make_unique<BindingStore>(
                                            LauncherModifier(LauncherModifier::rightOption).bindingsFile(), false, defaults));
    m_theme = traced("theme", std::make_unique<ThemeStore>(defaults));
    m_launcher = traced("launcher", std::make_unique<Launcher>(m_services.workspace));
    m_router = traced("router", std::make_unique<ActionRouter>(*m_launcher));
    m_clipboard = traced("clipboard", std::make_unique<ClipboardController>(
                                          clipboardLimit, ClipboardController::Services{
                                                              .pasteboard = m_services.pasteboard,
                                                              .defaults = defaults,
                                                              .scheduler = scheduler,
                                                              .keystrokes = m_services.keystrokes,
                                                              .activeApplications = m_services.activeApplications,
                                                          }));
    m_hotkeyPrefs = traced("hotkeyPrefs", std::make_unique<HotkeyPreferences>(defaults));
    m_loginItem = traced("loginItem", std::make_unique<LoginItemManager>(m_services.loginItems));
    m_updater = traced("updater", m_services.makeUpdater());
    m_notchPrefs = traced("notchPrefs", std::make_unique<NotchPrefs>(defaults));
    m_hotkeys = traced("hotkeys", std::make_unique<HotkeyEngine>(scheduler, m_services.keyboard));
    m_toast = traced("toast", std::make_unique<ToastController>(scheduler, m_services.screens));
    m_colorPicker = traced("colorPicker", std::make_unique<ColorPickerController>(ColorPickerController::Services{
                                              .sampler = m_services.colorSampler,
                                              .pasteboard = m_services.pasteboard,
                                              .scheduler = scheduler,
                                              .screens = m_services.screens,
                                              .toast = *m_toast,
                                          }));
    m_windows = traced("windows", std::make_unique<WindowManager>(m_services.workspace, m_services.windowSystem, [] {
                           const auto &app = FrontmostAppTracker::shared().lastApp();
                           return app ? std::optional<qint64>(app->pid) : std::nullopt;
                       }));
    m_systemActions = traced("systemActions", std::make_unique<SystemActions>(m_services.desktop, m_services.windowSystem, scheduler));
    m_corvathEnvironment = m_services.environment;
    trace(QStringLiteral("corvathEnvironment"));
    m_account = traced("account", std::make_unique<AccountStore>(m_corvathEnvironment, m_services.http, m_services.keychain, defaults,
                                                                 m_services.workspace, scheduler));
    m_favoritesAccount = std::make_unique<FavoritesAccount>(*m_account);
    m_favorites = traced("favorites", std::make_unique<FavoritesHub>(FavoritesHub::Services{
                                          .account = *m_favoritesAccount,
                                          .http = m_services.http,
                                          .scheduler = scheduler,
                                          .accessibility = m_services.accessibility,
                                          .windows = m_services.windowSystem,
                                          .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
                                      }));
    m_authenticator = traced("authenticator", std::make_unique<AuthenticatorStore>(AuthenticatorStore::Services{
                                                  .environmentID = m_corvathEnvironment.storageNamespace,
                                                  .keychain = m_services.keychain,
                                                  .preferences = defaults,
                                                  .scheduler = scheduler,
                                                  .ownerAuthentication = m_services.ownerAuthentication,
                                              }));
    m_authenticator->configureV3(m_corvathEnvironment.baseURL, m_account->nativeSessionController(), m_services.http);
    wireAuthenticator();
    logLaunch();
    m_permissions = traced("permissions", std::make_unique<PermissionService>(m_services.systemPermissions, defaults));
    m_permissionGate = traced("permissionGate", std::make_unique<PermissionGatePanelController>(
                                                    *m_theme, *m_permissions, scheduler, m_services.screens));
    m_permissionUI = traced("permissionUI", std::make_unique<PermissionUI>(scheduler, m_services.activation));
    // Made at start so that the single place of earlier versions migrates on the first start.
    m_weatherSettings = traced("weatherSettings", std::make_unique<WeatherSettings>(defaults));
    m_calendarSettings = traced("calendarSettings", std::make_unique<CalendarSettings>(defaults));
    DiagnosticsCenter::shared().setPermissionSource([permissions = m_permissions.get()] { return permissions->snapshots(); });
    startFrontmostTracking();
    observeActivationAndWake();
    buildCapture();
    buildTranslate();
    registerFeatures();
    connectHotkeys();
    buildPanel();
    buildClipboard();
    buildToolbox();
    buildImageTools();
    buildSystemMonitor();
    buildCalendar();
    buildWeather();
    buildAuthenticatorPanel();
    buildShortcuts();
    buildFavorites();
    buildNotch();
    runRightLayerMigrations();
    subscribeLayers();
}

AppCoordinator::~AppCoordinator()
{
    // Panels end their interactions as they go; nothing may arm Escape on a half-destroyed panel.
    disconnect(&DiagnosticsCenter::shared(), nullptr, this, nullptr);
    // The centre outlives the permission service it asks.
    DiagnosticsCenter::shared().setPermissionSource([] { return std::vector<DiagnosticPermissionSnapshot>(); });
}

void AppCoordinator::trace(const QString &step) const
{
    if (m_services.trace)
        m_services.trace(step);
}

PanelSession &AppCoordinator::session()
{
    if (!m_session)
        m_session = traced("session", std::make_unique<PanelSession>(
                                          QList<PanelSession::Layer>{{LauncherModifier::leftOption, m_leftStore.get()},
                                                                     {LauncherModifier::rightOption, m_rightStore.get()}},
                                          m_services.defaults));
    return *m_session;
}

void AppCoordinator::reportPreferencesFile() const
{
    const QString name = QFileInfo(m_services.defaults.path()).fileName();
    if (const QStringList keys = m_services.defaults.notUnderstoodKeys(); !keys.isEmpty())
        Log::event(QStringLiteral("store"), name + QStringLiteral(": entries of a type this version does not know, kept as they are: ")
                                                + keys.join(QStringLiteral(", ")));
    const auto &unreadable = m_services.defaults.unreadable();
    if (!unreadable)
        return;
    const QString subject = name + QLatin1Char(' ') + (unreadable->problem.isEmpty() ? QStringLiteral("unreadable") : unreadable->problem);
    Log::error(QStringLiteral("store"), unreadable->keptAs
                   ? subject + QStringLiteral(" → kept as ") + QFileInfo(*unreadable->keptAs).fileName()
                   : subject + QStringLiteral(" and could not be moved aside (") + unreadable->whyNotMoved
                         + QStringLiteral(") — preferences in memory only, NOT saving"));
}

void AppCoordinator::logLaunch()
{
    const platform::Bundle &bundle = m_services.bundle;
    Log::event(QStringLiteral("app"), QStringLiteral("launch ") + AppInfo::version(bundle) + QStringLiteral(" (")
                                          + AppInfo::build(bundle) + QStringLiteral(")"));
    trace(QStringLiteral("launchLog"));
}

void AppCoordinator::startFrontmostTracking()
{
    PanelInteractionLifecycle::useWindowSystem(&m_services.windowSystem);
    FrontmostAppTracker::shared().start(m_services.activeApplications);
    trace(QStringLiteral("frontmostTracker"));
}

void AppCoordinator::observeActivationAndWake()
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_account->refreshIfStale();
        // A screen scan takes the panel, our only window, away and with it the focus; the
        // vault stays open for the accounts it brings back.
        else if (state == Qt::ApplicationInactive && !(m_authenticatorPanel && m_authenticatorPanel->isScanning()))
            m_authenticator->lockNow();
    });
    if (m_services.wake)
        connect(m_services.wake, &platform::SystemWake::woke, this, [this] { m_account->refreshIfStale(); });
    trace(QStringLiteral("observers"));
}

void AppCoordinator::wireAuthenticator()
{
    AccountStore *account = m_account.get();
    AuthenticatorStore *authenticator = m_authenticator.get();
    authenticator->setIsLoggedInProvider([account] { return account->isLoggedIn(); });
    authenticator->setUserIdProvider([account] {
        return account->user() ? std::optional<QString>(account->user()->userId) : std::nullopt;
    });
    // The vault follows the signed-in user: loaded for each new one, kept or forgotten at sign-out.
    auto lastUser = std::make_shared<std::optional<QString>>();
    const auto followUser = [this, account, authenticator, lastUser] {
        const auto user = account->user() ? std::optional<QString>(account->user()->userId) : std::nullopt;
        if (user == *lastUser)
            return;
        *lastUser = user;
        if (!user)
            return;
        authenticator->loadCache();
        // A panel shown before the sign-in was known ran no refresh for that show.
        if (m_authenticatorPanel && m_authenticatorPanel->interaction().isActive())
            authenticator->refresh();
    };
    registerQuitParticipant({
        .name = QStringLiteral("vault"),
        .bound = platform::SecretServiceKeychain::callTimeout + 1,
        .ask = [authenticator](QuitReason, std::function<void(bool)> answer) { finishVaultSave(authenticator, std::move(answer)); },
    });
    connect(account, &AccountStore::userChanged, authenticator, followUser);
    connect(account, &AccountStore::signOutEvents, authenticator, [authenticator](AccountStore::SignOutReason reason) {
        if (reason == AccountStore::SignOutReason::sessionExpired) {
            authenticator->resetSession();
        } else if (authenticator->hasUnsynced()) {
            Log::event(QStringLiteral("auth"), QStringLiteral("sign-out with unsynced vault \u2014 encrypted cache retained"));
            authenticator->resetSession();
        } else {
            authenticator->clearLocalCache();
        }
    });
    followUser();
}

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
    m_capture->onStartLong = [this](const QRectF &region) { m_longCapture->start(region); };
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
    m_movieAssets = std::make_unique<platform::FFmpegMovieAssets>(scheduler);
    m_frameGrabber = std::make_unique<platform::FFmpegFrameGrabber>(scheduler);
    m_movieExports = std::make_unique<ReaderWriterExport>(scheduler);
    m_videoEditor = std::make_unique<VideoEditorServices>(VideoEditorServices{
        .scheduler = scheduler,
        .windowSystem = m_services.windowSystem,
        .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
        .airDrop = *m_airDrop,
        .assets = *m_movieAssets,
        .grabber = *m_frameGrabber,
        .makePlayer = [&scheduler](const QString &path) -> std::unique_ptr<platform::MoviePlayer> {
            auto player = std::make_unique<platform::FFmpegMoviePlayer>(path, scheduler, std::make_unique<platform::PulsePlaybackStream>());
            player->onNotice = [](const QString &line) { Log::event(QStringLiteral("videoedit"), line); };
            return player;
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

void AppCoordinator::registerQuitParticipant(QuitParticipant participant, const QString &before)
{
    m_quitSequence.add(std::move(participant), before);
}

void AppCoordinator::requestQuit(QuitReason reason)
{
    m_quitSequence.request(reason);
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
    const QVariantList items = AirDropService::smartCurrentItems(m_services.pasteboard);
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

void AppCoordinator::registerFeatures()
{
    ActionRouter &router = *m_router;
    SystemActions &system = *m_systemActions;
    router.registerFeature(FeatureID::screenshot, [this] {
        m_account->refreshIfStale();
        m_permissionGate->require(AppPermission::screenRecording, {}, [self = QPointer(this)] {
            if (self)
                self->beginScreenshotIfAvailable();
        });
    });
    router.registerFeature(FeatureID::record, [this] {
        m_permissionGate->require(AppPermission::screenRecording, {}, [self = QPointer(this)] {
            if (self)
                self->beginRecordingIfAvailable();
        });
    });
    router.registerFeature(FeatureID::lockScreen, [&system] { system.lockScreen(); });
    router.registerFeature(FeatureID::showDesktop, [&system] { system.showDesktop(); });
    using Slot = WindowManager::Slot;
    const std::pair<QString, Slot> placements[] = {
        {FeatureID::windowTopHalf, Slot::top},         {FeatureID::windowBottomHalf, Slot::bottom},
        {FeatureID::windowCenter, Slot::center},       {FeatureID::windowTopLeft, Slot::topLeft},
        {FeatureID::windowTopRight, Slot::topRight},   {FeatureID::windowBottomLeft, Slot::bottomLeft},
        {FeatureID::windowBottomRight, Slot::bottomRight}, {FeatureID::windowLeftHalf, Slot::left},
        {FeatureID::windowRightHalf, Slot::right},     {FeatureID::windowMaximize, Slot::maximize},
    };
    for (const auto &[id, slot] : placements)
        router.registerFeature(id, [this, slot = slot] { m_windows->place(slot); });
    router.registerFeature(FeatureID::windowNewDesktop, [this] { m_windows->enterNewDesktop(); });
    router.registerFeature(FeatureID::showHiddenFiles, [this] { toggleHiddenFiles(); });
    router.registerFeature(FeatureID::colorPicker, [this] { pickColorOnceLauncherIsOut(); });
    router.registerFeature(FeatureID::airdropQuick, [this] { quickSend(); });
    registerPanelToggle(FeatureID::airdrop, airDropName);
    registerPanelToggle(FeatureID::appDock, appDockName);
    registerPanelToggle(FeatureID::folderDock, folderDockName);
    router.registerFeature(FeatureID::markdown, [this] { openMarkdownEditor(); });
    registerMarkdownQuit();
    trace(QStringLiteral("features"));
}

// The editor is no panel: it hides nothing, and nothing of it exists before its first run.
void AppCoordinator::openMarkdownEditor()
{
    m_account->refreshIfStale();
    if (!m_markdownEditor) {
        m_markdownSettings = std::make_unique<MarkdownSettings>(m_services.defaults);
        MarkdownDialogs *dialogs = m_services.markdownDialogs;
        if (!dialogs) {
            m_markdownDialogs = std::make_unique<QtMarkdownDialogs>();
            dialogs = m_markdownDialogs.get();
        }
        m_markdownEditor = traced("markdownEditor",
                                  std::make_unique<MarkdownEditorWindowController>(
                                      MarkdownEditorWindowController::Services{
                                          .scheduler = m_services.scheduler,
                                          .defaults = m_services.defaults,
                                          .settings = *m_markdownSettings,
                                          .dialogs = *dialogs,
                                          .pasteboard = m_services.pasteboard,
                                          .workspace = m_services.workspace,
                                          .activation = m_services.activation,
                                          .makeWebView = m_services.makeMarkdownWebView
                                                             ? m_services.makeMarkdownWebView
                                                             : &platform::WebEngine::makeView,
                                          .pageFolder = MarkdownPreviewView::webDir(),
                                      },
                                      std::make_unique<platform::InotifyFolderWatcher>()));
    }
    m_markdownEditor->setIsLoggedInProvider([account = m_account.get()] { return account->isLoggedIn(); });
    m_markdownEditor->show();
    if (m_markdownDialogs)
        m_markdownDialogs->setParentWindow(m_markdownEditor->window());
}

// Asked first: a user who keeps the editor open stops the quit before anything else winds down.
void AppCoordinator::registerMarkdownQuit()
{
    registerQuitParticipant(
        {
            .name = QStringLiteral("markdown"),
            // The user's answer to an alert has no time limit; a signal's quit never waits.
            .bound = 24 * 60 * 60,
            .ask = [this](QuitReason reason, std::function<void(bool)> answer) {
                if (m_markdownEditor && reason == QuitReason::user) {
                    answer(!m_markdownEditor->prepareUserQuit());
                    return;
                }
                if (m_markdownEditor)
                    m_markdownEditor->saveForUnattendedQuit();
                answer(false);
            },
        },
        QStringLiteral("vault"));
}

void AppCoordinator::commitSessionData(bool allowsInteraction, const std::function<void()> &cancelShutdown)
{
    if (!m_markdownEditor)
        return;
    if (!allowsInteraction) {
        m_markdownEditor->saveForUnattendedQuit();
        return;
    }
    if (!m_markdownEditor->prepareUserQuit())
        cancelShutdown();
}

// The session refuses a second begin itself; an absent recording counts as inactive.
void AppCoordinator::beginScreenshotIfAvailable()
{
    if (m_record->isActive() || longCaptureActive()) {
        Log::event(QStringLiteral("capture"), QStringLiteral("begin ignored — another capture flow is active"));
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

// The sampler stills the screen before its overlay comes up: a launcher still fading out after
// running the feature would be caught in the still, so the pick waits until it is ordered out.
void AppCoordinator::pickColorOnceLauncherIsOut()
{
    const QWidget *launcher = m_panel ? m_panel->panel() : nullptr;
    if (!launcher || !launcher->isVisible() || m_panel->isLauncherInteractionActive()) {
        m_colorPicker->pick();
        return;
    }
    m_services.scheduler.after(PanelTransition::orderOutDelay, [self = QPointer(this)] {
        if (self)
            self->m_services.scheduler.post([self] {
                if (self)
                    self->m_colorPicker->pick();
            });
    });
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

void AppCoordinator::registerPanelToggle(const QString &featureId, const QString &panelName)
{
    m_router->registerFeature(featureId, [this, panelName] { m_switchboard.toggle(panelName, toolHideOrder); });
}

void AppCoordinator::toggleHiddenFiles()
{
    m_systemActions->toggleHiddenFiles([self = QPointer(this)](std::optional<bool> shown) {
        if (!self)
            return;
        if (!shown)
            self->m_toast->show(L("hidden.failed"), QStringLiteral("exclamationmark.triangle.fill"));
        else if (*shown)
            self->m_toast->show(L("hidden.shown"), QStringLiteral("eye"));
        else
            self->m_toast->show(L("hidden.hidden"), QStringLiteral("eye.slash"));
    });
}

void AppCoordinator::connectHotkeys()
{
    connect(m_hotkeyPrefs.get(), &HotkeyPreferences::globalArrowShortcutsChanged, this,
            &AppCoordinator::applyHotkeyPreferences);
    connect(m_hotkeyPrefs.get(), &HotkeyPreferences::forceLayoutCollisionsChanged, this,
            &AppCoordinator::applyHotkeyPreferences);
    applyHotkeyPreferences();
    m_hotkeys->onPermissionDenied = [this] { requestHotkeyPermission(); };
    m_hotkeys->onEscape = [this] { return handleEscape(); };
    m_hotkeys->start([this](LauncherModifier layer, const QUuid &id) { runBinding(layer, id); });
    // Escape is taken from the session only while something here would answer it.
    connect(&DiagnosticsCenter::shared(), &DiagnosticsCenter::revisionChanged, this, &AppCoordinator::armEscape);
    trace(QStringLiteral("hotkeyWiring"));
}

void AppCoordinator::applyHotkeyPreferences()
{
    const bool globalArrows = m_hotkeyPrefs->globalArrowShortcuts();
    const bool force = m_hotkeyPrefs->forceLayoutCollisions();
    m_hotkeys->setPanelOnlyTokens(globalArrows ? QSet<QString>{}
                                               : QSet<QString>{QStringLiteral("Left"), QStringLiteral("Right"),
                                                               QStringLiteral("Up"), QStringLiteral("Down")});
    m_hotkeys->setForceGlobalChords(force);
    Log::event(QStringLiteral("hotkey"), QStringLiteral("global arrows: ")
                                             + (globalArrows ? QStringLiteral("enabled") : QStringLiteral("panel-only"))
                                             + QStringLiteral(", force layout collisions: ")
                                             + (force ? QStringLiteral("true") : QStringLiteral("false")));
}

void AppCoordinator::requestHotkeyPermission()
{
    m_permissionGate->require(AppPermission::accessibility, {}, [self = QPointer(this)] {
        if (self)
            self->m_hotkeys->retryNow();
    });
}

void AppCoordinator::runBinding(LauncherModifier layer, const QUuid &id)
{
    for (const Binding &binding : session().store(layer).bindings()) {
        if (binding.id == id) {
            m_router->run(binding.action);
            return;
        }
    }
}

bool AppCoordinator::handleEscape()
{
    Q_ASSERT(QThread::currentThread() == QApplication::instance()->thread());
    if (m_capture && m_capture->handleEscape())
        return true;
    if (m_longCapture && m_longCapture->handleEscape())
        return true;
    if (m_record && m_record->handleEscape())
        return true;
    if (m_authenticatorPanel && m_authenticatorPanel->handleEscape())
        return true;
    if (m_panel && m_panel->handleEscape())
        return true;
    passEscapeOn();
    return false;
}

// The session took Escape before anyone could answer; a key nobody here wanted goes on to the
// widget of ours that has the focus (a dialog in front of the launcher, say).
void AppCoordinator::passEscapeOn()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
}

void AppCoordinator::armEscape()
{
    // Over a capture, the gate is the window in front and takes its own Escape.
    const bool live = (captureOwnsTheScreen() && !m_permissionGate->isShown()) || (m_panel && m_panel->handlesEscape())
                      || (m_authenticatorPanel && m_authenticatorPanel->interaction().isActive());
    if (live == m_escapeArmed)
        return;
    m_escapeArmed = live;
    m_hotkeys->setEscapeArmed(live);
}

void AppCoordinator::buildPanel()
{
    m_panel = traced("panel", std::make_unique<PanelController>(
                                  session(), *m_theme,
                                  PanelController::Neighbours{.account = m_account.get(),
                                                              .authenticator = m_authenticator.get(),
                                                              .clipboard = m_clipboard.get(),
                                                              .calendar = m_calendarSettings.get(),
                                                              .weather = m_weatherSettings.get()},
                                  *m_hotkeyPrefs,
                                  [this](const Binding &binding) { m_router->run(binding.action); },
                                  PanelController::Environment{
                                      .scheduler = m_services.scheduler,
                                      .screens = m_services.screens,
                                      .preferences = m_services.defaults,
                                      .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                      .applicationActive = {},
                                      .installedApps = {},
                                      .choose = {},
                                      .tokenOfKey = [this](quint32 keycode) { return m_hotkeys->tokenOfKey(keycode); },
                                  }));
    m_panel->setNotchPrefs(*m_notchPrefs);
    m_panel->setOnToggleNotch([this] { m_notchPrefs->setEnabled(!m_notchPrefs->enabled()); });
    m_panel->setOnQuit([this] { requestQuit(QuitReason::user); });
    m_switchboard.add(launcherName, PanelSwitchboard::of(*m_panel));
    for (const PanelSession::Layer &layer : session().layers())
        m_hotkeys->setLayerToggle(layer.modifier, [this, side = layer.modifier] { toggleKeyboardPanel(side); });
}

// The clipboard history and the tool panels.
void AppCoordinator::buildClipboard()
{
    m_clipboard->start();
    toastSaveFailures(m_clipboard->store(), *m_toast, QStringLiteral("clip.saveFailed"));
    m_clipboardPanel = traced("clipboardPanel", std::make_unique<ClipboardHistoryPanelController>(
                                                    *m_clipboard, *m_theme,
                                                    ClipboardHistoryPanelController::Services{
                                                        .scheduler = m_services.scheduler,
                                                        .screens = m_services.screens,
                                                        .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                        .notify = [this](const QString &text,
                                                                         const QString &symbol) { m_toast->show(text, symbol); },
                                                    }));
    m_switchboard.add(clipboardName, PanelSwitchboard::of(*m_clipboardPanel));
    registerPanelToggle(FeatureID::clipboard, clipboardName);
    buildDesktopTools();
    m_appDockPanel = traced("appDockPanel", makeDock(QuickDockKind::apps));
    m_folderDockPanel = traced("folderDockPanel", makeDock(QuickDockKind::folders));
    m_switchboard.add(appDockName, PanelSwitchboard::of(*m_appDockPanel));
    m_switchboard.add(folderDockName, PanelSwitchboard::of(*m_folderDockPanel));
}

void AppCoordinator::buildToolbox()
{
    m_toolboxChooser = std::make_unique<QtDevToolsFileChooser>();
    m_toolboxPanel = traced("toolboxPanel", std::make_unique<DevToolsPanelController>(
                                                *m_theme, DevToolsPanelController::Services{
                                                              .scheduler = m_services.scheduler,
                                                              .screens = m_services.screens,
                                                              .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                              .pasteboard = m_services.pasteboard,
                                                              .colorSampler = m_services.colorSampler,
                                                              .chooser = *m_toolboxChooser,
                                                          }));
    m_switchboard.add(toolboxName, PanelSwitchboard::of(*m_toolboxPanel));
    registerPanelToggle(FeatureID::toolbox, toolboxName);
}

// Made at the first toggle: until the user asks for it, nothing of the image tools exists.
void AppCoordinator::buildImageTools()
{
    m_switchboard.addLazy(imageToolsName, [this] {
        m_imageToolsChooser = std::make_unique<QtImageToolsFileChooser>();
        m_imageToolsPanel = traced("imageToolsPanel", std::make_unique<ImageToolsPanelController>(
                                                          *m_theme, ImageToolsPanelController::Services{
                                                                        .scheduler = m_services.scheduler,
                                                                        .screens = m_services.screens,
                                                                        .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                                        .pasteboard = m_services.pasteboard,
                                                                        .workspace = m_services.workspace,
                                                                        .chooser = *m_imageToolsChooser,
                                                                        .notify = [this](const QString &text, const QString &symbol) {
                                                                            m_toast->show(text, symbol);
                                                                        },
                                                                    }));
        return PanelSwitchboard::of(*m_imageToolsPanel);
    });
    registerPanelToggle(FeatureID::imageTools, imageToolsName);
}

void AppCoordinator::buildSystemMonitor()
{
    const QString name = QStringLiteral("systemMonitor");
    m_systemMonitorPanel = traced("systemMonitorPanel", std::make_unique<SystemMonitorPanelController>(
                                                            *m_theme, SystemMonitorPanelController::Services{
                                                                          .scheduler = m_services.scheduler,
                                                                          .screens = m_services.screens,
                                                                          .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                                          .workspace = &m_services.workspace,
                                                                      }));
    m_switchboard.add(name, PanelSwitchboard::of(*m_systemMonitorPanel));
    registerPanelToggle(FeatureID::systemMonitor, name);
}

// Made by the first toggle: nothing of the calendar exists before the user opens it.
void AppCoordinator::buildCalendar()
{
    m_switchboard.addLazy(calendarName, [this] {
        m_calendarPanel = traced("calendarPanel", std::make_unique<CalendarPanelController>(
                                                      *m_calendarSettings, *m_weatherSettings, *m_theme,
                                                      CalendarPanelController::Services{
                                                          .scheduler = m_services.scheduler,
                                                          .screens = m_services.screens,
                                                          .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                          .positions = m_services.positionSource,
                                                          .localization = LocalizationManager::shared(),
                                                          .reduceMotion = &platform::DesktopSettings::reduceMotion,
                                                      }));
        return PanelSwitchboard::of(*m_calendarPanel);
    });
    registerPanelToggle(FeatureID::calendar, calendarName);
}

// The scratchpad, the drop shelf and go-to-folder.
void AppCoordinator::buildDesktopTools()
{
    platform::Scheduler &scheduler = m_services.scheduler;
    m_scratchpadPanel = traced("scratchpadPanel", std::make_unique<ScratchpadPanelController>(
                                                      *m_theme, ScratchpadPanelController::Services{
                                                                    .scheduler = scheduler,
                                                                    .screens = m_services.screens,
                                                                    .pasteboard = m_services.pasteboard,
                                                                    .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                                }));
    m_dropShelfPanel = traced("dropShelfPanel", std::make_unique<DropShelfPanelController>(
                                                    *m_theme, DropShelfPanelController::Services{
                                                                  .scheduler = scheduler,
                                                                  .screens = m_services.screens,
                                                                  .pasteboard = m_services.pasteboard,
                                                                  .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                              }));
    m_folderWorker = std::make_unique<DetachedFolderWorker>(scheduler);
    m_goToFolder = std::make_unique<GoToFolderService>(GoToFolderService::Services{
        .defaults = m_services.defaults,
        .workspace = m_services.workspace,
        .worker = *m_folderWorker,
        .notify = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
    });
    m_goToFolderPanel = traced("goToFolderPanel", std::make_unique<GoToFolderPanelController>(
                                                      *m_goToFolder, *m_theme,
                                                      ToolPanelHost::Services{scheduler, m_services.screens,
                                                                              &PanelInteractionLifecycle::rememberFrontmost}));
    toastSaveFailures(m_scratchpadPanel->store(), *m_toast, QStringLiteral("scratchpad.saveFailed"));
    toastSaveFailures(m_dropShelfPanel->store(), *m_toast, QStringLiteral("dropshelf.saveFailed"));
    m_switchboard.add(scratchpadName, PanelSwitchboard::of(*m_scratchpadPanel));
    m_switchboard.add(dropShelfName, PanelSwitchboard::of(*m_dropShelfPanel));
    m_switchboard.add(goToFolderName, PanelSwitchboard::of(*m_goToFolderPanel));
    registerPanelToggle(FeatureID::scratchpad, scratchpadName);
    registerPanelToggle(FeatureID::dropShelf, dropShelfName);
    registerPanelToggle(FeatureID::goToFolder, goToFolderName);
}

std::unique_ptr<QuickDockPanelController> AppCoordinator::makeDock(QuickDockKind kind)
{
    return std::make_unique<QuickDockPanelController>(
        *m_theme, kind,
        QuickDockPanelController::Services{
            .launcher = *m_launcher,
            .scheduler = m_services.scheduler,
            .screens = m_services.screens,
            .faces = &dockFace,
            .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
            .chooser = {},
            .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
        });
}

// Made at the first toggle: until the user asks for the weather nothing of it exists.
void AppCoordinator::buildWeather()
{
    m_switchboard.addLazy(weatherName, [this] {
        m_weatherPanel = traced("weatherPanel", std::make_unique<WeatherPanelController>(
                                                    *m_theme, WeatherPanelController::Services{
                                                                  .http = m_services.http,
                                                                  .scheduler = m_services.scheduler,
                                                                  .screens = m_services.screens,
                                                                  .positions = m_services.positionSource,
                                                                  .permissionUI = *m_permissionUI,
                                                                  .settings = *m_weatherSettings,
                                                                  .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                                  .locationSettings = [this] { return m_permissions->openSettings(AppPermission::location); },
                                                                  .reduceMotion = &platform::DesktopSettings::reduceMotion,
                                                              }));
        return PanelSwitchboard::of(*m_weatherPanel);
    });
    registerPanelToggle(FeatureID::weather, weatherName);
}

// Made at the first toggle; its codes are copied as concealed items that clear themselves.
void AppCoordinator::buildAuthenticatorPanel()
{
    m_switchboard.addLazy(authenticatorName, [this] {
        m_authenticatorPanel = traced("authenticatorPanel", std::make_unique<AuthenticatorPanelController>(
                                                                *m_authenticator, *m_theme,
                                                                AuthenticatorPanelController::Services{
                                                                    .scheduler = m_services.scheduler,
                                                                    .screens = m_services.screens,
                                                                    .rememberFocus = &PanelInteractionLifecycle::rememberFrontmost,
                                                                    .copy = [this](const QString &text) { m_clipboard->copyEphemeral(text); },
                                                                    .reduceMotion = &platform::DesktopSettings::reduceMotion,
                                                                    .screenGrabber = m_services.screenGrabber,
                                                                    .copySensitive =
                                                                        [this](const QString &text, double lifetime) {
                                                                            m_clipboard->copyEphemeral(text, lifetime);
                                                                        },
                                                                }));
        m_authenticatorPanel->onOpenAccount = [this] { openSettings(); };
        return PanelSwitchboard::of(*m_authenticatorPanel);
    });
    registerPanelToggle(FeatureID::authenticator, authenticatorName);
}

// Made at the first toggle; it reads the menus of the application that was in front.
void AppCoordinator::buildShortcuts()
{
    m_switchboard.addLazy(shortcutsName, [this] {
        m_shortcutsPanel = traced("shortcutsPanel", std::make_unique<ShortcutCheatSheetPanelController>(
                                                        *m_theme, ShortcutCheatSheetPanelController::Services{
                                                                      .host = {m_services.scheduler, m_services.screens,
                                                                               &PanelInteractionLifecycle::rememberFrontmost},
                                                                      .tree = m_services.accessibility,
                                                                      .target = [] { return FrontmostAppTracker::shared().lastApp(); },
                                                                  }));
        return PanelSwitchboard::of(*m_shortcutsPanel);
    });
    registerPanelToggle(FeatureID::shortcuts, shortcutsName);
}

// Both made at their first toggle, with the store if nothing made it yet. Closing the
// favourites with Escape leads back to the capture panel.
void AppCoordinator::buildFavorites()
{
    m_switchboard.addLazy(bookmarkName, [this] {
        m_bookmarkPanel = traced("bookmarkPanel", std::make_unique<BookmarkCapturePanelController>(
                                                      m_favorites->store(), *m_theme,
                                                      BookmarkCapturePanelController::Services{
                                                          .host = {m_services.scheduler, m_services.screens,
                                                                   &PanelInteractionLifecycle::rememberFrontmost},
                                                          .reader = m_favorites->pageReader(),
                                                          .frontmost = [] { return FrontmostAppTracker::shared().lastApp(); },
                                                      },
                                                      BookmarkCapturePanelController::Callbacks{
                                                          .onResult = [this](BookmarkAddResult result) { showBookmarkResult(result); },
                                                          .onShowFavorites = [this] { m_switchboard.toggle(favoritesName, toolHideOrder); },
                                                          .onImport = [this](BookmarkBrowser browser) { m_favorites->importBookmarks(browser); },
                                                          .onSync = [this](FavoritesSync::Mode mode) { m_favorites->syncFavorites(mode); },
                                                      }));
        return PanelSwitchboard::of(*m_bookmarkPanel);
    });
    m_switchboard.addLazy(favoritesName, [this] {
        m_favoritesPanel = traced("favoritesPanel", std::make_unique<FavoritesPanelController>(
                                                        m_favorites->store(), *m_theme,
                                                        FavoritesPanelController::Services{
                                                            .scheduler = m_services.scheduler,
                                                            .screens = m_services.screens,
                                                            .pasteboard = m_services.pasteboard,
                                                            .launcher = *m_launcher,
                                                            .icons = FavoritesPanelController::iconsFrom(m_favorites->favicons()),
                                                            .toast = [this](const QString &text, const QString &symbol) { m_toast->show(text, symbol); },
                                                        }));
        m_favoritesPanel->onUserClose = [this] {
            m_switchboard.build(bookmarkName);
            m_bookmarkPanel->show();
        };
        return PanelSwitchboard::of(*m_favoritesPanel);
    });
    registerPanelToggle(FeatureID::bookmark, bookmarkName);
}

void AppCoordinator::showBookmarkResult(BookmarkAddResult result)
{
    switch (result) {
    case BookmarkAddResult::added: m_toast->show(L("bookmark.added.hud"), QStringLiteral("checkmark.circle.fill")); break;
    case BookmarkAddResult::duplicate: m_toast->show(L("bookmark.error.duplicate"), QStringLiteral("bookmark.fill")); break;
    case BookmarkAddResult::empty: break;
    }
}

void AppCoordinator::runRightLayerMigrations()
{
    RightLayerMigrations::run(*m_leftStore, *m_rightStore, m_services.defaults);
    trace(QStringLiteral("rightLayerMigrations"));
}

void AppCoordinator::subscribeLayers()
{
    for (const PanelSession::Layer &layer : session().layers()) {
        const LauncherModifier side = layer.modifier;
        connect(layer.store, &BindingStore::bindingsChanged, this,
                [this, side](const QList<Binding> &bindings) { reloadHotkeys(side, bindings); });
        reloadHotkeys(side, layer.store->bindings());
    }
    m_router->onFeatureRegistered = [this] {
        for (const PanelSession::Layer &layer : session().layers())
            reloadHotkeys(layer.modifier, layer.store->bindings());
    };
    trace(QStringLiteral("layerSubscriptions"));
}

// Only chords that lead somewhere are taken from the session: the key of a feature without a
// handler stays with the application in front (its Alt menus, say) until the handler comes.
void AppCoordinator::reloadHotkeys(LauncherModifier side, const QList<Binding> &bindings)
{
    QList<Binding> runnable;
    for (const Binding &binding : bindings)
        if (m_router->canRun(binding.action))
            runnable << binding;
    m_hotkeys->reloadLayer(side, runnable);
}

void AppCoordinator::toggleKeyboardPanel(LauncherModifier side)
{
    if (captureOwnsTheScreen()) {
        Log::event(QStringLiteral("panel"), QStringLiteral("toggle ignored — capture interaction owns the screen"));
        return;
    }
    if (!m_panel->isVisible())
        m_switchboard.hideOthers(launcherHideOrder, launcherName, [](const QString &) { return false; });
    m_panel->toggle(side);
}

void AppCoordinator::togglePanel()
{
    if (m_panel->isVisible()) {
        m_panel->hide(false);
        return;
    }
    if (captureOwnsTheScreen()) {
        Log::event(QStringLiteral("panel"), QStringLiteral("menu toggle ignored — capture interaction owns the screen"));
        return;
    }
    m_switchboard.hideOthers(launcherHideOrder, launcherName, [](const QString &name) { return name != translateName; });
    m_panel->show();
}

void AppCoordinator::openSettings()
{
    if (captureOwnsTheScreen()) {
        Log::event(QStringLiteral("settings"), QStringLiteral("open ignored — capture interaction owns the screen"));
        return;
    }
    m_switchboard.hideOthers({translateName}, {}, [](const QString &) { return false; });
    m_panel->openSettings(SettingsSection::account);
}

void AppCoordinator::bringForward()
{
    if (m_panel->isVisible())
        m_panel->switchTo(LauncherModifier::leftOption);
    else
        toggleKeyboardPanel(LauncherModifier::leftOption);
}

void AppCoordinator::receiveSignInCallback(const QString &url)
{
    if (m_account->deliverWebSignInCallback(url))
        m_panel->openSettings(SettingsSection::account);
}

void AppCoordinator::installMenuBar()
{
    const QImage glyph = BrandIcon::menuBarTvImage(statusGlyphSize);
    QPointer<AppCoordinator> weak(this);
    const auto weakly = [weak](void (AppCoordinator::*action)()) {
        return [weak, action] {
            if (weak)
                (weak.data()->*action)();
        };
    };
    MenuContent::Commands commands{
        .togglePanel = weakly(&AppCoordinator::togglePanel),
        .openSettings = weakly(&AppCoordinator::openSettings),
        .checkForUpdates =
            [weak] {
                if (weak)
                    weak->updater().checkForUpdatesByUser();
            },
        .showFeedback = weakly(&AppCoordinator::showFeedback),
        .quit = [weak] {
            if (weak)
                weak->requestQuit(QuitReason::user);
        },
    };
    m_menuBar = std::make_unique<MenuBarController>(
        glyph, commands.togglePanel, [weak, commands](std::function<void()> dismiss) -> QWidget * {
            if (!weak)
                return new QWidget;
            return new MenuContent(commands, weak->loginItem(), weak->updater(), LocalizationManager::shared(),
                                   weak->m_services.scheduler, std::move(dismiss));
        },
        m_services.desktop.trayHost(), m_services.scheduler);
    m_menuBar->setBadgeShown(m_updater->updateAvailable());
    connect(m_updater.get(), &UpdaterController::updateAvailableChanged, m_menuBar.get(),
            &MenuBarController::setBadgeShown);
}

std::optional<QUrl> AppCoordinator::feedbackURL(const platform::Bundle &bundle)
{
    const QUrl site(bundle.infoString(QStringLiteral("TavrixSupportURL")).value_or(QString()), QUrl::StrictMode);
    if (!site.isValid() || site.scheme() != QLatin1String("https") || site.host().isEmpty())
        return std::nullopt;
    QUrl page = site;
    page.setPath(QStringLiteral("/"));
    page.setQuery(QStringLiteral("cs=1"));
    return page;
}

void AppCoordinator::showFeedback()
{
    if (const std::optional<QUrl> page = feedbackURL(m_services.bundle))
        m_services.workspace.openURL(*page);
}

} // namespace tavrix
