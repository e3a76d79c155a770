#include "tests/Support/FakeWindowSystem.h"

namespace tavrix::test {

std::optional<FakeWindowSystem::WindowId> FakeWindowSystem::focusedWindow(qint64 pid)
{
    if (focused && windows.count(*focused) && windows.at(*focused).pid == pid)
        return focused;
    return std::nullopt;
}

std::optional<QString> FakeWindowSystem::title(WindowId window)
{
    const auto found = windows.find(window);
    return found == windows.end() ? std::nullopt : found->second.title;
}

std::optional<QRect> FakeWindowSystem::frame(WindowId window)
{
    const auto found = windows.find(window);
    return found == windows.end() ? std::nullopt : found->second.frame;
}

bool FakeWindowSystem::setFrame(WindowId window, const QRect &frame)
{
    ++setFrameCalls;
    const auto found = windows.find(window);
    if (found == windows.end())
        return false;
    found->second.frame = frame;
    return true;
}

std::optional<bool> FakeWindowSystem::isFullScreen(WindowId window)
{
    const auto found = windows.find(window);
    return found == windows.end() ? std::nullopt : found->second.fullScreen;
}

bool FakeWindowSystem::setFullScreen(WindowId window, bool fullScreen)
{
    const auto found = windows.find(window);
    if (found == windows.end() || found->second.refusesFullScreen)
        return false;
    found->second.fullScreen = fullScreen;
    return true;
}

bool FakeWindowSystem::activate(WindowId window)
{
    if (!available)
        return false;
    activated.push_back(window);
    focused = window;
    return true;
}

bool FakeWindowSystem::toggleShowingDesktop()
{
    if (!available || !supportsShowingDesktop)
        return false;
    showingDesktop = !showingDesktop;
    return true;
}

bool FakeWindowSystem::setClosable(WindowId window, bool isClosable)
{
    if (!available)
        return false;
    closable[window] = isClosable;
    return true;
}

} // namespace tavrix::test
