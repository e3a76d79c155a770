#include "App/AppCoordinator.h"

#include "App/AppCoordinatorPanelNames.h"
#include "App/MenuBarController.h"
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
#include "DAVev/Core/Log.h"
#include "DAVev/Core/LoginItemManager.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Core/WindowManager.h"
#include "DAVev/DevTools/DevToolsFileChooser.h"
#include "DAVev/DevTools/DevToolsPanelController.h"
#include "DAVev/DropShelf/DropShelfPanelController.h"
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
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Lifecycle/PanelInteractionLifecycle.h"
#include "DAVev/Markdown/MarkdownEditorWindowController.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/QtMarkdownDialogs.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Notch/NotchActivityController.h"
#include "DAVev/Panel/TextPaste.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "DAVev/Permissions/PermissionService.h"
#include "DAVev/QuickDock/QuickDockPanelController.h"
#include "DAVev/Routing/ActionRouter.h"
#include "DAVev/Routing/Launcher.h"
#include "DAVev/Routing/SystemActions.h"
#include "DAVev/Scratchpad/ScratchpadPanelController.h"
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
#include "Platform/Desktop/SystemWake.h"
#include "Platform/Media/ModuleFrameGrabber.h"
#include "Platform/Media/ModuleMovieAssets.h"
#include "Platform/Runtime/Bundle.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/SaveBatch.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

namespace tavrix {

using namespace appcoordinator;

namespace {

constexpr int clipboardLimit = 20;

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
    : QObject(parent)
    , m_services(std::move(services))
    , m_quitSequence(m_services.scheduler, [this] {
        finishSaves();
        m_services.quit();
    })
{
    startSaveLedger();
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
    m_textPaste = traced("textPaste", std::make_unique<TextPaste>(m_services.pasteboard, [this](const QString &text) {
                             m_toast->show(text, QStringLiteral("exclamationmark.triangle.fill"));
                         }));
    keepSaves(defaults.saveState(), QStringLiteral("prefs.saveFailed"));
    keepSaves(m_leftStore->saveState(), QStringLiteral("bindings.saveFailed"));
    keepSaves(m_rightStore->saveState(), QStringLiteral("bindings.saveFailed"));
    keepSaves(m_clipboard->store().saveState(), QStringLiteral("clip.saveFailed"));
    reportUnsavedLastTime();
    for (const BindingStore *layer : {m_leftStore.get(), m_rightStore.get()})
        reportSetAside(layer->setAside());
    reportSetAside(m_clipboard->store().setAside());
    m_launcher->onFailure = [this](const QString &text) { m_toast->show(text, QStringLiteral("exclamationmark.triangle.fill")); };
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
                                          .watchSaves = [this](platform::SaveState &state) {
                                              keepSaves(state, QStringLiteral("bookmark.saveFailed"));
                                          },
                                      }));
    m_authenticator = traced("authenticator", std::make_unique<AuthenticatorStore>(AuthenticatorStore::Services{
                                                  .environmentID = m_corvathEnvironment.storageNamespace,
                                                  .keychain = m_services.keychain,
                                                  .preferences = defaults,
                                                  .scheduler = scheduler,
                                                  .ownerAuthentication = m_services.ownerAuthentication,
                                              }));
    m_authenticator->configureV3(m_corvathEnvironment.baseURL, m_account->nativeSessionController(), m_services.http);
    keepSaves(m_authenticator->vaultSaveState(), QStringLiteral("auth.vault.notSaved"));
    connect(m_authenticator.get(), &AuthenticatorStore::recordsSetAside, this, [this](qsizetype count, const QString &keptIn) {
        reportSetAside({QFileInfo(m_authenticator->cache().filePath()).fileName(), count, keptIn});
    });
    sweepStartLeftovers();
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
    offerKeptMarkdown();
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
        if (state == Qt::ApplicationActive) {
            m_focusLossLock.cancel();
            m_account->refreshIfStale();
            return;
        }
        // A screen scan takes the panel, our only window, away and with it the focus; the
        // vault stays open for the accounts it brings back.
        if (state == Qt::ApplicationInactive && !(m_authenticatorPanel && m_authenticatorPanel->isScanning()))
            m_focusLossLock = m_services.scheduler.after(focusLossLockDelay, [this] { m_authenticator->lockNow(); });
    });
    if (m_services.wake)
        connect(m_services.wake, &platform::SystemWake::woke, this, [this] { m_account->refreshIfStale(); });
    trace(QStringLiteral("observers"));
}

void AppCoordinator::registerQuitParticipant(QuitParticipant participant, const QString &before)
{
    m_quitSequence.add(std::move(participant), before);
}

void AppCoordinator::requestQuit(QuitReason reason)
{
    m_quitSequence.request(reason);
}

void AppCoordinator::registerFeatures()
{
    ActionRouter &router = *m_router;
    SystemActions &system = *m_systemActions;
    router.registerFeature(FeatureID::screenshot, [this] {
        m_account->refreshIfStale();
        m_permissionGate->require(AppPermission::screenRecording, {}, [self = QPointer(this)] {
            if (self)
                self->captureOnceLauncherIsOut([self] { self->beginScreenshotIfAvailable(); });
        });
    });
    router.registerFeature(FeatureID::record, [this] {
        m_permissionGate->require(AppPermission::screenRecording, {}, [self = QPointer(this)] {
            if (self)
                self->captureOnceLauncherIsOut([self] { self->beginRecordingIfAvailable(); });
        });
    });
    router.registerFeature(FeatureID::lockScreen, [this] { lockScreen(); });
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
    router.registerFeature(FeatureID::colorPicker, [this] { captureOnceLauncherIsOut([this] { m_colorPicker->pick(); }); });
    router.registerFeature(FeatureID::airdropQuick, [this] { quickSend(); });
    registerPanelToggle(FeatureID::airdrop, airDropName);
    registerPanelToggle(FeatureID::appDock, appDockName);
    registerPanelToggle(FeatureID::folderDock, folderDockName);
    router.registerFeature(FeatureID::markdown, [this] { openMarkdownEditor(); });
    registerMarkdownQuit();
    trace(QStringLiteral("features"));
}

} // namespace tavrix
