#include "App/AppCoordinator.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/FrontmostAppTracker.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/DropShelf/DropShelfPanelController.h"
#include "DAVev/DropShelf/DropShelfStore.h"
#include "DAVev/Favorites/BookmarkCaptureModel.h"
#include "DAVev/Favorites/BookmarkCapturePanelController.h"
#include "DAVev/Favorites/FavoritesHub.h"
#include "DAVev/Hotkey/HotkeyEngine.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "DAVev/QuickDock/QuickDockPanelController.h"
#include "DAVev/QuickDock/QuickDockStore.h"
#include "DAVev/Routing/ActionRouter.h"
#include "DAVev/Scratchpad/ScratchpadPanelController.h"
#include "DAVev/Scratchpad/ScratchpadStore.h"
#include "DAVev/UI/ToastController.h"
#include "DAVev/UI/ToastView.h"
#include "tests/App/CoordinatorHarness.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/BrowserShapes.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/WaitForTask.h"
#include "Platform/Files/ReservedNote.h"
#include "Platform/Files/SaveLedger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <functional>


#include <gtest/gtest.h>

using namespace tavrix;
using test::CoordinatorHarness;
using test::LogCapture;

TEST(AppCoordinator, BuildsEverythingOnceInItsFixedOrder)
{
    CoordinatorHarness harness;
    harness.putEditorInFront();
    LogCapture log;
    AppCoordinator coordinator(harness.services());

    EXPECT_EQ(harness.steps,
              (QStringList{"leftStore", "rightStore", "theme", "launcher", "router", "clipboard", "hotkeyPrefs", "loginItem", "updater",
                           "notchPrefs", "hotkeys", "toast", "textPaste", "colorPicker", "windows", "systemActions", "corvathEnvironment", "account", "favorites", "authenticator",
                           "launchLog", "permissions", "permissionGate", "permissionUI", "weatherSettings", "calendarSettings",
                           "frontmostTracker", "observers", "capture", "longCapture", "record",
                           "features", "hotkeyWiring", "session", "panel", "clipboardPanel", "scratchpadPanel", "dropShelfPanel",
                           "goToFolderPanel", "appDockPanel", "folderDockPanel", "toolboxPanel", "systemMonitorPanel",
                           "notchActivity",
                           "rightLayerMigrations", "layerSubscriptions"}));
    EXPECT_TRUE(log.lines(Log::Level::event).contains("app: launch 2.3.4 (77)"));
    EXPECT_EQ(FrontmostAppTracker::shared().lastApp()->pid, 4711);
    ASSERT_NE(harness.updater, nullptr);
    EXPECT_NE(coordinator.updater().controller(), nullptr);
}

TEST(AppCoordinator, AFirstLaunchSeedsTheLeftLayerAndMigratesTheRightOne)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());

    EXPECT_TRUE(QFile::exists(AppPaths::bindingsFile()));
    EXPECT_EQ(coordinator.leftStore().binding("A")->action, ActionRef::feature(FeatureID::screenshot));
    EXPECT_EQ(coordinator.leftStore().binding(",")->action, ActionRef::feature(FeatureID::showHiddenFiles));
    EXPECT_EQ(coordinator.rightStore().bindings().size(), 5);
    EXPECT_EQ(coordinator.rightStore().binding("C")->action, ActionRef::feature(FeatureID::calendar));
}

TEST(AppCoordinator, AFirstLaunchWritesEachFileOnceWhenItIsBuilt)
{
    CoordinatorHarness harness;
    const QStringList files{AppPaths::bindingsFile(), LauncherModifier(LauncherModifier::rightOption).bindingsFile(),
                            harness.defaults.path()};
    QStringList writtenDuringConstruction;
    AppCoordinator::Services services = harness.services();
    services.trace = [&](const QString &step) {
        for (const QString &file : files)
            if (QFile::exists(file))
                writtenDuringConstruction << step + ": " + QFileInfo(file).fileName();
    };
    AppCoordinator coordinator(std::move(services));

    // Seeding and every migration of both layers stay in memory until the end: one write each,
    // so no file has a backup of an intermediate state.
    EXPECT_EQ(writtenDuringConstruction, QStringList{});
    for (const QString &file : files) {
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_FALSE(QFile::exists(file + ".bak")) << file.toStdString();
    }
    EXPECT_EQ(coordinator.rightStore().bindings().size(), 5);
    EXPECT_EQ(harness.defaults.boolValue("didSeedRightFolderDockV1"), std::optional<bool>(true));
    platform::Preferences reread(harness.defaults.path());
    EXPECT_EQ(reread.boolValue("didSeedAppDockV20"), std::optional<bool>(true));
    EXPECT_EQ(reread.boolValue("didSeedRightFolderDockV1"), std::optional<bool>(true));
}

TEST(AppCoordinator, UnreadablePreferencesAreKeptAsideWithATrace)
{
    const QString path = platform::Preferences::defaultPath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"panelScale\" : {\"type\" : \"double\", \"value\" : 1e400}}");
    file.close();
    CoordinatorHarness harness;
    LogCapture log;
    AppCoordinator coordinator(harness.services());

    const QStringList aside = QDir(QFileInfo(path).path()).entryList({"preferences.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(log.errors().value(0), "store: preferences.json unreadable → kept as " + aside.front());
}

TEST(AppCoordinator, PreferencesOfATypeItDoesNotKnowAreNamedInTheLog)
{
    const QString path = platform::Preferences::defaultPath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"panelScale" : {"type" : "double", "value" : 1.0}, "tv.future" : {"type" : "colour", "value" : "#fff"}})");
    file.close();
    CoordinatorHarness harness;
    LogCapture log;
    AppCoordinator coordinator(harness.services());
    EXPECT_EQ(log.events().filter("preferences.json"),
              QStringList{"store: preferences.json: entries of a type this version does not know, kept as they are: tv.future"});
}

// A note, a shelf or a history that cannot be saved must not look saved.
TEST(AppCoordinator, AStoreThatCannotSaveSaysSoInAToast)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    struct Case {
        QString text;
        std::function<void()> change;
    };
    const Case cases[] = {
        {L("scratchpad.saveFailed"),
         [&] {
             coordinator.scratchpadPanel().store().setText(QStringLiteral("note"));
             coordinator.scratchpadPanel().store().saveNow();
             coordinator.scratchpadPanel().store().flushNow();
         }},
        {L("dropshelf.saveFailed"),
         [&] {
             coordinator.dropShelfPanel().store().addText(QStringLiteral("parked"));
             coordinator.dropShelfPanel().store().flushNow();
         }},
        {FavoritesHub::saveFailedText(),
         [&] { coordinator.favorites().store().add(QStringLiteral("https://kept.example"), {}, {}); }},
        {L("prefs.saveFailed"),
         [&] {
             const QString folder = QFileInfo(harness.defaults.path()).path();
             QDir().mkpath(folder);
             const test::BlockedDataFolder blocked(folder);
             harness.defaults.set(QStringLiteral("tv.test.written"), true);
         }},
        {L("clip.saveFailed"),
         [&] {
             coordinator.clipboard().store().addText(QStringLiteral("copied"));
             harness.scheduler.advance(ClipboardStore::saveDelay);
             coordinator.clipboard().store().flushNow();
         }},
        {L("bindings.saveFailed"),
         [&] { coordinator.leftStore().bind(QStringLiteral("G"), ActionRef::feature(FeatureID::clipboard), QStringLiteral("G")); }},
        {L("quickdock.saveFailed"), [&] { coordinator.folderDockPanel().store().add(test::TestHome::path()); }},
    };
    const test::BlockedDataFolder blocked;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        c.change();
        harness.scheduler.runPending();
        ASSERT_NE(coordinator.toast().view(), nullptr);
        EXPECT_EQ(coordinator.toast().view()->text(), c.text);
        EXPECT_EQ(coordinator.toast().view()->systemImage(), QStringLiteral("exclamationmark.triangle.fill"));
        // Read before the next failure comes up.
        harness.scheduler.advance(ToastController::readingTime(c.text));
    }
}

// Settings written before the toast exists (the start's own migrations) are said all the same.
TEST(AppCoordinator, SettingsThatCouldNotBeWrittenBeforeTheStartAreSaid)
{
    CoordinatorHarness harness;
    const QString folder = QFileInfo(harness.defaults.path()).path();
    QDir().mkpath(folder);
    const test::BlockedDataFolder blocked(folder);
    harness.defaults.set(QStringLiteral("tv.test.early"), true);
    LogCapture log;
    AppCoordinator coordinator(harness.services());
    harness.scheduler.runPending();
    ASSERT_NE(coordinator.toast().view(), nullptr);
    EXPECT_EQ(coordinator.toast().view()->text(), L("prefs.saveFailed"));
    EXPECT_EQ(log.errors().filter("preferences.json could not be saved: ").size(), 1);
}

// A key bound while the disk takes nothing is said once, kept, and written by a quiet retry
// once there is room; a quit that still cannot write says what was lost, and so does the next
// start, once.
TEST(AppCoordinator, ABindingThatCannotBeSavedIsRetriedAndAQuitThatCannotWriteItSaysSo)
{
    const auto boundOnDisk = [](const QString &token) {
        QFile file(AppPaths::bindingsFile());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"" + token.toUtf8() + "\"");
    };
    const ActionRef action = ActionRef::feature(FeatureID::clipboard);
    {
        CoordinatorHarness harness;
        AppCoordinator coordinator(harness.services());
        harness.scheduler.runPending();
        {
            const test::BlockedDataFolder blocked;
            coordinator.leftStore().bind(QStringLiteral("G"), action, QStringLiteral("G"));
            harness.scheduler.runPending();
            ASSERT_NE(coordinator.toast().view(), nullptr);
            EXPECT_EQ(coordinator.toast().view()->text(), L("bindings.saveFailed"));
            harness.scheduler.advance(30);
            EXPECT_FALSE(boundOnDisk("G"));
        }
        harness.scheduler.advance(platform::SaveLedger::longestRetryDelay);
        EXPECT_TRUE(boundOnDisk("G")) << "written once there was room, with nothing else changed";

        const test::BlockedDataFolder blocked;
        coordinator.leftStore().bind(QStringLiteral("J"), action, QStringLiteral("J"));
        testing::internal::CaptureStderr();
        coordinator.requestQuit(AppCoordinator::QuitReason::signal);
        harness.scheduler.advance(60);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(harness.quits, 1);
        EXPECT_NE(said.find("Tavrix: bindings.json was not saved: "), std::string::npos) << said;
        EXPECT_EQ(said.find("preferences.json"), std::string::npos) << "only what was lost: " << said;
    }
    EXPECT_FALSE(boundOnDisk("J"));
    for (const bool first : {true, false}) {
        CoordinatorHarness harness;
        AppCoordinator coordinator(harness.services());
        harness.scheduler.runPending();
        const QString shown = coordinator.toast().view() ? coordinator.toast().view()->text() : QString();
        if (first)
            EXPECT_EQ(shown, L("store.unsavedLastQuit", L("store.name.bindings")));
        else
            EXPECT_NE(shown, L("store.unsavedLastQuit", L("store.name.bindings"))) << "said once";
    }
}

// The next start names what the last quit could not save as the user knows it, a document by
// its file name.
TEST(AppCoordinator, TheNextStartNamesWhatWasLostAsTheUserKnowsIt)
{
    ASSERT_EQ(platform::ReservedNote(AppPaths::unsavedAtQuitFile())
                  .write(QStringLiteral("clipboard.json\ndropshelf.json\nbindings-right.json\nbindings.json\nnotes.md")),
              std::nullopt);
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    harness.scheduler.runPending();
    ASSERT_NE(coordinator.toast().view(), nullptr);
    const QString names = QStringList{L("feature.clipboard"), L("feature.dropShelf"), L("store.name.bindings"), QStringLiteral("notes.md")}
                              .join(QStringLiteral(", "));
    EXPECT_EQ(coordinator.toast().view()->text(), L("store.unsavedLastQuit", names));
}

// The start's warnings come one after another, each long enough to read: here the records the
// clipboard history set aside, then those of the drop shelf.
TEST(AppCoordinator, WarningsAtTheStartAreShownInTurn)
{
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(AppPaths::clipboardStoreFile(), R"([{"id":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9","kind":"text"}])");
    write(AppPaths::dropShelfFile(), R"([{"id":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9","kind":{}}])");
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    const auto shown = [&coordinator] { return coordinator.toast().view() ? coordinator.toast().view()->text() : QString(); };
    harness.scheduler.runPending();
    EXPECT_EQ(shown(), UnreadRecords::Notice({"clipboard.json", 1, "clipboard.json.set-aside"}).text());
    harness.scheduler.advance(1);
    EXPECT_EQ(shown(), UnreadRecords::Notice({"clipboard.json", 1, "clipboard.json.set-aside"}).text()) << "not cut short";
    const QString first = shown();
    for (int second = 0; second < 30 && shown() == first; ++second)
        harness.scheduler.advance(1);
    EXPECT_EQ(shown(), UnreadRecords::Notice({"dropshelf.json", 1, "dropshelf.json.set-aside"}).text());
}

// What a killed write of the settings or of the vault left beside them goes at the start, and
// nothing that only looks like it.
TEST(AppCoordinator, TheStartRemovesWhatKilledWritesLeftBesideTheSettingsAndTheVault)
{
    CoordinatorHarness harness;
    const QString vault = QDir::homePath() + "/.tavrix/authenticator.vault";
    for (const QString &path : {harness.defaults.path(), vault}) {
        SCOPED_TRACE(path.toStdString());
        const QFileInfo target(path);
        QDir().mkpath(target.path());
        const QString name = target.fileName();
        const QStringList partial = {"." + name + ".tmp-Ab12Cd", "." + name + ".tmp-0a0B0c"};
        const QStringList others = {"." + name + ".backup", "." + name.toUpper() + ".tmp-Ab12Cd", "." + name + ".tmp-Ab12C",
                                    name + ".tmp-Ab12Cd", "." + name + ".QwErTy"};
        for (const QString &leftover : partial + others) {
            QFile file(target.path() + "/" + leftover);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        {
            AppCoordinator coordinator(harness.services());
        }
        for (const QString &leftover : partial)
            EXPECT_FALSE(QFileInfo::exists(target.path() + "/" + leftover)) << leftover.toStdString();
        for (const QString &other : others)
            EXPECT_TRUE(QFileInfo::exists(target.path() + "/" + other)) << other.toStdString();
    }
}

// The success toast is for a favourite that is kept: one only in memory says that it is not.
TEST(AppCoordinator, AFavouriteThatCannotBeSavedIsNotSaidToBeAdded)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    const auto addThroughThePanel = [&](const QString &url) {
        coordinator.router().run(ActionRef::feature(FeatureID::bookmark));
        harness.scheduler.advance(1);
        BookmarkCapturePanelController *panel = coordinator.bookmarkPanel();
        EXPECT_TRUE(panel && panel->interaction().isActive());
        if (!panel)
            return;
        panel->model().setUrl(url);
        QTest::keyClick(panel->window()->windowHandle(), Qt::Key_Return);
        harness.scheduler.advance(1);
    };
    const auto toastText = [&] { return coordinator.toast().view() ? coordinator.toast().view()->text() : QString(); };
    {
        const test::BlockedDataFolder blocked;
        for (const QString url : {"https://a.example", "https://b.example"}) {
            SCOPED_TRACE(url.toStdString());
            addThroughThePanel(url);
            EXPECT_EQ(toastText(), FavoritesHub::saveFailedText()) << "said at every add while the saves fail";
        }
    }
    // The failure is read before the next toast comes up.
    harness.scheduler.advance(ToastController::readingTime(FavoritesHub::saveFailedText()));
    addThroughThePanel("https://c.example");
    EXPECT_EQ(toastText(), L("bookmark.added.hud"));
    EXPECT_EQ(FavoritesStore().favorites().size(), 3) << "what failed before was written with the next change";
}

TEST(AppCoordinator, AnUnconfiguredUpdateKeyLeavesTheUpdaterStopped)
{
    CoordinatorHarness harness({{"TavrixUpdatePublicKey", "REPLACE_WITH_UPDATE_PUBLIC_KEY"}});
    AppCoordinator coordinator(harness.services());
    EXPECT_EQ(coordinator.updater().controller(), nullptr);
    EXPECT_EQ(harness.updater, nullptr);
}

TEST(AppCoordinator, FeedbackOpensTheSupportPageOnlyWhenItsAddressCanBeFormed)
{
    struct Case {
        std::optional<QString> site;
        QStringList opened;
    };
    const Case cases[] = {
        {"https://support.example", {"open url https://support.example/?cs=1"}},
        {"https://support.example/help?x=1", {"open url https://support.example/?cs=1"}},
        {"http://support.example", {}},
        {"not an address", {}},
        {std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.site.value_or("<absent>").toStdString());
        QJsonObject info;
        if (c.site)
            info["TavrixSupportURL"] = *c.site;
        CoordinatorHarness harness(info);
        AppCoordinator coordinator(harness.services());
        coordinator.showFeedback();
        EXPECT_EQ(harness.workspace.journal, c.opened);
    }
}


TEST(AppCoordinator, EachRegisteredFeatureReachesItsAction)
{
    struct Case {
        QString feature;
        std::function<bool(CoordinatorHarness &)> done;
    };
    const auto frameIs = [](QRect frame) {
        return [frame](CoordinatorHarness &h) { return h.windowSystem.windows[h.editorWindow].frame == frame; };
    };
    const Case cases[] = {
        {FeatureID::lockScreen, [](CoordinatorHarness &h) { return h.desktop.lockCalls == 1; }},
        {FeatureID::showDesktop, [](CoordinatorHarness &h) { return h.windowSystem.showingDesktop; }},
        {FeatureID::windowLeftHalf, frameIs(QRect(0, 30, 960, 1050))},
        {FeatureID::windowRightHalf, frameIs(QRect(960, 30, 960, 1050))},
        {FeatureID::windowTopHalf, frameIs(QRect(0, 30, 1920, 525))},
        {FeatureID::windowBottomHalf, frameIs(QRect(0, 555, 1920, 525))},
        {FeatureID::windowMaximize, frameIs(QRect(0, 30, 1920, 1050))},
        {FeatureID::windowTopLeft, frameIs(QRect(0, 30, 960, 525))},
        {FeatureID::windowTopRight, frameIs(QRect(960, 30, 960, 525))},
        {FeatureID::windowBottomLeft, frameIs(QRect(0, 555, 960, 525))},
        {FeatureID::windowBottomRight, frameIs(QRect(960, 555, 960, 525))},
        {FeatureID::windowCenter, frameIs(QRect(760, 405, 400, 300))},
        {"windowNextDisplay", [](CoordinatorHarness &h) { return *h.windowSystem.windows[h.editorWindow].fullScreen; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.feature.toStdString());
        CoordinatorHarness harness;
        harness.putEditorInFront();
        AppCoordinator coordinator(harness.services());
        coordinator.router().run(ActionRef::feature(c.feature));
        harness.scheduler.runPending();
        EXPECT_TRUE(c.done(harness));
    }
}

TEST(AppCoordinator, TheHiddenFilesSwitchToastsItsOutcome)
{
    struct Case {
        std::optional<QVariant> setting;
        QString text;
        QString symbol;
    };
    const Case cases[] = {
        {QVariant(false), "Hidden files shown", "eye"},
        {QVariant(true), "Hidden files hidden", "eye.slash"},
        {std::nullopt, "Couldn't change the hidden-files setting", "exclamationmark.triangle.fill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CoordinatorHarness harness;
        harness.desktop.hiddenFiles = c.setting;
        AppCoordinator coordinator(harness.services());
        coordinator.router().run(ActionRef::feature(FeatureID::showHiddenFiles));
        harness.scheduler.advance(1);
        ASSERT_NE(coordinator.toast().view(), nullptr);
        EXPECT_EQ(coordinator.toast().view()->text(), c.text);
        EXPECT_EQ(coordinator.toast().view()->systemImage(), c.symbol);
    }
}

TEST(AppCoordinator, AChordRunsTheBindingOfItsLayerUnlessItWasRemovedMeanwhile)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    harness.scheduler.runPending();
    ASSERT_NE(harness.keyboard.grabFor("AC03"), nullptr) << "both layers are loaded at construction";

    harness.keyboard.chord(platform::SessionKeyboard::KeyEvent::Kind::leftAlt, "AC03");
    harness.scheduler.runPending();
    EXPECT_TRUE(harness.windowSystem.showingDesktop);

    harness.keyboard.chord(platform::SessionKeyboard::KeyEvent::Kind::leftAlt, "AC03");
    coordinator.leftStore().removeBinding("D");
    harness.scheduler.runPending();
    EXPECT_TRUE(harness.windowSystem.showingDesktop) << "the trigger found no binding and did nothing";
    EXPECT_EQ(harness.keyboard.grabFor("AC03"), nullptr) << "the removal reloaded the layer";
}

TEST(AppCoordinator, BindingChangesReloadTheirLayer)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    harness.scheduler.runPending();
    ASSERT_EQ(harness.keyboard.grabFor("AC07"), nullptr);
    coordinator.rightStore().bind("J", ActionRef::feature(FeatureID::appDock), "Dock");
    harness.scheduler.runPending();
    ASSERT_NE(harness.keyboard.grabFor("AC07"), nullptr);
    EXPECT_TRUE(harness.keyboard.grabFor("AC07")->right);
    EXPECT_FALSE(harness.keyboard.grabFor("AC07")->left);
}

// A chord that runs nothing must not be taken from the application in front (Alt+F and Alt+E
// open its menus); the launcher still shows the key.
TEST(AppCoordinator, OnlyChordsThatLeadSomewhereAreTakenAndALaterHandlerTakesItsChord)
{
    using Kind = platform::SessionKeyboard::KeyEvent::Kind;
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    coordinator.leftStore().bind("E", ActionRef::openURL("https://example.org"), "Example");
    coordinator.leftStore().bind("G", ActionRef::openFolder(test::TestHome::path()), "Home");
    harness.scheduler.runPending();
    ASSERT_TRUE(coordinator.leftStore().binding("F")) << "the seeded sending key is still bound";
    ASSERT_TRUE(coordinator.router().canRun(ActionRef::feature(FeatureID::airdrop)));
    // A feature this version has no handler for, as a later version's bindings file may hold.
    const QString retired = QStringLiteral("retiredFeature");
    coordinator.leftStore().bind("P", ActionRef::feature(retired), "Retired");
    harness.scheduler.runPending();
    ASSERT_FALSE(coordinator.router().canRun(ActionRef::feature(retired)));
    struct Case {
        QByteArray key;
        bool taken;
    };
    const Case cases[] = {
        {"AD10", false}, // P: a feature without a handler
        {"AC04", true},  // F: the sending panel
        {"AC01", true},  // A: the screenshot
        {"AC06", true},  // H: the clipboard history
        {"AC03", true},  // D: showDesktop has its handler
        {"AD03", true},  // E: an address
        {"AC05", true},  // G: a folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(harness.keyboard.grabFor(c.key) != nullptr, c.taken);
    }
    EXPECT_EQ(harness.keyboard.chord(Kind::leftAlt, "AD10"), platform::SessionKeyboard::Verdict::pass);

    int retiredRuns = 0;
    coordinator.router().registerFeature(retired, [&] { ++retiredRuns; });
    ASSERT_NE(harness.keyboard.grabFor("AD10"), nullptr) << "the new handler took its chord";
    EXPECT_EQ(harness.keyboard.chord(Kind::leftAlt, "AD10"), platform::SessionKeyboard::Verdict::swallow);
    harness.scheduler.runPending();
    EXPECT_EQ(retiredRuns, 1);
}

TEST(AppCoordinator, HotkeyPreferencesReachTheEngineAndAreLoggedOnEveryChange)
{
    CoordinatorHarness harness;
    LogCapture log;
    AppCoordinator coordinator(harness.services());
    const QSet<QString> arrows{"Left", "Right", "Up", "Down"};
    EXPECT_TRUE(coordinator.hotkeys().panelOnlyTokens().isEmpty());
    EXPECT_FALSE(coordinator.hotkeys().forceGlobalChords());

    coordinator.hotkeyPrefs().setGlobalArrowShortcuts(false);
    EXPECT_EQ(coordinator.hotkeys().panelOnlyTokens(), arrows);
    coordinator.hotkeyPrefs().setForceLayoutCollisions(true);
    EXPECT_TRUE(coordinator.hotkeys().forceGlobalChords());
    coordinator.hotkeyPrefs().setGlobalArrowShortcuts(true);
    EXPECT_TRUE(coordinator.hotkeys().panelOnlyTokens().isEmpty());

    QStringList lines = log.events().filter(QRegularExpression("^hotkey: global"));
    EXPECT_EQ(lines, (QStringList{"hotkey: global arrows: enabled, force layout collisions: false",
                                  "hotkey: global arrows: panel-only, force layout collisions: false",
                                  "hotkey: global arrows: panel-only, force layout collisions: true",
                                  "hotkey: global arrows: enabled, force layout collisions: true"}));
}

TEST(AppCoordinator, AMissingKeyboardHookShowsTheAccessibilityGate)
{
    CoordinatorHarness harness;
    harness.keyboard.nextStartResult = platform::SessionKeyboard::StartResult::noSession;
    AppCoordinator coordinator(harness.services());
    harness.scheduler.runPending();
    EXPECT_TRUE(coordinator.permissionGate().isVisible());
    EXPECT_EQ(coordinator.permissionGate().model().permission(), AppPermission::accessibility);
}

TEST(AppCoordinator, AQuitAsksEachParticipantInTurnAndOnlyAUsersQuitCanBeStayed)
{
    struct Case {
        const char *name;
        AppCoordinator::QuitReason reason;
        bool firstStays;
        bool firstAnswers;
        QStringList asked;
        int quits;
    };
    using Reason = AppCoordinator::QuitReason;
    const Case cases[] = {
        {"user, all done", Reason::user, false, true, {"early", "first", "second"}, 1},
        {"user, first stays", Reason::user, true, true, {"early", "first"}, 0},
        {"signal, first would stay", Reason::signal, true, true, {"early", "first", "second"}, 1},
        {"first never answers", Reason::user, false, false, {"early", "first", "second"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness harness;
        AppCoordinator coordinator(harness.services());
        QStringList asked;
        for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
            const bool first = name == QLatin1String("first");
            coordinator.registerQuitParticipant({
                .name = name,
                .bound = 5,
                .ask = [&asked, name, first, c](AppCoordinator::QuitReason, std::function<void(bool)> answer) {
                    asked << name;
                    if (!first || c.firstAnswers)
                        answer(first && c.firstStays);
                },
            });
        }
        // Registered last, asked before "first".
        coordinator.registerQuitParticipant({.name = "early",
                                             .bound = 5,
                                             .ask = [&asked](AppCoordinator::QuitReason, std::function<void(bool)> answer) {
                                                 asked << "early";
                                                 answer(false);
                                             }},
                                            "first");
        coordinator.requestQuit(c.reason);
        EXPECT_EQ(harness.quits, c.firstAnswers ? c.quits : 0);
        harness.scheduler.advance(5);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(harness.quits, c.quits);
        if (c.firstStays && c.reason == Reason::user) {
            asked.clear();
            coordinator.requestQuit(Reason::signal); // a stayed quit can be asked again
            EXPECT_EQ(harness.quits, 1);
        }
        // A process still running after its quit ended ends on the next request, without
        // asking anyone again.
        const QStringList askedBefore = asked;
        coordinator.requestQuit(Reason::user);
        EXPECT_EQ(harness.quits, 2);
        EXPECT_EQ(asked, askedBefore);
    }
}

TEST(AppCoordinator, QuickSendOpensThePickerForCopiedFilesAndOtherwiseSaysWhy)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    harness.scheduler.runPending();
    const QString file = test::TestHome::path() + QStringLiteral("/quick.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    const QString folder = test::TestHome::path() + QStringLiteral("/a-folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        test::FakePasteboard::Content clipboard;
        QString toast;
        QString symbol;
    };
    const Case cases[] = {
        {{}, L("airdrop.none"), QStringLiteral("shareplay")},
        {{{QStringLiteral("text/plain"), "only text"}}, L("airdrop.none"), QStringLiteral("shareplay")},
        {{{QStringLiteral("text/uri-list"), QUrl::fromLocalFile(folder).toEncoded()}}, L("airdrop.folders"),
         QStringLiteral("exclamationmark.triangle.fill")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        harness.pasteboard.copy(c.clipboard);
        coordinator.router().run(ActionRef::feature(FeatureID::airdropQuick));
        harness.scheduler.runPending();
        ASSERT_NE(coordinator.toast().view(), nullptr);
        EXPECT_EQ(coordinator.toast().view()->text(), c.toast);
        EXPECT_EQ(coordinator.toast().view()->systemImage(), c.symbol);
    }
    EXPECT_EQ(harness.nearbyDevices.listCalls, 0) << "nothing asked for devices yet";

    harness.pasteboard.copy({{QStringLiteral("text/uri-list"), QUrl::fromLocalFile(file).toEncoded()}});
    coordinator.router().run(ActionRef::feature(FeatureID::airdropQuick));
    harness.scheduler.runPending();
    EXPECT_EQ(harness.nearbyDevices.listCalls, 1) << "the picker opened and looks for devices";
    EXPECT_EQ(harness.nearbyDevices.subscriptions(), 1u);
    coordinator.router().run(ActionRef::feature(FeatureID::clipboard));
    harness.scheduler.advance(1);
    EXPECT_EQ(harness.nearbyDevices.subscriptions(), 0u) << "another tool's toggle hides the picker";
}

namespace {

// The toast the coordinator shows once the queued work and the scheduler's turns have run.
std::pair<QString, QString> toastAfter(AppCoordinator &coordinator, CoordinatorHarness &harness, const QString &expected)
{
    EXPECT_TRUE(QTest::qWaitFor([&] {
        harness.scheduler.runPending();
        const ToastView *shown = coordinator.toast().view();
        // A failure on screen is read before the next toast comes up.
        if (shown && shown->text() != expected && shown->systemImage() == ToastController::failureSymbol)
            harness.scheduler.advance(ToastController::readingTime(shown->text()));
        return coordinator.toast().view() && coordinator.toast().view()->text() == expected;
    }));
    if (!coordinator.toast().view())
        return {};
    return {coordinator.toast().view()->text(), coordinator.toast().view()->systemImage()};
}

} // namespace

TEST(AppCoordinator, FavouritesAreMadeByTheirFirstUserAndImportAndSyncReportByToast)
{
    CoordinatorHarness harness;
    AppCoordinator coordinator(harness.services());
    EXPECT_EQ(coordinator.favorites().storeIfMade(), nullptr);
    EXPECT_EQ(coordinator.favorites().faviconsIfMade(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(test::TestHome::dataFolder() + "/favorites.json"));

    const QString warning = QStringLiteral("exclamationmark.triangle.fill");
    coordinator.favorites().importBookmarks(BookmarkBrowser::firefox);
    EXPECT_EQ(toastAfter(coordinator, harness, L("bookmark.import.notFound")), std::pair(L("bookmark.import.notFound"), warning));

    const QString chrome = qEnvironmentVariable("XDG_CONFIG_HOME") + "/google-chrome/Default/Bookmarks";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(chrome).path()));
    QFile file(chrome);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"roots":{"bookmark_bar":{"type":"folder","children":[{"type":"url","url":"https://a.example","name":"A"},)"
               R"({"type":"url","url":"https://a.example/","name":"A again"}]}}})");
    file.close();
    coordinator.favorites().importBookmarks(BookmarkBrowser::chrome);
    EXPECT_EQ(toastAfter(coordinator, harness, Lp("bookmark.import.done", 1)), std::pair(Lp("bookmark.import.done", 1), QString("square.and.arrow.down")));
    ASSERT_NE(coordinator.favorites().storeIfMade(), nullptr);
    EXPECT_EQ(coordinator.favorites().store().favorites().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(test::TestHome::dataFolder() + "/favorites.json"));

    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("[]");
    file.close();
    coordinator.favorites().importBookmarks(BookmarkBrowser::chrome);
    EXPECT_EQ(toastAfter(coordinator, harness, L("bookmark.import.failed")), std::pair(L("bookmark.import.failed"), warning));

    harness.http.setHandler([](const platform::HttpRequest &) { return test::FakeHttpTransport::ok("not an icon"); });
    QCoro::Task<std::optional<QImage>> icon = coordinator.favorites().favicons().icon("a.example");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        harness.scheduler.runPending();
        return icon.isReady();
    }));
    EXPECT_EQ(test::waitFor(std::move(icon)), std::nullopt);
    EXPECT_EQ(harness.http.requests().size(), 2u);

    test::waitFor(coordinator.favorites().syncFavorites(FavoritesSync::Mode::merge));
    EXPECT_EQ(toastAfter(coordinator, harness, L("bookmark.sync.notLoggedIn")), std::pair(L("bookmark.sync.notLoggedIn"), warning));

    // The front browser's page, read over the accessibility tree.
    EXPECT_EQ(coordinator.favorites().pageReaderIfMade(), nullptr);
    using Browser = test::BrowserShapes::Browser;
    constexpr qint64 firefoxPid = 77;
    const QString frameName = test::BrowserShapes::frameName(Browser::firefox, "Page");
    test::BrowserShapes::addWindow(harness.accessibility, test::BrowserShapes::addApplication(harness.accessibility, firefoxPid, Browser::firefox),
                                   Browser::firefox, frameName, {{"https://a.example/", "Page"}});
    harness.windowSystem.windows[firefoxPid] = {.pid = firefoxPid, .title = frameName};
    harness.windowSystem.focused = firefoxPid;
    std::optional<BrowserURLReader::Result> page;
    coordinator.favorites().pageReader().read(QString("firefox"), firefoxPid, [&](BrowserURLReader::Result result) { page = result; });
    EXPECT_TRUE(QTest::qWaitFor([&] {
        harness.scheduler.runPending();
        return page.has_value();
    }));
    EXPECT_EQ(page, BrowserURLReader::Result(BrowserURLReader::Page{"https://a.example/", "Page"}));

    harness.scheduler.advance(60);
    EXPECT_EQ(harness.scheduler.pendingCount(), 0u);
}

TEST(FavoritesHub, ADeniedReadNamesTheBrowser)
{
    EXPECT_EQ(FavoritesHub::importFailureText(BookmarkImportError::permissionDenied, BookmarkBrowser::firefox),
              L("bookmark.import.denied", L("bookmark.import.firefox")));
    EXPECT_TRUE(FavoritesHub::importFailureText(BookmarkImportError::permissionDenied, BookmarkBrowser::chrome).contains(L("bookmark.import.chrome")));
    EXPECT_EQ(FavoritesHub::importFailureText(BookmarkImportError::notInstalled, BookmarkBrowser::chrome), L("bookmark.import.notFound"));
}
