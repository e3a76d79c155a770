#pragma once

#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"

namespace tavrix::test {

// The stores a launcher keyboard reads: both Option layers and the theme.
struct LauncherStores {
    platform::Preferences preferences{platform::Preferences::defaultPath()};
    BindingStore leftStore{LauncherModifier(LauncherModifier::leftOption).bindingsFile(), true, preferences};
    BindingStore rightStore{LauncherModifier(LauncherModifier::rightOption).bindingsFile(), false, preferences};
    PanelSession session{{{LauncherModifier::leftOption, &leftStore}, {LauncherModifier::rightOption, &rightStore}}, preferences};
    ThemeStore themeStore{preferences};
};

} // namespace tavrix::test
