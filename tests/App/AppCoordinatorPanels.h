#pragma once

#include "App/AppCoordinator.h"
#include "DAVev/Calendar/CalendarPanelController.h"
#include "DAVev/Clipboard/ClipboardHistoryPanelController.h"
#include "DAVev/DevTools/DevToolsPanelController.h"
#include "DAVev/Favorites/BookmarkCapturePanelController.h"
#include "DAVev/Favorites/FavoritesPanelController.h"
#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/QuickDock/QuickDockPanelController.h"
#include "DAVev/Routing/ActionRouter.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetPanelController.h"
#include "DAVev/Weather/WeatherPanelController.h"
#include "tests/App/CoordinatorHarness.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace tavrix::test {

constexpr double fadedOut = 1.0;

// The coordinator over the harness's fakes, with the editor in front; what its panels show.
class AppCoordinatorPanels : public ::testing::Test {
protected:
    AppCoordinatorPanels()
    {
        harness.putEditorInFront();
        coordinator.emplace(harness.services());
        harness.scheduler.runPending();
    }

    void settle() { harness.scheduler.advance(fadedOut); }
    void runFeature(const QString &id)
    {
        coordinator->router().run(ActionRef::feature(id));
        settle();
    }
    // Whether focus went back to the editor since the last call.
    bool focusReturned()
    {
        const bool returned = !harness.windowSystem.activated.empty();
        harness.windowSystem.activated.clear();
        return returned;
    }
    QStringList visiblePanels() const
    {
        QStringList visible;
        if (coordinator->panel().isVisible())
            visible << "launcher";
        if (coordinator->clipboardPanel().isVisible())
            visible << "clipboard";
        if (coordinator->appDockPanel().isVisible())
            visible << "appDock";
        if (coordinator->folderDockPanel().isVisible())
            visible << "folderDock";
        if (coordinator->calendarPanel() && coordinator->calendarPanel()->isVisible())
            visible << "calendar";
        if (coordinator->toolboxPanel().isVisible())
            visible << "toolbox";
        if (coordinator->weatherPanel() && coordinator->weatherPanel()->isVisible())
            visible << "weather";
        if (coordinator->shortcutsPanel() && coordinator->shortcutsPanel()->isVisible())
            visible << "shortcuts";
        if (coordinator->imageToolsPanel() && coordinator->imageToolsPanel()->isVisible())
            visible << "imageTools";
        if (coordinator->bookmarkPanel() && coordinator->bookmarkPanel()->isVisible())
            visible << "bookmark";
        if (coordinator->favoritesPanel() && coordinator->favoritesPanel()->isVisible())
            visible << "favorites";
        return visible;
    }
    void doubleTap(platform::SessionKeyboard::KeyEvent::Kind alt, std::uint32_t at)
    {
        harness.keyboard.doubleTap(alt, at);
        settle();
    }

    CoordinatorHarness harness;
    std::optional<AppCoordinator> coordinator;
};


} // namespace tavrix::test
