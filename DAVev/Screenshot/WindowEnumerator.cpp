#include "DAVev/Screenshot/WindowEnumerator.h"

#include "DAVev/Screenshot/CaptureSpace.h"

namespace tavrix {

namespace {

// An application window of the ordinary layer, as EWMH describes one.
bool isOrdinary(const platform::ClientWindow &window)
{
    static const QStringList ordinaryTypes{QString(), QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL"),
                                           QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")};
    static const QStringList excludingStates{QStringLiteral("_NET_WM_STATE_ABOVE"), QStringLiteral("_NET_WM_STATE_BELOW"),
                                             QStringLiteral("_NET_WM_STATE_HIDDEN")};
    if (!ordinaryTypes.contains(window.type))
        return false;
    for (const QString &state : window.states) {
        if (excludingStates.contains(state))
            return false;
    }
    return window.desktop != platform::ClientWindow::Desktop::other;
}

} // namespace

std::vector<PickableWindow> WindowEnumerator::windows(const platform::Screens::Screen &screen,
                                                      platform::WindowSystem &system, const Own &own)
{
    try {
        return pickable(system.stackedClients(), screen, CaptureSpace::rootPixels(screen, system.screens()), own);
    } catch (...) {
        return {};
    }
}

std::vector<PickableWindow> WindowEnumerator::pickable(const std::vector<platform::ClientWindow> &clients,
                                                       const platform::Screens::Screen &screen,
                                                       const QRect &screenPixels, const Own &own)
{
    const QRectF bounds(0, 0, screen.frame.width(), screen.frame.height());
    std::vector<PickableWindow> result;
    for (const platform::ClientWindow &client : clients) {
        if (!isOrdinary(client) || (client.pid && *client.pid == own.pid) || own.windows.contains(client.id))
            continue;
        const QRectF frame = CaptureSpace::localFromRoot(client.frame, screenPixels, screen.devicePixelRatio);
        if (frame.width() <= 1 || frame.height() <= 1 || !frame.intersects(bounds))
            continue;
        result.push_back({client.id, frame});
    }
    return result;
}

} // namespace tavrix
