#include "Platform/Permissions/LinuxSystemPermissions.h"

#include "Platform/Camera/VideoCaptureNodes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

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

struct SourceQuery {
    bool finished = false;
    bool found = false;
};

void onSourceInfo(pa_context *, const pa_source_info *info, int endOfList, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (endOfList != 0) {
        query->finished = true;
        return;
    }
    if (info && info->monitor_of_sink == PA_INVALID_INDEX)
        query->found = true;
}

// Asks the PulseAudio server for its sources, giving up after `timeout`.
bool pulseHasInput(std::chrono::milliseconds timeout)
{
    std::unique_ptr<pa_mainloop, void (*)(pa_mainloop *)> loop(pa_mainloop_new(), pa_mainloop_free);
    if (!loop)
        return false;
    std::unique_ptr<pa_context, void (*)(pa_context *)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Tavrix"), [](pa_context *c) {
            pa_context_disconnect(c);
            pa_context_unref(c);
        });
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    SourceQuery query;
    pa_operation *operation = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!query.finished) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (!PA_CONTEXT_IS_GOOD(state))
            break;
        if (state == PA_CONTEXT_READY && !operation)
            operation = pa_context_get_source_info_list(context.get(), onSourceInfo, &query);
        if (pa_mainloop_prepare(loop.get(), int(left.count())) < 0 || pa_mainloop_poll(loop.get()) < 0
            || pa_mainloop_dispatch(loop.get()) < 0)
            break;
    }
    if (operation) {
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    return query.found;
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
    return pulseHasInput(std::chrono::milliseconds(1500)) ? AuthorizationStatus::authorized : AuthorizationStatus::restricted;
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
