#include "Platform/Permissions/LinuxSystemPermissions.h"

#include "Platform/Audio/SoundServer.h"
#include "Platform/Camera/VideoCaptureNodes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace tavrix::platform {

namespace {

// Runs `check` on a fresh connection to the X server of DISPLAY; false without one.
bool withDisplay(const std::function<bool(Display *)> &check)
{
    if (LinuxSystemPermissions::isWaylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    return display && check(display.get());
}

bool hasXInput2(Display *display)
{
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return false;
    int major = 2, minor = 0;
    return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

bool hasXTest(Display *display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor);
}

} // namespace

LinuxSystemPermissions::LinuxSystemPermissions(QString deviceFolder) : m_deviceFolder(std::move(deviceFolder)) {}

bool LinuxSystemPermissions::isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

AuthorizationStatus LinuxSystemPermissions::locationStatus()
{
    const QString service = QStringLiteral("org.freedesktop.GeoClue2");
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return AuthorizationStatus::restricted;
    QDBusConnectionInterface *names = bus.interface();
    if (names->isServiceRegistered(service).value())
        return AuthorizationStatus::authorized;
    const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(service) ? AuthorizationStatus::authorized
                                                                          : AuthorizationStatus::restricted;
}

AuthorizationStatus LinuxSystemPermissions::microphoneStatus()
{
    // Without the sound server's client no microphone can be recorded either.
    const auto sound = SoundServer::loaded();
    if (!std::holds_alternative<SoundServer *>(sound))
        return AuthorizationStatus::restricted;
    return std::get<SoundServer *>(sound)->hasInput(std::chrono::milliseconds(1500)) ? AuthorizationStatus::authorized
                                                                                     : AuthorizationStatus::restricted;
}

void LinuxSystemPermissions::requestMicrophoneAccess(std::function<void(bool granted)> answer)
{
    answer(microphoneStatus() == AuthorizationStatus::authorized);
}

AuthorizationStatus LinuxSystemPermissions::cameraStatus()
{
    // "authorized" for a capture device we can open, "denied" when one exists but we may not.
    const VideoCaptureNodes nodes = VideoCaptureNodes::scan(m_deviceFolder);
    if (nodes.first)
        return AuthorizationStatus::authorized;
    return nodes.refused ? AuthorizationStatus::denied : AuthorizationStatus::restricted;
}

bool LinuxSystemPermissions::isAccessibilityTrusted()
{
    return withDisplay([](Display *display) { return hasXInput2(display) && hasXTest(display); });
}

bool LinuxSystemPermissions::canCaptureScreen()
{
    // Asked on every capture key: the display is tried once per DISPLAY value, not per press.
    const QByteArray display = qgetenv("DISPLAY");
    if (isWaylandSession() || display.isEmpty())
        return false;
    if (m_checkedDisplay != display) {
        m_checkedDisplay = display;
        m_displayReachable = withDisplay([](Display *) { return true; });
    }
    return m_displayReachable;
}

} // namespace tavrix::platform
