#include "DAVev/Core/WindowManager.h"

#include "DAVev/Core/Log.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

const QString kCategory = QStringLiteral("window");
constexpr double kFallbackShare = 0.6;

// Inside including the minimum edges, excluding the maximum ones.
bool contains(const QRectF &rect, const QPointF &point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

} // namespace

WindowManager::WindowManager(platform::Workspace &workspace, platform::WindowSystem &windows, PreviousApplication previous)
    : m_workspace(workspace), m_windows(windows), m_previous(std::move(previous))
{
}

QRectF WindowManager::flipY(const QRectF &rect, double primaryHeight)
{
    return QRectF(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

double WindowManager::primaryHeight(const std::vector<platform::ScreenArea> &screens)
{
    for (const auto &screen : screens) {
        if (screen.frame.topLeft() == QPoint(0, 0))
            return screen.frame.height();
    }
    return screens.empty() ? 0 : screens.front().frame.height();
}

QRect WindowManager::toPixels(const QRectF &rect)
{
    const auto round = [](double value) { return int(std::floor(value + 0.5)); };
    const int left = round(rect.left());
    const int top = round(rect.top());
    return QRect(left, top, round(rect.right()) - left, round(rect.bottom()) - top);
}

QRectF WindowManager::targetFrame(Slot slot, const QRectF &visible, std::optional<QSizeF> currentSize)
{
    const double w = visible.width();
    const double h = visible.height();
    const double minX = visible.left();
    const double minY = visible.top(); // bottom edge: y grows upwards here
    const double midX = minX + w / 2;
    const double midY = minY + h / 2;
    switch (slot) {
    case Slot::left:
        return {minX, minY, w / 2, h};
    case Slot::right:
        return {midX, minY, w / 2, h};
    case Slot::top:
        return {minX, midY, w, h / 2};
    case Slot::bottom:
        return {minX, minY, w, h / 2};
    case Slot::topLeft:
        return {minX, midY, w / 2, h / 2};
    case Slot::topRight:
        return {midX, midY, w / 2, h / 2};
    case Slot::bottomLeft:
        return {minX, minY, w / 2, h / 2};
    case Slot::bottomRight:
        return {midX, minY, w / 2, h / 2};
    case Slot::maximize:
        return visible;
    case Slot::center:
        break;
    }
    const QSizeF size = currentSize.value_or(QSizeF(kFallbackShare * w, kFallbackShare * h));
    const double width = std::min(size.width(), w);
    const double height = std::min(size.height(), h);
    return {midX - width / 2, midY - height / 2, width, height};
}

bool WindowManager::ensureTrusted()
{
    // Moving other applications' windows needs an X11 session: the stand-in for the
    // accessibility permission (see the permissions), and there is no prompt to show.
    if (m_windows.isAvailable())
        return true;
    Log::error(kCategory, QStringLiteral("no accessibility permission"));
    return false;
}

std::optional<qint64> WindowManager::targetApp()
{
    const auto frontmost = m_workspace.frontmostApplication();
    if (frontmost && frontmost->pid != QCoreApplication::applicationPid())
        return frontmost->pid;
    return m_previous ? m_previous() : std::nullopt;
}

std::optional<platform::WindowSystem::WindowId> WindowManager::focusedWindow()
{
    const auto pid = targetApp();
    return pid ? m_windows.focusedWindow(*pid) : std::nullopt;
}

std::optional<QRectF> WindowManager::currentNSFrame(platform::WindowSystem::WindowId window, double primary)
{
    const auto frame = m_windows.frame(window);
    return frame ? std::optional(flipY(QRectF(*frame), primary)) : std::nullopt;
}

std::optional<WindowManager::Screen> WindowManager::screen(const std::optional<QRectF> &windowFrame,
                                                           const std::vector<platform::ScreenArea> &areas)
{
    const double primary = primaryHeight(areas);
    std::vector<Screen> screens;
    for (const auto &area : areas)
        screens.push_back({flipY(QRectF(area.frame), primary), flipY(QRectF(area.workArea), primary)});
    if (windowFrame) {
        for (const auto &candidate : screens) {
            if (contains(candidate.frame, windowFrame->center()))
                return candidate;
        }
    }
    return screens.empty() ? std::nullopt : std::optional(screens.front());
}

void WindowManager::place(Slot slot)
{
    if (!ensureTrusted())
        return;
    const auto window = focusedWindow();
    if (!window)
        return;
    const auto areas = m_windows.screens();
    const double primary = primaryHeight(areas);
    const auto current = currentNSFrame(*window, primary);
    const auto target = screen(current, areas);
    if (!target)
        return;
    const QRectF frame =
        targetFrame(slot, target->visibleFrame, current ? std::optional(current->size()) : std::nullopt);
    // A window that refuses a size keeps what it accepts; nothing is reported.
    m_windows.setFrame(*window, toPixels(flipY(frame, primary)));
}

void WindowManager::enterNewDesktop()
{
    const auto window = ensureTrusted() ? focusedWindow() : std::nullopt;
    if (window) {
        const auto fullScreen = m_windows.isFullScreen(*window);
        const bool wanted = fullScreen ? !*fullScreen : true;
        if (m_windows.setFullScreen(*window, wanted))
            return;
    }
    // The original falls back to the system's full-screen key; X11 desktops have no such
    // system-wide key, so the user learns why nothing happened.
    Log::error(kCategory, QStringLiteral("full screen: no window of the previous application to toggle, and this "
                                         "desktop has no system-wide full-screen key"));
}

} // namespace tavrix
