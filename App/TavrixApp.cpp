#include "App/TavrixApp.h"

#include "DAVev/Core/ModuleBundle.h"
#include "Platform/Runtime/UnixSignalWatcher.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

namespace tavrix {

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

    ModuleBundle::get();

    platform::UnixSignalWatcher terminationSignals({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&terminationSignals, &platform::UnixSignalWatcher::received, &application, [] { QApplication::quit(); });
    return QApplication::exec();
}

} // namespace tavrix
