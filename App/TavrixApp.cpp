#include "App/TavrixApp.h"

#include "App/AppDelegate.h"
#include "App/PlatformTermination.h"
#include "App/UpdateDialogs.h"
#include "App/UpdaterController.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Core/QtTranslation.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Panel/MenuLook.h"
#include "DAVev/Panel/ModalHandoff.h"
#include "DAVev/Panel/TipLook.h"
#include "Platform/Accessibility/AccessibilityBus.h"
#include "Platform/Application/QtApplicationActivation.h"
#include "Platform/Application/X11ActiveApplicationWatcher.h"
#include "Platform/Application/XdgAutostartLoginItem.h"
#include "Platform/Camera/ModuleCameraSource.h"
#include "Platform/Capture/X11CaptureStream.h"
#include "Platform/Capture/X11ColorSampler.h"
#include "Platform/Capture/X11ScreenGrabber.h"
#include "Platform/Desktop/LinuxDesktopSession.h"
#include "Platform/Desktop/LogindSystemWake.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Desktop/X11GlobalEventSource.h"
#include "Platform/Desktop/X11WindowSystem.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Input/X11KeystrokePoster.h"
#include "Platform/Input/X11SessionKeyboard.h"
#include "Platform/Language/ApertiumTranslator.h"
#include "Platform/Language/ModuleLanguageDetector.h"
#include "Platform/Location/GeoCluePositionSource.h"
#include "Platform/Media/ModuleMediaWriterFactory.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Pasteboard/QtPasteboard.h"
#include "Platform/Permissions/LinuxSystemPermissions.h"
#include "Platform/Recognition/TesseractTextRecognizer.h"
#include "Platform/Runtime/FileLock.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/QtScheduler.h"
#include "Platform/Runtime/SingleInstance.h"
#include "Platform/Runtime/UnixSignalWatcher.h"
#include "Platform/Secrets/PolkitOwnerAuthentication.h"
#include "Platform/Secrets/SecretServiceKeychain.h"
#include "Platform/Share/KdeConnectDevices.h"
#include "Platform/Updates/FeedUpdater.h"
#include "Platform/Workspace/LinuxWorkspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>

#include <csignal>
#include <cstdio>

namespace tavrix {

namespace {

const QString fallbackIdentifier = QStringLiteral("me.melnor.tavrix");

std::unique_ptr<UpdaterController> makeUpdater(const platform::Bundle &bundle, platform::Scheduler &scheduler,
                                               platform::HttpTransport &http)
{
    const QString version = bundle.infoString(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("0.1.0"));
    const QString build = bundle.infoString(QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("0"));
    const QUrl feed(bundle.infoString(QStringLiteral("TavrixUpdateFeedURL")).value_or(QString()));
    return std::make_unique<UpdaterController>(
        bundle.infoString(QStringLiteral("TavrixUpdatePublicKey")), version, scheduler,
        [&http, feed, version, build](platform::UpdaterDelegate delegate) {
            return std::make_unique<platform::FeedUpdater>(http, feed, version, build, std::move(delegate),
                                                           &UpdateDialogs::presentUpdate);
        },
        &UpdateDialogs::alert);
}

// A session without a desktop environment leaves Qt on the bare "hicolor" theme, which has none
// of the symbolic icons the panels ask for; every tile would show its drawn fallback.
void useAFullIconTheme()
{
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

// Lets panels hear clicks in other applications; without it they close by Escape or their own keys.
void listenForOutsideClicks(platform::X11GlobalEventSource &source)
{
    if (source.start() == platform::X11GlobalEventSource::StartResult::started) {
        platform::GlobalEventSource::setRegistered(&source);
        return;
    }
    Log::event(QStringLiteral("app"), QStringLiteral("clicks in other applications cannot be seen in this session (no "
                                                     "X11 input extension): close the launcher with Escape or Alt"));
}

// The process never runs against a guessed deployment of the web service.
int refuseToStart(CorvathV3Configuration::ConfigurationError error, const platform::Bundle &bundle)
{
    const QString message = CorvathV3Configuration::explain(error, bundle.infoString(QStringLiteral("TavrixAPIEnvironment")));
    std::fprintf(stderr, "%s\n", qPrintable(message));
    Log::error(QStringLiteral("app"), message);
    constexpr int configurationError = 78; // EX_CONFIG
    return configurationError;
}

// The first screenshot is as quick as the next: the grabber's shared segment for the primary
// monitor and the reticle are made once the application is up, off the start-up path.
const QString signInScheme = QStringLiteral("me.melnor.tavrix");

std::optional<QString> signInCallbackArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1))
        if (argument.startsWith(signInScheme + QLatin1Char(':')))
            return argument;
    return std::nullopt;
}

int refuseToRun(const QString &reason)
{
    std::fprintf(stderr, "Tavrix: %s\n", qUtf8Printable(reason));
    Log::error(QStringLiteral("app"), reason);
    return 1;
}

// Instances started with different runtime folders both pass the single-instance lock; two of
// them must never write the same stores, nor the same preferences, which may sit in a config
// folder they share while their data folders differ. Without a folder nothing is written, and
// the start goes on; a folder that cannot be locked might be another's, and the start ends.
// `what` names the folder ("data folder", "settings folder").
std::optional<int> lockFolder(platform::FileLock &lock, const QString &what)
{
    const QString folder = lock.path();
    if (const auto error = platform::AtomicFile::ensureFolder(folder)) {
        Log::error(QStringLiteral("app"), QStringLiteral("the %1 cannot be locked: ").arg(what) + *error);
        return std::nullopt;
    }
    switch (lock.take()) {
    case platform::FileLock::Outcome::taken:
        return std::nullopt;
    case platform::FileLock::Outcome::heldElsewhere:
        return refuseToRun(QStringLiteral("another Tavrix is running with the %1 %2 (it was started in another "
                                          "session or with another XDG_RUNTIME_DIR); quit it first")
                               .arg(what, folder));
    case platform::FileLock::Outcome::failed:
        return refuseToRun(QStringLiteral("the %1 %2 cannot be locked (%3), so another Tavrix may be using it; make it a "
                                          "folder of yours, then start again")
                               .arg(what, folder, lock.error()));
    }
    return std::nullopt;
}

// A later start only hands its request to the running instance; one that could not must not
// look as if it had.
int handOver(platform::SingleInstance &instance, const std::optional<QString> &callback)
{
    if (callback ? instance.forwardURL(*callback) : instance.activateRunningInstance())
        return 0;
    return refuseToRun((callback ? QStringLiteral("Tavrix is running, but the sign-in address could not be handed to it: ")
                                 : QStringLiteral("Tavrix is running, but it could not be asked to come forward: "))
                       + instance.failureReason());
}

} // namespace

int TavrixApp::run(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("Tavrix needs a graphical session: DISPLAY is not set.\n"
                   "On a machine without a screen, run it under a virtual one: xvfb-run scripts/run\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrix"));
    QApplication::setOrganizationDomain(QStringLiteral("melnor.me"));
    // Focus return recognises this application's own windows by it.
    QGuiApplication::setDesktopFileName(fallbackIdentifier);
    QApplication::setQuitOnLastWindowClosed(false);
    useAFullIconTheme();
    const MenuLook menuLook;
    const TipLook tipLook;
    const ModalHandoff modalHandoff;

    const platform::Bundle &bundle = ModuleBundle::get();
    platform::SingleInstance instance(bundle.infoString(QStringLiteral("CFBundleIdentifier")).value_or(fallbackIdentifier));
    instance.setForwardedScheme(signInScheme);
    // The browser's sign-in callback starts us with its address; any other argument is ignored.
    const std::optional<QString> callback = signInCallbackArgument(application.arguments());
    switch (instance.claim()) {
    case platform::SingleInstance::Claim::claimed:
        break;
    case platform::SingleInstance::Claim::claimedDeaf:
        Log::error(QStringLiteral("app"), instance.failureReason());
        break;
    case platform::SingleInstance::Claim::heldElsewhere:
        return handOver(instance, callback);
    case platform::SingleInstance::Claim::failed:
        return refuseToRun(instance.failureReason());
    }
    // The folder itself: a lock file can be made unusable (a link, a folder, an immutable file) without the folder being so.
    platform::FileLock dataLock(AppPaths::supportDirectory(), platform::FileLock::Target::folder);
    if (const std::optional<int> refused = lockFolder(dataLock, QStringLiteral("data folder")))
        return *refused;
    // The settings may share the data folder (XDG_CONFIG_HOME set to XDG_DATA_HOME): one lock then.
    std::optional<platform::FileLock> settingsLock;
    const QString settingsFolder = QFileInfo(platform::Preferences::defaultPath()).absolutePath();
    if (QFileInfo(settingsFolder).canonicalFilePath() != QFileInfo(dataLock.path()).canonicalFilePath()) {
        settingsLock.emplace(settingsFolder, platform::FileLock::Target::folder);
        if (const std::optional<int> refused = lockFolder(*settingsLock, QStringLiteral("settings folder")))
            return *refused;
    }

    const auto environment = CorvathV3Configuration::appEnvironment(bundle);
    if (const auto *error = std::get_if<CorvathV3Configuration::ConfigurationError>(&environment))
        return refuseToStart(*error, bundle);

    platform::QtScheduler scheduler;
    platform::HttpClient http(scheduler);
    platform::SecretServiceKeychain keychain(scheduler);
    platform::PolkitOwnerAuthentication ownerAuthentication(QDBusConnection::systemBus(), scheduler);
    platform::Preferences defaults(platform::Preferences::defaultPath());
    LocalizationManager::shared().attach(defaults);
    const QtTranslation qtTranslation(LocalizationManager::shared());
    platform::XdgAutostartLoginItem loginItems;
    platform::X11ActiveApplicationWatcher activeApplications;
    platform::LinuxWorkspace workspace(QDBusConnection::sessionBus());
    platform::X11WindowSystem windowSystem;
    platform::LinuxDesktopSession desktop(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    platform::X11SessionKeyboard keyboard;
    platform::LinuxSystemPermissions systemPermissions;
    platform::QtApplicationActivation activation;
    // One for the application, so that a fix one tool received is known to the others.
    platform::GeoCluePositionSource positionSource(systemPermissions, scheduler);
    platform::QtPasteboard pasteboard;
    platform::X11KeystrokePoster keystrokes;
    platform::X11ScreenGrabber screenGrabber(scheduler);
    platform::X11ColorSampler colorSampler(screenGrabber, scheduler);
    platform::TesseractTextRecognizer textRecognizer(scheduler);
    platform::ModuleLanguageDetector languageDetector;
    platform::ApertiumTranslator translator(scheduler);
    platform::LogindSystemWake wake(QDBusConnection::systemBus());
    platform::AccessibilityBus accessibility(QDBusConnection::sessionBus());
    platform::KdeConnectDevices nearbyDevices(QDBusConnection::sessionBus(), scheduler);
    const auto recordNotice = [](const QString &line) { Log::event(QStringLiteral("record"), line); };
    platform::X11CaptureStreamFactory captureStreams(recordNotice);
    platform::ModuleMediaWriterFactory mediaWriters(recordNotice);
    platform::X11GlobalEventSource outsideClicks;
    platform::ModuleCameraSource camera(scheduler);
    listenForOutsideClicks(outsideClicks);
    AppDelegate delegate(scheduler);
    delegate.didFinishLaunching({
        .defaults = defaults,
        .scheduler = scheduler,
        .screens = platform::Screens::system(),
        .loginItems = loginItems,
        .activeApplications = activeApplications,
        .workspace = workspace,
        .windowSystem = windowSystem,
        .desktop = desktop,
        .keyboard = keyboard,
        .systemPermissions = systemPermissions,
        .activation = activation,
        .positionSource = positionSource,
        .pasteboard = pasteboard,
        .keystrokes = keystrokes,
        .screenGrabber = screenGrabber,
        .colorSampler = colorSampler,
        .textRecognizer = textRecognizer,
        .languageDetector = languageDetector,
        .translator = translator,
        .bundle = bundle,
        .environment = std::get<CorvathV3Environment>(environment),
        .http = http,
        .keychain = keychain,
        .ownerAuthentication = ownerAuthentication,
        .captureStreams = captureStreams,
        .mediaWriters = mediaWriters,
        .accessibility = accessibility,
        .nearbyDevices = nearbyDevices,
        .makeUpdater = [&] { return makeUpdater(bundle, scheduler, http); },
        // Not quit(): that first asks every window to close, and one that asks the user first
        // (the video editor) would drop the quit after the participants had wound down.
        .quit = [] { QCoreApplication::exit(0); },
        .wake = &wake,
        .camera = &camera,
    });
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, delegate.coordinator(),
                     &AppCoordinator::bringForward);
    QObject::connect(&instance, &platform::SingleInstance::urlReceived, delegate.coordinator(), &AppCoordinator::receiveSignInCallback);
    // No sign-in waits in a process that has just started: the coordinator drops it.
    if (callback)
        delegate.coordinator()->receiveSignInCallback(*callback);

    platform::UnixSignalWatcher terminationSignals({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&terminationSignals, &platform::UnixSignalWatcher::received, delegate.coordinator(),
                     [coordinator = delegate.coordinator()] { coordinator->requestQuit(AppCoordinator::QuitReason::signal); });
    PlatformTermination sessionEnd(application, [coordinator = delegate.coordinator()] {
        coordinator->requestQuit(AppCoordinator::QuitReason::session);
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, delegate.coordinator(),
                     [coordinator = delegate.coordinator()](QSessionManager &manager) {
                         coordinator->commitSessionData(manager.allowsInteraction(), [&manager] { manager.cancel(); });
                         manager.release();
                     });
    return QApplication::exec();
}

} // namespace tavrix
