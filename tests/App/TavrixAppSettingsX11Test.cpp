#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Settings/PickRow.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "tests/App/EditorWindow.h"
#include "tests/App/KeystrokePillOnScreen.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FileMode.h"

#include <QFileInfo>

namespace {

// The application whose diagnostics report a test exports through the settings window.
class TavrixAppReportX11 : public TavrixAppX11 {
protected:
    // Opens the settings from the status menu and saves the report to `target` through Export's
    // dialog: the report's text, and the settings window's top left in `origin`.
    void exportReport(const QString &target, QPoint &origin, QByteArray &text)
    {
        ASSERT_NO_FATAL_FAILURE(openSettingsFromTheStatusMenu(origin));
        SettingsSpots spots;
        m_display.clickAt(origin + spots.sidebarRow(SettingsSection::diagnostics));
        m_display.clickAt(origin + spots.control(SettingsSection::diagnostics, QStringLiteral("diagnostics.export")));
        std::optional<unsigned long> dialog;
        ASSERT_TRUE(waitUntil([&] {
            for (const unsigned long window : m_display.windowsOfProcess(m_first.processId())) {
                if (m_display.isViewable(window) && m_display.size(window) != settingsSize && m_display.activeWindow() == window)
                    dialog = window;
            }
            return dialog.has_value();
        })) << "Export opened no save dialog";
        QStringList keys{"down:Control_L", "down:a", "up:a", "up:Control_L"};
        for (const QChar c : target) {
            static const QHash<QChar, QString> named{{'/', "slash"}, {'.', "period"}, {'-', "minus"}};
            const QString name = named.value(c, c.isDigit() || c.isLower() ? QString(c) : QString(c.toLower()));
            if (c.isUpper() || c == '_')
                keys << "down:Shift_L" << "down:" + (c == '_' ? QStringLiteral("minus") : name) << "up:" + (c == '_' ? QStringLiteral("minus") : name)
                     << "up:Shift_L";
            else
                keys << "down:" + name << "up:" + name;
        }
        keys << "down:Return" << "up:Return";
        // The dialog may be named active a moment before its name field has the keyboard: the path
        // is typed again while the dialog stays open and nothing was written.
        bool written = false;
        for (int attempt = 0; attempt < 3 && !written; ++attempt) {
            ASSERT_TRUE(XDisplay::postKeys(keys));
            written = QTest::qWaitFor([&] { return QFile::exists(target); }, 5000);
            if (!written && !m_display.isViewable(*dialog))
                break;
        }
        // A dialog that took the path late closes before the report is written.
        ASSERT_TRUE(written || waitUntil([&] { return QFile::exists(target); })) << "the report was not written";
        ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*dialog); }));
        QFile report(target);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        text = report.readAll();
    }
};

// The same with click and keystroke effects on for every take.
class TavrixAppClickFxX11 : public TavrixAppReportX11 {
protected:
    void SetUp() override
    {
        platform::Preferences(platform::Preferences::defaultPath()).set(QStringLiteral("recordClickFx"), true);
        TavrixAppReportX11::SetUp();
    }
};

} // namespace

TEST_F(TavrixAppReportX11, TheSettingsOpenFromTheStatusMenuExportAReportAndKeepAPrivacyChoice)
{
    const QString exports = TestHome::path() + QStringLiteral("/exports");
    ASSERT_TRUE(QDir().mkpath(exports));
    const QString target = exports + QStringLiteral("/report.txt");
    QPoint origin;
    QByteArray text;
    ASSERT_NO_FATAL_FAILURE(exportReport(target, origin, text));
    const QString appPreferences = platform::Preferences::defaultPath();
    SettingsSpots spots;
    EXPECT_EQ(tavrix::test::modeOf(target), 0600u);
    EXPECT_TRUE(text.startsWith("Tavrix Diagnostics\nGenerated: ")) << text.left(80).constData();
    EXPECT_TRUE(text.contains("[app] launch")) << "the report carries the recent log";
    EXPECT_FALSE(text.contains(TestHome::path().toUtf8())) << "the report shows the home folder";

    m_display.clickAt(origin + spots.sidebarRow(SettingsSection::privacy));
    m_display.clickAt(origin + spots.control(SettingsSection::privacy, QStringLiteral("settings.privacy.clipboard")));
    EXPECT_TRUE(waitUntil([&] { return platform::Preferences(appPreferences).boolValue(QStringLiteral("tv.clipboard.monitoring")) == false; }))
        << "monitoring was not switched off";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(settingsSize); })) << "Escape left the settings window open";
}

// A setting changed while its folder takes no writes is said on screen, kept, written by itself
// once the folder takes writes again; one changed then is written by the quit.
TEST_F(TavrixAppX11, ASettingThatCannotBeSavedIsSaidAndWrittenOnceThereIsRoomAndAtQuit)
{
    QPoint origin;
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTheStatusMenu(origin));
    // Taken before the spots move this process's settings folder aside.
    const QString appPreferences = platform::Preferences::defaultPath();
    SettingsSpots spots;
    const QString folder = QFileInfo(appPreferences).path();
    const auto forced = [&] { return platform::Preferences(appPreferences).boolValue(HotkeyPreferences::forceLayoutCollisionsKey); };
    m_display.clickAt(origin + spots.sidebarRow(SettingsSection::shortcuts));
    const QPoint toggle = origin + spots.control(SettingsSection::shortcuts, QStringLiteral("settings.shortcuts.forceLayout"));
    QTest::qWait(500);
    const QRect screen(0, 0, 1440, 900);
    // The toast: a window other than the settings, which the screen shows.
    const auto toastShown = [&](const QImage &before) {
        std::optional<unsigned long> toast;
        if (!waitUntil([&] { return (toast = shownWindowWhere([&](unsigned long w) { return m_display.size(w) != settingsSize; })).has_value(); }))
            return false;
        const QRect place = m_display.geometry(*toast);
        return waitUntil([&] { return PaintedWindow::rootPixels(m_display.get(), place) != before.copy(place); });
    };
    {
        const QImage before = PaintedWindow::rootPixels(m_display.get(), screen);
        const test::BlockedDataFolder blocked(folder);
        m_display.clickAt(toggle);
        EXPECT_TRUE(toastShown(before)) << "nothing the user could see said that the setting was not saved";
    }
    EXPECT_TRUE(waitUntil([&] { return forced() == true; })) << "the setting was not written once its folder took writes";
    ASSERT_TRUE(waitUntil([&] { return !shownWindowWhere([&](unsigned long w) { return m_display.size(w) != settingsSize; }); }));
    {
        const QImage before = PaintedWindow::rootPixels(m_display.get(), screen);
        const test::BlockedDataFolder blocked(folder);
        m_display.clickAt(toggle);
        EXPECT_TRUE(toastShown(before));
    }
    EXPECT_EQ(AppProcess::terminate(m_first), 0);
    EXPECT_EQ(forced(), false) << "the quit did not write the setting";
}

namespace {

// The share of pixels of `region` in which two pictures differ by more than a rounding.
double differingShare(const QImage &a, const QImage &b, const QRect &region)
{
    int differing = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            differing += test::channelDistance(a.pixel(x, y) | 0xFF000000, b.pixel(x, y) | 0xFF000000) > 24 ? 1 : 0;
    return double(differing) / double(region.width() * region.height());
}

// The settings window on its language page and the launcher as this process draws them in one
// language, over settings of its own.
struct LanguageViews {
    QImage settingsImage;
    QImage launcherImage;
    QList<QRect> sidebarRows;
    QList<QRect> languageRows;

    // The sidebar's titles; its symbols come from whichever icon theme each process finds.
    QRect sidebarTitles() const
    {
        QRect all;
        for (const QRect &row : sidebarRows)
            all |= row;
        return all.adjusted(40, 0, 0, 0);
    }

    static LanguageViews drawnIn(const QString &code)
    {
        const test::SeparateSettingsFolders folders;
        platform::Preferences(platform::Preferences::defaultPath()).set(QStringLiteral("tv.lang"), code);
        LanguageViews views;
        test::SettingsFixture settings(SettingsSection::language);
        settings.view->setAttribute(Qt::WA_DontShowOnScreen);
        settings.view->show();
        QCoreApplication::processEvents();
        views.settingsImage = settings.view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (const SettingsSidebarRow *row : settings.view->sidebarRows())
            views.sidebarRows << QRect(row->mapTo(settings.view.get(), QPoint(0, 0)), row->size());
        for (const PickRow *row : settings.view->page()->findChildren<PickRow *>())
            views.languageRows << QRect(row->mapTo(settings.view.get(), QPoint(0, 0)), row->size());
        KeyboardPanelView launcher(settings.session, settings.themeStore, settings.scheduler, {});
        launcher.setAttribute(Qt::WA_DontShowOnScreen);
        launcher.show();
        QCoreApplication::processEvents();
        views.launcherImage = launcher.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return views;
    }

    // The launcher's header beside its logo: the product's name and its tagline.
    static QRect launcherHeader()
    {
        const int left = int(KeyboardLayout::padding) + 60;
        const QSize size = KeyboardLayout::contentSize().toSize();
        return QRect(left, int(KeyboardLayout::padding), size.width() - left - 120, 60);
    }
};

} // namespace

// Chosen on the settings window's language page, a language takes over the window at once and
// the launcher shown next: their texts are drawn as this process draws them in that language.
TEST_F(TavrixAppX11, ALanguageChosenInTheSettingsTakesOverTheSettingsAndTheLauncher)
{
    ASSERT_TRUE(waitForHotkeys());
    const LanguageViews english = LanguageViews::drawnIn(QStringLiteral("en"));
    for (const char *code : {"de", "ru", "ja", "zh-Hant"}) {
        SCOPED_TRACE(code);
        const auto language = AppLanguages::fromRawValue(QString::fromLatin1(code));
        ASSERT_TRUE(language);
        QPoint origin;
        ASSERT_NO_FATAL_FAILURE(openSettingsFromTheStatusMenu(origin));
        const unsigned long window = *shownWindow(test::StatusMenuSettings::windowSize);
        m_display.clickAt(origin + english.sidebarRows.value(int(settings_section::allCases().indexOf(SettingsSection::language))).center());
        const auto &languages = AppLanguages::allCases();
        const QRect row = english.languageRows.value(int(std::find(languages.begin(), languages.end(), *language) - languages.begin()));
        ASSERT_TRUE(QRect(QPoint(0, 0), test::StatusMenuSettings::windowSize).contains(row)) << "the row lies outside the window";
        m_display.clickAt(origin + row.center());

        const LanguageViews expected = LanguageViews::drawnIn(QString::fromLatin1(code));
        QImage shown;
        const bool followed = waitUntil([&] {
            shown = m_display.image(window).convertToFormat(QImage::Format_ARGB32);
            return shown.size() == expected.settingsImage.size() && differingShare(shown, expected.settingsImage, expected.sidebarTitles()) < 0.01;
        });
        EXPECT_TRUE(followed) << "the settings sidebar is not the one of " << code;
        if (followed) {
            EXPECT_GT(differingShare(shown, english.settingsImage, expected.sidebarTitles()), 0.02) << "the sidebar still reads English";
        }
        Snapshot::keep(shown, QStringLiteral("app-settings-language-") + QString::fromLatin1(code));

        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !shownWindow(test::StatusMenuSettings::windowSize); }));
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
        ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";
        const unsigned long launcherWindow = *shownLauncher();
        const QRect header = LanguageViews::launcherHeader();
        QImage launcher;
        // The first paint may come well after the window is mapped on a loaded machine.
        const bool drawn = waitUntil([&] {
            launcher = m_display.image(launcherWindow).convertToFormat(QImage::Format_ARGB32);
            return launcher.size() == expected.launcherImage.size() && differingShare(launcher, expected.launcherImage, header) < 0.01;
        });
        EXPECT_TRUE(drawn) << "the launcher's tagline is not the one of " << code;
        if (drawn) {
            EXPECT_GT(differingShare(launcher, english.launcherImage, header), 0.02) << "the launcher's tagline still reads English";
        }
        Snapshot::keepOnDark(launcher, QStringLiteral("app-launcher-language-") + QString::fromLatin1(code));
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !shownLauncher(); }));
    }
}

TEST_F(TavrixAppClickFxX11, KeysTypedDuringATakeWithEffectsReachNeitherTheLogNorTheDiagnosticsReport)
{
    const QRect screen(0, 0, 1440, 900);
    FocusedTestWindow front(screen, 0x3060a0);
    unsigned long controlBar = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingTake(front, QRect(320, 220, 301, 201), controlBar));
    // The effects see the keys: the chord's pill comes up.
    ASSERT_TRUE(test::pillAfterChord(m_display, front, screen)) << "no keystroke pill";
    ASSERT_TRUE(XDisplay::postKeys({"down:Super_L", "down:k", "up:k", "up:Super_L", "down:Control_L", "down:e", "up:e", "up:Control_L",
                                    "down:z", "up:z", "down:q", "up:q", "down:x", "up:x", "down:j", "up:j", "down:v", "up:v",
                                    "down:Shift_L", "down:w", "up:w", "up:Shift_L", "down:Return", "up:Return"}));
    EXPECT_TRUE(front.waitForKeyPresses(12).contains(QStringLiteral("Return"))) << "the keys did not reach the window in front";
    const std::optional<QPoint> stop = redButton(controlBar);
    ASSERT_TRUE(stop) << "no Stop button";
    m_display.clickAt(*stop);
    ASSERT_TRUE(test::saveTakeInEditor(m_display, m_first.processId()));
    ASSERT_TRUE(AppProcess::waitForLogLine("capture.record ended: completed"));

    const QString exports = TestHome::path() + QStringLiteral("/exports");
    ASSERT_TRUE(QDir().mkpath(exports));
    QPoint origin;
    QByteArray report;
    ASSERT_NO_FATAL_FAILURE(exportReport(exports + QStringLiteral("/report.txt"), origin, report));
    EXPECT_TRUE(report.contains("[app] launch")) << "the report carries the recent log";
    const QByteArray log = AppProcess::log();
    for (const char *typed : {"⌃⇧⇥", "⇥", "⌘K", "⌃E", "zqxjv", "ZQXJV", "zqxjvW", "↩"}) {
        EXPECT_FALSE(log.contains(typed)) << "the log holds " << typed;
        EXPECT_FALSE(report.contains(typed)) << "the report holds " << typed;
    }
}
