#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Launcher/BindingPickerView.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/PanelController.h"
#include "tests/Support/AuthenticatorAppFixture.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/RestingWindow.h"
#include "tests/Support/Snapshot.h"

#include <gmock/gmock.h>

#include <functional>
#include <utility>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::FocusedTestWindow;
using tavrix::test::PaintedWindow;
using tavrix::test::patienceMs;
using tavrix::test::Snapshot;
using tavrix::test::XDisplay;

namespace {

// The real application over the test's data folder, with the keyring and buses it expects.
class TavrixStoresX11 : public test::AuthenticatorAppFixture {
protected:
    // Types `host` (letters and dots) into the panel's address field and presses Return: the
    // width of the toast that answers, once it has come to its size.
    std::optional<int> addAndReadToast(unsigned long panel, const QString &host, const QString &snapshot)
    {
        QStringList keys;
        for (const QChar c : host) {
            const QString key = c == u'.' ? QStringLiteral("period") : QString(c);
            keys << "down:" + key << "up:" + key;
        }
        keys << "down:Return" << "up:Return";
        if (!XDisplay::postKeys(keys))
            return std::nullopt;
        std::optional<unsigned long> toast;
        if (!QTest::qWaitFor([&] { return (toast = shownWindowOtherThan(panel)).has_value(); }, patienceMs))
            return std::nullopt;
        int width = 0;
        const bool settled = QTest::qWaitFor(
            [&] {
                QTest::qWait(100);
                return std::exchange(width, m_display.geometry(*toast).width()) == m_display.geometry(*toast).width();
            },
            patienceMs);
        if (!settled)
            return std::nullopt;
        Snapshot::keep(m_display.image(*toast), snapshot);
        return width;
    }

    // The launcher by a double tap of left Alt; given again when the engine did not take it.
    // The log tells a tap taken at once: one given again while a slow machine still brings the
    // launcher would put it away.
    std::optional<unsigned long> showLauncher() const
    {
        const QSize size = PanelController::windowSize(1.0, false);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const qsizetype shows = AppProcess::log().count("[panel] show");
            if (!XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}))
                return std::nullopt;
            if (!QTest::qWaitFor([&] { return AppProcess::log().count("[panel] show") > shows; }, patienceMs))
                continue;
            std::optional<unsigned long> launcher;
            return QTest::qWaitFor([&] { return (launcher = shownWindow(size)).has_value(); }, patienceMs) ? launcher : std::nullopt;
        }
        return std::nullopt;
    }

    // Clicks the number row's key `column` (0 is 1), which has no binding, and binds it through
    // the picker's web row to `host`, as a user does. False when a window did not come.
    bool bindNumberKeyToAddress(unsigned long launcher, int column, const QString &host)
    {
        // The picker's size and where its web row sits: the same view laid out here.
        BindingPickerView probe(QStringLiteral("2"), {}, [](const ActionRef &, const QString &) {}, [] {});
        probe.setAttribute(Qt::WA_DontShowOnScreen);
        probe.show();
        using namespace KeyboardLayout;
        if (test::restingImage(m_display, launcher).isNull())
            return false;
        const QPoint card = m_display.geometry(launcher).topLeft();
        m_display.clickAt(card + QPointF(padding + column * (keyWidth(0) + gap) + keyWidth(0) / 2, padding + headerHeight + keyHeight / 2).toPoint());
        std::optional<unsigned long> picker;
        if (!QTest::qWaitFor([&] { return (picker = shownWindow(probe.size())).has_value(); }, patienceMs))
            return false;
        QPoint webRow;
        for (const QAbstractButton *row : probe.findChildren<QAbstractButton *>())
            if (row->text() == L("binding.cat.web.title"))
                webRow = row->mapTo(&probe, row->rect().center());
        if (webRow.isNull() || test::restingImage(m_display, *picker).isNull())
            return false;
        // The row's click gives the address field the keyboard at once: the typing follows it.
        m_display.clickAt(m_display.geometry(*picker).topLeft() + webRow);
        QStringList keys;
        for (const QChar c : host) {
            const QString key = c == u'.' ? QStringLiteral("period") : QString(c);
            keys << "down:" + key << "up:" + key;
        }
        keys << "down:Return" << "up:Return";
        return XDisplay::postKeys(keys)
               && QTest::qWaitFor([&] { return !m_display.isViewable(*picker); }, patienceMs);
    }

    // A window of the application other than `launcher` and the picker, once the screen shows
    // it: the toast, which the launcher does not cover. `screen` is the screen before it came.
    bool waitForToast(unsigned long launcher, const QImage &screen)
    {
        std::optional<unsigned long> toast;
        if (!QTest::qWaitFor([&] { return (toast = shownWindowOtherThan(launcher)).has_value(); }, patienceMs))
            return false;
        const QRect place = m_display.geometry(*toast);
        return QTest::qWaitFor([&] { return PaintedWindow::rootPixels(m_display.get(), place) != screen.copy(place); }, patienceMs);
    }

    QImage screen() const { return PaintedWindow::rootPixels(m_display.get(), QRect(0, 0, 1440, 900)); }

    static QByteArray bindingsFile()
    {
        QFile file(AppPaths::bindingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray favoritesFile()
    {
        QFile file(test::TestHome::dataFolder() + "/favorites.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// A favourite that cannot be saved is not said to be added; it is written at the quit once it
// can be, and is there at the next start.
TEST_F(TavrixStoresX11, AFavouriteThatCannotBeSavedIsSaidAndTheQuitWritesIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForHotkeys(1));
    std::optional<int> failedToast;
    {
        FocusedTestWindow front;
        m_display.movePointer(QPoint(700, 450));
        const std::optional<unsigned long> panel = showBookmarkPanel(front);
        ASSERT_TRUE(panel) << "Left Alt+C showed no panel";
        const test::BlockedDataFolder blocked;
        failedToast = addAndReadToast(*panel, "kept.example", "favorites-not-saved-toast");
        ASSERT_TRUE(failedToast) << "no toast answered the add";
    }
    EXPECT_FALSE(favoritesFile().contains("kept.example"));
    EXPECT_EQ(AppProcess::terminate(m_app), 0);
    EXPECT_TRUE(favoritesFile().contains("kept.example")) << "the quit did not write the favourite";

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForHotkeys(2));
    FocusedTestWindow front;
    const std::optional<unsigned long> panel = showBookmarkPanel(front);
    ASSERT_TRUE(panel) << "Left Alt+C showed no panel after the restart";
    const std::optional<int> addedToast = addAndReadToast(*panel, "next.example", "favorites-added-toast");
    ASSERT_TRUE(addedToast);
    EXPECT_GT(*failedToast, *addedToast) << "the failure's toast says more than the success's";
    EXPECT_TRUE(QTest::qWaitFor([] { return favoritesFile().contains("next.example"); }, patienceMs));
    EXPECT_TRUE(favoritesFile().contains("kept.example"));
}

// Instances with different runtime folders pass the single-instance lock; the data folder's
// lock keeps the second from writing the first one's stores, whatever a file in the folder
// named like an earlier version's lock has become.
TEST_F(TavrixStoresX11, ASecondInstanceOverTheSameDataFolderSaysWhyAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
    QTemporaryDir otherRuntime;
    ASSERT_TRUE(QFile::setPermissions(otherRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment elsewhere = environment();
    elsewhere.insert("XDG_RUNTIME_DIR", otherRuntime.path());
    const QString lockFile = test::TestHome::dataFolder() + "/tavrix.lock";
    const std::pair<const char *, std::function<bool()>> obstacles[] = {
        {"as the first left it", [] { return true; }},
        {"a folder", [&] { return (!QFileInfo::exists(lockFile) || QFile::remove(lockFile)) && QDir().mkpath(lockFile); }},
        {"a link", [&] { return QDir(lockFile).removeRecursively() && QFile::link(otherRuntime.path() + "/elsewhere", lockFile); }},
    };
    for (const auto &[name, place] : obstacles) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(place());
        QProcess second;
        second.setProcessEnvironment(elsewhere);
        second.start(m_install.path() + "/bin/tavrix", {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, patienceMs));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_THAT(second.readAllStandardError().toStdString(),
                    testing::HasSubstr("Tavrix: another Tavrix is running with the data folder " + test::TestHome::dataFolder().toStdString()));
        EXPECT_EQ(m_app.state(), QProcess::Running) << "the first goes on";
    }
}

// Two instances with data and runtime folders of their own would still share the preferences
// of one config folder: the second says why and ends, and the first goes on.
TEST_F(TavrixStoresX11, ASecondInstanceWithItsOwnDataFolderButTheSameSettingsFolderEnds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
    QTemporaryDir otherRuntime;
    QTemporaryDir otherData;
    ASSERT_TRUE(QFile::setPermissions(otherRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment elsewhere = environment();
    elsewhere.insert("XDG_RUNTIME_DIR", otherRuntime.path());
    elsewhere.insert("XDG_DATA_HOME", otherData.path());
    QProcess second;
    second.setProcessEnvironment(elsewhere);
    second.start(m_install.path() + "/bin/tavrix", {});
    const bool ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, patienceMs);
    if (!ended) {
        second.terminate();
        second.waitForFinished(patienceMs);
    }
    ASSERT_TRUE(ended) << "the second instance runs beside the first over one preferences.json";
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_THAT(second.readAllStandardError().toStdString(),
                testing::HasSubstr("Tavrix: another Tavrix is running with the settings folder " + environment().value("XDG_CONFIG_HOME").toStdString()));
    EXPECT_EQ(m_app.state(), QProcess::Running) << "the first goes on";
}

// A key bound while the data folder takes no writes is said to be unsaved, kept, written by
// itself once the folder takes writes again, and a key bound then is written by the quit.
TEST_F(TavrixStoresX11, AKeyBoundWhenItCannotBeSavedIsSaidAndWrittenOnceThereIsRoomAndAtQuit)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitForHotkeys(1));
    FocusedTestWindow front;
    m_display.movePointer(QPoint(700, 450));
    const std::optional<unsigned long> launcher = showLauncher();
    ASSERT_TRUE(launcher) << "a double tap of left Alt showed no launcher";
    QTest::qWait(1000);
    const QImage before = screen();
    {
        const test::BlockedDataFolder blocked;
        ASSERT_TRUE(bindNumberKeyToAddress(*launcher, 1, "kept.example")) << "the picker did not bind key 2";
        ASSERT_TRUE(waitForToast(*launcher, before)) << "nothing the user could see said that the key was not saved";
    }
    EXPECT_FALSE(bindingsFile().contains("kept.example"));
    EXPECT_TRUE(QTest::qWaitFor([] { return bindingsFile().contains("kept.example"); }, patienceMs))
        << "the key was not written once the folder took writes again";
    // The log's lines of the blocked time are lost with the folder; its first line after is this,
    // written just after the file.
    EXPECT_TRUE(QTest::qWaitFor([] { return AppProcess::log().contains("[store] bindings.json saved again"); }, patienceMs));

    const std::optional<unsigned long> again = m_display.isViewable(*launcher) ? launcher : showLauncher();
    ASSERT_TRUE(again) << "the launcher did not come back";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownWindowOtherThan(*again); }, patienceMs)) << "the first toast stayed";
    const QImage beforeQuit = screen();
    {
        const test::BlockedDataFolder blocked;
        ASSERT_TRUE(bindNumberKeyToAddress(*again, 2, "quit.example")) << "the picker did not bind key 3";
        ASSERT_TRUE(waitForToast(*again, beforeQuit));
    }
    EXPECT_FALSE(bindingsFile().contains("quit.example"));
    EXPECT_EQ(AppProcess::terminate(m_app), 0);
    EXPECT_TRUE(bindingsFile().contains("quit.example")) << "the quit did not write the key";
    EXPECT_TRUE(bindingsFile().contains("kept.example"));
}
