#include "App/TavrixApp.h"

#include "App/AppCoordinator.h"
#include "App/UpdateDialogs.h"
#include "App/UpdaterController.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/ModuleBundle.h"
#include "Platform/Application/X11ActiveApplicationWatcher.h"
#include "Platform/Application/XdgAutostartLoginItem.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/QtScheduler.h"
#include "Platform/Runtime/SingleInstance.h"
#include "Platform/Runtime/UnixSignalWatcher.h"
#include "Platform/Updates/FeedUpdater.h"
#include "Platform/Workspace/LinuxWorkspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>

#include <csignal>
#include <cstdio>

namespace tavrix {

namespace {

const QString fallbackIdentifier = QStringLiteral("me.melnor.tavrix");
constexpr double silentUpdateCheckDelay = 4.0;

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
    QApplication::setQuitOnLastWindowClosed(false);

    const platform::Bundle &bundle = ModuleBundle::get();
    platform::SingleInstance instance(bundle.infoString(QStringLiteral("CFBundleIdentifier")).value_or(fallbackIdentifier));
    if (!instance.claim()) {
        instance.activateRunningInstance();
        return 0;
    }

    platform::QtScheduler scheduler;
    platform::HttpClient http;
    platform::Preferences defaults(platform::Preferences::defaultPath());
    LocalizationManager::shared().attach(defaults);
    platform::XdgAutostartLoginItem loginItems;
    platform::X11ActiveApplicationWatcher activeApplications;
    platform::LinuxWorkspace workspace(QDBusConnection::sessionBus());
    AppCoordinator coordinator({
        .defaults = defaults,
        .scheduler = scheduler,
        .screens = platform::Screens::system(),
        .loginItems = loginItems,
        .activeApplications = activeApplications,
        .workspace = workspace,
        .bundle = bundle,
        .makeUpdater = [&] { return makeUpdater(bundle, scheduler, http); },
        .quit = [] { QApplication::quit(); },
    });
    coordinator.installMenuBar();
    // Quitting earlier drops the pending check with the scheduler.
    QPointer<AppCoordinator> weak(&coordinator);
    scheduler.after(silentUpdateCheckDelay, [weak] {
        if (weak)
            weak->updater().checkSilently();
    });

    platform::UnixSignalWatcher terminationSignals({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&terminationSignals, &platform::UnixSignalWatcher::received, &application, [] { QApplication::quit(); });
    return QApplication::exec();
}

} // namespace tavrix
