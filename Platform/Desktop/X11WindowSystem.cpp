#include "Platform/Desktop/X11WindowSystem.h"

#include <QCoreApplication>

#include <ranges>
#include <utility>

namespace tavrix::platform {

namespace {

constexpr const char *kMaximizedVertically = "_NET_WM_STATE_MAXIMIZED_VERT";
constexpr const char *kMaximizedHorizontally = "_NET_WM_STATE_MAXIMIZED_HORZ";
constexpr const char *kFullScreen = "_NET_WM_STATE_FULLSCREEN";

} // namespace

X11WindowSystem::X11WindowSystem() = default;
X11WindowSystem::~X11WindowSystem() = default;

EwmhConnection *X11WindowSystem::connection()
{
    if (!m_triedToConnect) {
        m_triedToConnect = true;
        m_connection = EwmhConnection::open();
    }
    return m_connection.get();
}

bool X11WindowSystem::isAvailable()
{
    return connection() != nullptr;
}

std::vector<ScreenArea> X11WindowSystem::screens()
{
    auto *x = connection();
    if (!x)
        return {};
    const QRect workArea = x->workArea();
    std::vector<ScreenArea> result;
    for (const auto &[name, monitor] : x->monitors()) {
        // _NET_WORKAREA spans all monitors: a monitor keeps the part of it inside itself.
        const QRect free = monitor.intersected(workArea);
        result.push_back({monitor, free.isEmpty() ? monitor : free, name});
    }
    return result;
}

std::vector<ClientWindow> X11WindowSystem::stackedClients()
{
    auto *x = connection();
    if (!x)
        return {};
    const std::optional<unsigned long> current = x->currentDesktop();
    std::vector<ClientWindow> result;
    for (const auto window : x->clientsInStackingOrder() | std::views::reverse) {
        const auto frame = x->frame(window);
        if (!frame)
            continue; // gone meanwhile
        const QStringList types = x->atomNames(window, "_NET_WM_WINDOW_TYPE");
        const std::optional<unsigned long> desktop = x->desktop(window);
        constexpr unsigned long allDesktops = 0xFFFFFFFF;
        ClientWindow::Desktop where = ClientWindow::Desktop::current;
        if (desktop && (*desktop & allDesktops) == allDesktops)
            where = ClientWindow::Desktop::all;
        else if (desktop && current && *desktop != *current)
            where = ClientWindow::Desktop::other;
        result.push_back({window, x->pid(window), *frame, types.value(0), x->atomNames(window, "_NET_WM_STATE"), where});
    }
    return result;
}

std::optional<WindowSystem::WindowId> X11WindowSystem::activeWindow()
{
    auto *x = connection();
    return x ? x->activeWindow() : std::nullopt;
}

std::optional<WindowSystem::WindowId> X11WindowSystem::focusedWindow(qint64 pid)
{
    auto *x = connection();
    if (!x)
        return std::nullopt;
    if (const auto active = x->activeWindow(); active && x->pid(*active) == pid)
        return *active;
    for (const auto window : x->clientsInStackingOrder() | std::views::reverse) {
        if (x->pid(window) == pid && !x->isIconified(window))
            return window;
    }
    return std::nullopt;
}

std::optional<QString> X11WindowSystem::title(WindowId window)
{
    auto *x = connection();
    if (!x)
        return std::nullopt;
    const QString name = x->textProperty(window, "_NET_WM_NAME");
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

std::optional<QRect> X11WindowSystem::frame(WindowId window)
{
    auto *x = connection();
    return x ? x->frame(window) : std::nullopt;
}

bool X11WindowSystem::setFrame(WindowId window, const QRect &frame)
{
    auto *x = connection();
    if (!x)
        return false;
    // A maximised window ignores moves; leave that state first and let the window manager settle.
    if (x->hasState(window, kMaximizedVertically) || x->hasState(window, kMaximizedHorizontally))
        x->changeState(window, false, kMaximizedVertically, kMaximizedHorizontally);
    return x->moveResize(window, frame);
}

std::optional<bool> X11WindowSystem::isFullScreen(WindowId window)
{
    auto *x = connection();
    if (!x || !x->frame(window))
        return std::nullopt;
    return x->hasState(window, kFullScreen);
}

bool X11WindowSystem::setFullScreen(WindowId window, bool fullScreen)
{
    auto *x = connection();
    return x && x->changeState(window, fullScreen, kFullScreen);
}

bool X11WindowSystem::activate(WindowId window)
{
    auto *x = connection();
    if (!x)
        return false;
    x->activate(window);
    return true;
}

// A window shown while the desktop is (the launcher itself among them) ends the mode in some
// window managers, which then minimise what the mode had hidden: the next toggle brings those
// back rather than hiding everything again.
bool X11WindowSystem::toggleShowingDesktop()
{
    auto *x = connection();
    if (!x || !x->supports("_NET_SHOWING_DESKTOP"))
        return false;
    std::vector<EwmhConnection::Window> hidden = std::exchange(m_hiddenByDesktop, {});
    if (x->showingDesktop().value_or(false))
        return x->setShowingDesktop(false);
    bool restored = false;
    for (const EwmhConnection::Window window : hidden) {
        if (!x->isIconified(window))
            continue;
        x->activate(window);
        restored = true;
    }
    if (restored)
        return true;
    m_hiddenByDesktop = shownClients(*x);
    return x->setShowingDesktop(true);
}

std::vector<EwmhConnection::Window> X11WindowSystem::shownClients(EwmhConnection &x)
{
    const qint64 own = QCoreApplication::applicationPid();
    std::vector<EwmhConnection::Window> shown;
    for (const EwmhConnection::Window window : x.clientsInStackingOrder())
        if (!x.isIconified(window) && x.pid(window) != own)
            shown.push_back(window);
    return shown;
}

bool X11WindowSystem::setClosable(WindowId window, bool closable)
{
    auto *x = connection();
    return x && x->setClosable(window, closable);
}

} // namespace tavrix::platform
