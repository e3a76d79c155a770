#pragma once

#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Help/NotchPrefs.h"
#include "DAVev/Help/SettingsNavigation.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Settings/SettingsView.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/SerialQueue.h"
#include "tests/Support/FakeActiveApplicationWatcher.h"
#include "tests/Support/FakeKeystrokePoster.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/ManualScheduler.h"

#include <map>
#include <memory>

namespace tavrix::test {

// Everything the settings window is handed, each the real object over preferences in the
// temporary home, and the window's content opened on `section`.
struct SettingsFixture {
    explicit SettingsFixture(SettingsSection section = SettingsSection::account)
    {
        QObject::connect(&preferences, &platform::Preferences::changed, [this](const QString &key) { ++writes[key]; });
        localization.attach(preferences);
        clipboard.start();
        navigation.setSection(section);
        diagnostics.setHotkeyState(HotkeyDiagnosticState::active);
        view = std::make_unique<SettingsView>(SettingsView::Inputs{
            session, themeStore, nullptr, nullptr, &clipboard, hotkeyPrefs, navigation, notchPrefs,
            [this] {
                ++notchToggles;
                notchPrefs.setEnabled(!notchPrefs.enabled());
            },
            localization, &calendar, &weather, scheduler, diagnostics,
            [this](const QString &, const QString &, QWidget *) { return exportTarget; }});
        view->resize(870, 800);
    }
    ~SettingsFixture()
    {
        view.reset();
        L10n::setStoredChoice(std::nullopt);
    }

    template <typename T>
    T *find(const QString &name) const
    {
        return view->findChild<T *>(name);
    }

    ManualScheduler scheduler;
    platform::Preferences preferences{platform::Preferences::defaultPath()};
    std::map<QString, int> writes;
    BindingStore leftStore{LauncherModifier(LauncherModifier::leftOption).bindingsFile(), true, preferences};
    BindingStore rightStore{LauncherModifier(LauncherModifier::rightOption).bindingsFile(), false, preferences};
    PanelSession session{{{LauncherModifier::leftOption, &leftStore}, {LauncherModifier::rightOption, &rightStore}}, preferences};
    ThemeStore themeStore{preferences};
    HotkeyPreferences hotkeyPrefs{preferences};
    SettingsNavigation navigation;
    NotchPrefs notchPrefs{preferences};
    int notchToggles = 0;
    LocalizationManager localization;
    CalendarSettings calendar{preferences, [] { return QStringLiteral("en_US.UTF-8"); }};
    WeatherSettings weather{preferences, [] { return QStringLiteral("en_US.UTF-8"); }};
    FakePasteboard pasteboard;
    FakeKeystrokePoster keystrokes;
    FakeActiveApplicationWatcher applications;
    ClipboardController clipboard{20, ClipboardController::Services{pasteboard, preferences, scheduler, keystrokes, applications,
                                                                     [] { return false; }, platform::SerialQueue::Mode::synchronous}};
    DiagnosticsCenter diagnostics{[] {
        DiagnosticsCenter::Sources sources = DiagnosticsCenter::systemSources();
        sources.displays = [] { return std::vector<DiagnosticDisplaySnapshot>{{"display-1", 1512, 982, 2.0}}; };
        sources.recentLogs = [](int) { return QStringList(); };
        return sources;
    }()};
    std::optional<DiagnosticsExport::Choice> exportTarget;
    std::unique_ptr<SettingsView> view;
};

} // namespace tavrix::test
