#pragma once

#include "App/PanelSwitchboard.h"
#include "App/QuitSequence.h"
#include "DAVev/Binding/Binding.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/UnreadRecords.h"
#include "DAVev/Favorites/BookmarkAddResult.h"
#include "DAVev/Net/CorvathV3Environment.h"
#include "DAVev/QuickDock/QuickDockKind.h"
#include "DAVev/Screenshot/Recording/TakeEditor.h"
#include "Platform/Runtime/TimerHandle.h"
#include "Platform/Web/WebEngine.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

class AccountStore;
class AuthenticatorPanelController;
class AuthenticatorStore;
class ActionRouter;
class AirDropService;
class NearbyDevicePicker;
class AirDropPanelController;
class NearbyImageFiles;
class BindingStore;
class CalendarPanelController;
class CalendarSettings;
class ClipboardController;
class ClipboardHistoryPanelController;
class BookmarkCapturePanelController;
class FavoritesAccount;
class FavoritesHub;
class FavoritesPanelController;
class ColorPickerController;
class SystemMonitorPanelController;
class CaptureSession;
class LongCaptureSession;
class NotchActivityController;
class RecordSession;
class CameraBubble;
class ClickEffectsController;
class ExportPipeline;
struct VideoEditorServices;
class DropShelfPanelController;
class FolderWorker;
class GoToFolderPanelController;
class GoToFolderService;
class HotkeyEngine;
class HotkeyPreferences;
class Launcher;
class LoginItemManager;
class MarkdownDialogs;
class MarkdownEditorWindowController;
class MarkdownSettings;
class QtMarkdownDialogs;
class MenuBarController;
class NotchPrefs;
class PanelController;
class PanelSession;
class PermissionGatePanelController;
class PermissionService;
class PermissionUI;
class QuickDockPanelController;
class DevToolsPanelController;
class DevToolsFileChooser;
class ImageToolsFileChooser;
class ImageToolsPanelController;
class ScratchpadPanelController;
class ShortcutCheatSheetPanelController;
class SystemActions;
class ThemeStore;
class TextPaste;
class ToastController;
class TranslatePanelController;
class UpdaterController;
class WeatherPanelController;
class WeatherSettings;
class WindowManager;

namespace platform {
class SaveLedger;
class SaveState;
class AccessibleTree;
class CameraSource;
class FrameGrabber;
class MovieAssets;
class NearbyDevices;
class ActiveApplicationWatcher;
class ApplicationActivation;
class Bundle;
class CaptureStreamFactory;
class MediaWriterFactory;
class DesktopSession;
class HttpTransport;
class Keychain;
class OwnerAuthentication;
class KeystrokePoster;
class LoginItemService;
class Pasteboard;
class PositionSource;
class Preferences;
class Scheduler;
class ScreenGrabber;
class ColorSampler;
class Screens;
class SessionKeyboard;
class SystemPermissions;
class SystemWake;
class TextRecognizer;
class Translator;
class LanguageDetector;
class WindowSystem;
class Workspace;
} // namespace platform

// Assembles the running system: builds every store, service and controller once, in a fixed
// order (see the constructor), wires them together and owns them for the life of the process.
// Main thread only.
class AppCoordinator : public QObject {
    Q_OBJECT
public:
    // What the coordinator is given rather than builds: the platform's services and the
    // update wrapper's maker. `trace`, when set, hears the name of each construction step.
    struct Services {
        platform::Preferences &defaults;
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        platform::LoginItemService &loginItems;
        platform::ActiveApplicationWatcher &activeApplications;
        platform::Workspace &workspace;
        platform::WindowSystem &windowSystem;
        platform::DesktopSession &desktop;
        platform::SessionKeyboard &keyboard;
        platform::SystemPermissions &systemPermissions;
        platform::ApplicationActivation &activation;
        platform::PositionSource &positionSource;
        platform::Pasteboard &pasteboard;
        platform::KeystrokePoster &keystrokes;
        platform::ScreenGrabber &screenGrabber;
        platform::ColorSampler &colorSampler;
        platform::TextRecognizer &textRecognizer;
        const platform::LanguageDetector &languageDetector;
        platform::Translator &translator;
        const platform::Bundle &bundle;
        // The web service's deployment, chosen before the coordinator exists, the one transport
        // every web client shares, and the keyring that alone keeps their secrets.
        const CorvathV3Environment &environment;
        platform::HttpTransport &http;
        platform::Keychain &keychain;
        // Asks the desktop whether the session's owner is present, for the authenticator's lock.
        platform::OwnerAuthentication &ownerAuthentication;
        // The recorder's frames and files; their notices go to the "record" log.
        platform::CaptureStreamFactory &captureStreams;
        platform::MediaWriterFactory &mediaWriters;
        // Other applications' menus, for the shortcut cheat sheet, and the front browser's page.
        platform::AccessibleTree &accessibility;
        // The devices that things can be sent to; nothing asks them before a send.
        platform::NearbyDevices &nearbyDevices;
        std::function<std::unique_ptr<UpdaterController>()> makeUpdater;
        // Ends the process; only the quit sequence calls it.
        std::function<void()> quit;
        std::function<void(const QString &step)> trace = {};
        // The machine's wake-ups; none without a system bus.
        platform::SystemWake *wake = nullptr;
        // The camera of the recording's bubble; no bubble without one.
        platform::CameraSource *camera = nullptr;
        // The Markdown editor's web views and dialogs; none means the real ones.
        std::function<platform::WebEngine::Outcome()> makeMarkdownWebView = {};
        MarkdownDialogs *markdownDialogs = nullptr;
    };

    // The shell's panels in the order a tool panel hides them, and in the order the launcher
    // does; names of panels not built are skipped.
    static const QStringList toolHideOrder;
    static const QStringList launcherHideOrder;
    // How long the application may be without the keyboard before the authenticator locks:
    // passing it from one of our windows to the next leaves none of them holding it for a
    // moment, the longer the busier the machine.
    static constexpr double focusLossLockDelay = 0.5;

    explicit AppCoordinator(Services services, QObject *parent = nullptr);
    ~AppCoordinator() override;

    // Creates the status item; called once, right after construction.
    void installMenuBar();

    // The status item's click: hides a visible launcher, else shows it on its current layer.
    void togglePanel();
    // A double tap of one Alt key.
    void toggleKeyboardPanel(LauncherModifier side);
    void openSettings();
    // A second start of the application: the launcher of the left layer comes forward.
    void bringForward();
    // A browser sign-in's callback forwarded by a second start: handed to the waiting sign-in,
    // whose account page then comes forward.
    void receiveSignInCallback(const QString &url);
    // Opens the maker's support page in the default browser; nothing when the bundle's
    // support address is missing or not an https address.
    void showFeedback();
    // The support page's address, when the bundle's "TavrixSupportURL" gives a usable one.
    static std::optional<QUrl> feedbackURL(const platform::Bundle &bundle);

    // The quit sequence's reasons and participants.
    using QuitReason = QuitSequence::Reason;
    using QuitParticipant = QuitSequence::Participant;
    // Asked after those registered earlier, or just before the one named `before` when there is one.
    void registerQuitParticipant(QuitParticipant participant, const QString &before = {});
    // The one way out: each participant in the order registered, then the process ends.
    void requestQuit(QuitReason reason);

    // Escape from the session's keyboard: offered to each live Escape handler in turn; when
    // none takes it, it goes on to this application's focused widget.
    bool handleEscape();

    BindingStore &leftStore() const { return *m_leftStore; }
    BindingStore &rightStore() const { return *m_rightStore; }
    PanelSession &session();
    ThemeStore &theme() const { return *m_theme; }
    ActionRouter &router() const { return *m_router; }
    HotkeyPreferences &hotkeyPrefs() const { return *m_hotkeyPrefs; }
    LoginItemManager &loginItem() const { return *m_loginItem; }
    UpdaterController &updater() const { return *m_updater; }
    NotchPrefs &notchPrefs() const { return *m_notchPrefs; }
    HotkeyEngine &hotkeys() const { return *m_hotkeys; }
    ToastController &toast() const { return *m_toast; }
    ColorPickerController &colorPicker() const { return *m_colorPicker; }
    PermissionGatePanelController &permissionGate() const { return *m_permissionGate; }
    PermissionUI &permissionUI() const { return *m_permissionUI; }
    WeatherSettings &weatherSettings() const { return *m_weatherSettings; }
    CalendarSettings &calendarSettings() const { return *m_calendarSettings; }
    // Nothing until the calendar is first opened.
    CalendarPanelController *calendarPanel() const { return m_calendarPanel.get(); }
    PanelController &panel() const { return *m_panel; }
    ClipboardController &clipboard() const { return *m_clipboard; }
    ClipboardHistoryPanelController &clipboardPanel() const { return *m_clipboardPanel; }
    SystemMonitorPanelController &systemMonitorPanel() const { return *m_systemMonitorPanel; }
    ScratchpadPanelController &scratchpadPanel() const { return *m_scratchpadPanel; }
    DropShelfPanelController &dropShelfPanel() const { return *m_dropShelfPanel; }
    GoToFolderPanelController &goToFolderPanel() const { return *m_goToFolderPanel; }
    QuickDockPanelController &appDockPanel() const { return *m_appDockPanel; }
    QuickDockPanelController &folderDockPanel() const { return *m_folderDockPanel; }
    DevToolsPanelController &toolboxPanel() const { return *m_toolboxPanel; }
    // Nothing before the first "weather" toggle.
    WeatherPanelController *weatherPanel() const { return m_weatherPanel.get(); }
    // Nothing before the first toggle.
    ImageToolsPanelController *imageToolsPanel() const { return m_imageToolsPanel.get(); }
    MenuBarController *menuBar() const { return m_menuBar.get(); }
    const CorvathV3Environment &corvathEnvironment() const { return m_corvathEnvironment; }
    AccountStore &account() const { return *m_account; }
    // Favourites: the store made with its first user, the bookmark import and the sync.
    FavoritesHub &favorites() const { return *m_favorites; }
    AuthenticatorStore &authenticator() const { return *m_authenticator; }
    // Nothing before the first "authenticator" toggle.
    AuthenticatorPanelController *authenticatorPanel() const { return m_authenticatorPanel.get(); }
    // Nothing before the first toggle.
    ShortcutCheatSheetPanelController *shortcutsPanel() const { return m_shortcutsPanel.get(); }
    // Nothing before the first "bookmark" toggle.
    BookmarkCapturePanelController *bookmarkPanel() const { return m_bookmarkPanel.get(); }
    // Nothing before the capture panel first asks for the favourites.
    FavoritesPanelController *favoritesPanel() const { return m_favoritesPanel.get(); }
    CaptureSession *capture() const { return m_capture.get(); }
    LongCaptureSession *longCapture() const { return m_longCapture.get(); }
    RecordSession &record() const { return *m_record; }
    NotchActivityController *notchActivity() const { return m_notchActivity.get(); }
    // Made on first use: by the capture's text recognition, which shows it.
    TranslatePanelController &translatePanel();
    // The picker that sends go through, made by the first send.
    NearbyDevicePicker &nearbyPicker();
    // What the clipboard holds, to a device: files or an image.
    void quickSend();
    // Nothing before the first use.
    TranslatePanelController *translatePanelIfMade() const { return m_translatePanel.get(); }
    // Nothing before the first "markdown".
    MarkdownEditorWindowController *markdownEditor() const { return m_markdownEditor.get(); }
    // A session end: asks about unsaved Markdown when the session allows it, else saves it.
    void commitSessionData(bool allowsInteraction, const std::function<void()> &cancelShutdown);

private:
    void sendItems(const QVariantList &items);
    template <typename T>
    std::unique_ptr<T> traced(const QString &step, std::unique_ptr<T> made)
    {
        trace(step);
        return made;
    }
    void trace(const QString &step) const;
    void reportPreferencesFile() const;
    void startSaveLedger();
    void sweepStartLeftovers();
    void keepSaves(platform::SaveState &state, const QString &noticeKey);
    void reportUnsavedLastTime();
    void reportSetAside(const UnreadRecords::Notice &notice);
    void warn(const QString &text);
    void finishSaves();
    void logLaunch();
    void startFrontmostTracking();
    void observeActivationAndWake();
    void wireAuthenticator();
    void buildAuthenticatorPanel();
    void buildShortcuts();
    void buildFavorites();
    void showBookmarkResult(BookmarkAddResult result);
    void buildCapture();
    void buildTranslate();
    void registerFeatures();
    void openMarkdownEditor();
    void makeMarkdownEditor();
    void offerKeptMarkdown();
    void registerMarkdownQuit();
    void beginScreenshotIfAvailable();
    void beginRecordingIfAvailable();
    void buildRecord();
    TakeEditorFactory buildVideoEditor();
    void buildNotch();
    QCoro::Task<void> captureOnceLauncherIsOut(std::function<void()> capture);
    bool longCaptureActive() const;
    // A screenshot or a long capture has the screen: the launcher and settings stay shut.
    bool captureOwnsTheScreen() const;
    void registerPanelToggle(const QString &featureId, const QString &panelName);
    void toggleHiddenFiles();
    void lockScreen();
    void connectHotkeys();
    void applyHotkeyPreferences();
    void requestHotkeyPermission();
    void runBinding(LauncherModifier layer, const QUuid &id);
    void passEscapeOn();
    void armEscape();
    void buildPanel();
    void buildClipboard();
    void buildToolbox();
    void buildSystemMonitor();
    void buildCalendar();
    void buildDesktopTools();
    std::unique_ptr<QuickDockPanelController> makeDock(QuickDockKind kind);
    void buildWeather();
    void buildImageTools();
    void runRightLayerMigrations();
    void subscribeLayers();
    void reloadHotkeys(LauncherModifier side, const QList<Binding> &bindings);

    Services m_services;
    std::unique_ptr<platform::SaveLedger> m_saveLedger;
    std::unique_ptr<BindingStore> m_leftStore;
    std::unique_ptr<BindingStore> m_rightStore;
    std::unique_ptr<PanelSession> m_session;
    std::unique_ptr<ThemeStore> m_theme;
    std::unique_ptr<Launcher> m_launcher;
    std::unique_ptr<ActionRouter> m_router;
    std::unique_ptr<ClipboardController> m_clipboard;
    std::unique_ptr<HotkeyPreferences> m_hotkeyPrefs;
    std::unique_ptr<LoginItemManager> m_loginItem;
    std::unique_ptr<UpdaterController> m_updater;
    std::unique_ptr<NotchPrefs> m_notchPrefs;
    std::unique_ptr<HotkeyEngine> m_hotkeys;
    std::unique_ptr<ToastController> m_toast;
    std::unique_ptr<TextPaste> m_textPaste;
    std::unique_ptr<ColorPickerController> m_colorPicker;
    std::unique_ptr<WindowManager> m_windows;
    std::unique_ptr<SystemActions> m_systemActions;
    CorvathV3Environment m_corvathEnvironment;
    std::unique_ptr<AccountStore> m_account;
    std::unique_ptr<FavoritesAccount> m_favoritesAccount;
    std::unique_ptr<FavoritesHub> m_favorites;
    std::unique_ptr<AuthenticatorStore> m_authenticator;
    std::unique_ptr<AuthenticatorPanelController> m_authenticatorPanel;
    std::unique_ptr<ShortcutCheatSheetPanelController> m_shortcutsPanel;
    std::unique_ptr<BookmarkCapturePanelController> m_bookmarkPanel;
    std::unique_ptr<FavoritesPanelController> m_favoritesPanel;
    std::unique_ptr<PermissionService> m_permissions;
    std::unique_ptr<PermissionGatePanelController> m_permissionGate;
    std::unique_ptr<PermissionUI> m_permissionUI;
    std::unique_ptr<WeatherSettings> m_weatherSettings;
    std::unique_ptr<CalendarSettings> m_calendarSettings;
    std::unique_ptr<NearbyImageFiles> m_nearbyImages;
    std::unique_ptr<NearbyDevicePicker> m_nearbyPicker;
    std::unique_ptr<AirDropService> m_airDrop;
    std::unique_ptr<AirDropPanelController> m_airDropPanel;
    std::unique_ptr<CaptureSession> m_capture;
    std::unique_ptr<LongCaptureSession> m_longCapture;
    std::unique_ptr<platform::MovieAssets> m_movieAssets;
    std::unique_ptr<platform::FrameGrabber> m_frameGrabber;
    std::unique_ptr<ExportPipeline> m_movieExports;
    std::unique_ptr<VideoEditorServices> m_videoEditor;
    std::unique_ptr<CameraBubble> m_cameraBubble;
    // Before the session, which stops it as it goes.
    std::unique_ptr<ClickEffectsController> m_clickEffects;
    std::unique_ptr<RecordSession> m_record;
    std::unique_ptr<NotchActivityController> m_notchActivity;
    std::unique_ptr<PanelController> m_panel;
    std::unique_ptr<ClipboardHistoryPanelController> m_clipboardPanel;
    std::unique_ptr<SystemMonitorPanelController> m_systemMonitorPanel;
    std::unique_ptr<ScratchpadPanelController> m_scratchpadPanel;
    std::unique_ptr<DropShelfPanelController> m_dropShelfPanel;
    std::unique_ptr<FolderWorker> m_folderWorker;
    std::unique_ptr<GoToFolderService> m_goToFolder;
    std::unique_ptr<GoToFolderPanelController> m_goToFolderPanel;
    std::unique_ptr<QuickDockPanelController> m_appDockPanel;
    std::unique_ptr<QuickDockPanelController> m_folderDockPanel;
    std::unique_ptr<CalendarPanelController> m_calendarPanel;
    std::unique_ptr<DevToolsFileChooser> m_toolboxChooser;
    std::unique_ptr<DevToolsPanelController> m_toolboxPanel;
    std::unique_ptr<ImageToolsFileChooser> m_imageToolsChooser;
    std::unique_ptr<ImageToolsPanelController> m_imageToolsPanel;
    std::unique_ptr<WeatherPanelController> m_weatherPanel;
    std::unique_ptr<TranslatePanelController> m_translatePanel;
    std::unique_ptr<MenuBarController> m_menuBar;
    std::unique_ptr<MarkdownSettings> m_markdownSettings;
    std::unique_ptr<QtMarkdownDialogs> m_markdownDialogs;
    std::unique_ptr<MarkdownEditorWindowController> m_markdownEditor;
    PanelSwitchboard m_switchboard;
    bool m_escapeArmed = false;
    platform::TimerHandle m_focusLossLock;
    QuitSequence m_quitSequence;
};

} // namespace tavrix
