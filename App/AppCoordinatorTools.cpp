#include "App/AppCoordinator.h"

#include "App/AppCoordinatorPanelNames.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Calendar/CalendarPanelController.h"
#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Clipboard/ClipboardHistoryPanelController.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/FrontmostAppTracker.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/DevTools/DevToolsFileChooser.h"
#include "DAVev/DevTools/DevToolsPanelController.h"
#include "DAVev/DropShelf/DropShelfPanelController.h"
#include "DAVev/DropShelf/DropShelfStore.h"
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
#include "DAVev/Markdown/MarkdownKeptText.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/QtMarkdownDialogs.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Panel/FileIcon.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Permissions/PermissionService.h"
#include "DAVev/QuickDock/QuickDockPanelController.h"
#include "DAVev/Routing/ActionRouter.h"
#include "DAVev/Routing/Launcher.h"
#include "DAVev/Scratchpad/ScratchpadPanelController.h"
#include "DAVev/Scratchpad/ScratchpadStore.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetPanelController.h"
#include "DAVev/System/SystemMonitorPanelController.h"
#include "DAVev/UI/ToastController.h"
#include "DAVev/Weather/WeatherPanelController.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Files/InotifyFolderWatcher.h"
#include "Platform/Web/WebEngine.h"

namespace tavrix {

using namespace appcoordinator;

namespace {

QuickDockGrid::Face dockFace(const QuickDockItem &item)
{
    const bool application = item.path.endsWith(QLatin1String(".desktop"));
    return {FileIcon::forPath(item.path), application ? BindingPickerView::applicationLabel(item.path) : item.name()};
}

} // namespace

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
    keepSaves(m_appDockPanel->store().saveState(), QStringLiteral("quickdock.saveFailed"));
    keepSaves(m_folderDockPanel->store().saveState(), QStringLiteral("quickdock.saveFailed"));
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
    keepSaves(m_scratchpadPanel->store().saveState(), QStringLiteral("scratchpad.saveFailed"));
    keepSaves(m_dropShelfPanel->store().saveState(), QStringLiteral("dropshelf.saveFailed"));
    reportSetAside(m_dropShelfPanel->store().setAside());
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

// The editor is no panel: it hides nothing, and nothing of it exists before its first run.
void AppCoordinator::openMarkdownEditor()
{
    m_account->refreshIfStale();
    makeMarkdownEditor();
    m_markdownEditor->show();
}

void AppCoordinator::makeMarkdownEditor()
{
    if (m_markdownEditor)
        return;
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
                                      .makeWebView = m_services.makeMarkdownWebView ? m_services.makeMarkdownWebView
                                                                                    : &platform::WebEngine::makeView,
                                      .pageFolder = MarkdownPreviewView::webDir(),
                                  },
                                  std::make_unique<platform::InotifyFolderWatcher>()));
    // Its questions stand over it, from the first: one without a parent falls behind the editor
    // as soon as the editor shows, as it does while the start offers a kept text.
    if (m_markdownDialogs)
        m_markdownDialogs->setParentWindow(m_markdownEditor->window());
    // The editor tells of its own failures.
    keepSaves(m_markdownEditor->model().autosaveState(), {});
    keepSaves(m_markdownEditor->keptTextState(), {});
    m_markdownEditor->setIsLoggedInProvider([account = m_account.get()] { return account->isLoggedIn(); });
}

// The untitled text a quit kept is offered once the start is through; the editor is made only then.
void AppCoordinator::offerKeptMarkdown()
{
    if (!MarkdownKeptText::exists())
        return;
    m_services.scheduler.post([self = QPointer(this)] {
        if (!self)
            return;
        self->makeMarkdownEditor();
        self->m_markdownEditor->offerKeptText();
    });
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

} // namespace tavrix
