#pragma once

#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/XDisplay.h"

#include <gtest/gtest.h>

namespace tavrix::test {

// The launcher on the test's X session with both layers, counting what it runs and how often
// it gives the focus back.
class LauncherX11Fixture : public ::testing::Test {
protected:
    XDisplay display;
    platform::Preferences preferences{platform::Preferences::defaultPath()};
    BindingStore leftStore{LauncherModifier(LauncherModifier::leftOption).bindingsFile(), true, preferences};
    BindingStore rightStore{LauncherModifier(LauncherModifier::rightOption).bindingsFile(), false, preferences};
    PanelSession session{{{LauncherModifier::leftOption, &leftStore}, {LauncherModifier::rightOption, &rightStore}}, preferences};
    ThemeStore themeStore{preferences};
    HotkeyPreferences hotkeyPrefs{preferences};
    ManualScheduler scheduler;
    QList<Binding> runs;
    int focusReturns = 0;
    PanelController controller{session,
                               themeStore,
                               {},
                               hotkeyPrefs,
                               [this](const Binding &b) { runs << b; },
                               {scheduler, platform::Screens::system(), preferences,
                                [this] { return PanelController::FocusRestore([this] { ++focusReturns; }); }, {}, {}, {}}};
};

} // namespace tavrix::test
