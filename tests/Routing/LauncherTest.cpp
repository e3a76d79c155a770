#include "DAVev/Routing/Launcher.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::ApplicationInfo;
using tavrix::platform::RunningApplication;
using tavrix::test::FakeWorkspace;
using tavrix::test::LogCapture;
using tavrix::test::TestHome;

namespace {

QString touch(const QString &relative)
{
    const QString path = TestHome::path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile(path).open(QIODevice::WriteOnly);
    return path;
}

QString folder(const QString &relative)
{
    const QString path = TestHome::path() + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

class LauncherTest : public ::testing::Test {
protected:
    FakeWorkspace workspace;
    Launcher launcher{workspace};
    LogCapture log;

    QStringList lines() const
    {
        QStringList out;
        for (const auto &entry : log.entries())
            out << (entry.level == Log::Level::error ? QStringLiteral("✗ ") : QStringLiteral("· ")) + entry.message;
        return out;
    }
};

} // namespace

TEST(LauncherURL, NormalisesTypedAddresses)
{
    struct Case {
        const char *typed;
        const char *opened; // nullptr: not an address
    };
    const Case cases[] = {
        {"example.com", "https://example.com"},
        {"  example.com/docs?q=1 \n", "https://example.com/docs?q=1"},
        {"localhost:8080/path", "https://localhost:8080/path"},
        {"192.168.1.10:3000", "https://192.168.1.10:3000"},
        {"http://example.com", "http://example.com"},
        {"me.melnor.tavrix://open/x", "me.melnor.tavrix://open/x"},
        {"ftp://files.example.com/a", "ftp://files.example.com/a"},
        {"exa mple.com", nullptr},
        {"https://[::1", nullptr},
    };
    for (const Case &item : cases) {
        const auto url = Launcher::normalizedURL(QString::fromUtf8(item.typed));
        if (!item.opened) {
            EXPECT_FALSE(url) << item.typed;
            continue;
        }
        ASSERT_TRUE(url) << item.typed;
        EXPECT_EQ(url->toString(), QString::fromUtf8(item.opened)) << item.typed;
    }
}

TEST_F(LauncherTest, OpenURLAsksTheWorkspaceAndLogsOnlyFailures)
{
    EXPECT_TRUE(launcher.openURL(QStringLiteral("example.com")));
    EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("open url https://example.com")});
    EXPECT_TRUE(log.entries().empty());

    EXPECT_FALSE(launcher.openURL(QStringLiteral("exa mple.com")));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("✗ invalid URL")});

    workspace.openSucceeds = false;
    EXPECT_FALSE(launcher.openURL(QStringLiteral("example.com")));
    EXPECT_EQ(lines().last(), QStringLiteral("✗ open URL failed: no application"));
}

TEST(LauncherPaths, ExpandsTheTildeAndNamesTheLastComponent)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(Launcher::expandTilde(QStringLiteral("~")), home);
    EXPECT_EQ(Launcher::expandTilde(QStringLiteral("~/Apps/x.desktop")), home + QStringLiteral("/Apps/x.desktop"));
    EXPECT_EQ(Launcher::expandTilde(QStringLiteral("~root/x")), QStringLiteral("/root/x"));
    EXPECT_EQ(Launcher::expandTilde(QStringLiteral("~no-such-user-here/x")), QStringLiteral("~no-such-user-here/x"));
    EXPECT_EQ(Launcher::expandTilde(QStringLiteral("/a/~b")), QStringLiteral("/a/~b"));

    EXPECT_EQ(Launcher::lastPathComponent(QStringLiteral("/a/b/Calc.desktop")), QStringLiteral("Calc.desktop"));
    EXPECT_EQ(Launcher::lastPathComponent(QStringLiteral("/a/b/")), QStringLiteral("b"));
    EXPECT_EQ(Launcher::lastPathComponent(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(LauncherPaths, FolderTargetResolvesLinksAndTrailingSlashes)
{
    const QString real = folder(QStringLiteral("Projects/real"));
    const QString link = TestHome::path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(real, link));
    const QString canonical = QFileInfo(real).canonicalFilePath();
    EXPECT_EQ(Launcher::folderTarget(real), canonical);
    EXPECT_EQ(Launcher::folderTarget(real + QLatin1Char('/')), canonical);
    EXPECT_EQ(Launcher::folderTarget(link), canonical);
    EXPECT_EQ(Launcher::folderTarget(link + QLatin1Char('/')), canonical);
    EXPECT_EQ(Launcher::folderTarget(QStringLiteral("/")), QStringLiteral("/"));
}

TEST_F(LauncherTest, ToggleAppLaunchesBringsForwardOrHides)
{
    const QString entry = touch(QStringLiteral("apps/org.example.Calc.desktop"));
    workspace.entries[entry] = ApplicationInfo{QStringLiteral("org.example.Calc"), entry, QStringLiteral("Calc"), {}};
    RunningApplication calc{100, QStringLiteral("org.example.Calc"), {}, QStringLiteral("Calc"), QStringLiteral("calc"), false};
    RunningApplication other{200, QStringLiteral("org.example.Other"), {}, QStringLiteral("Other"), {}, true};

    struct Case {
        const char *state;
        std::vector<RunningApplication> running;
        QString journal;
        QString line;
    };
    RunningApplication calcInFront = calc;
    calcInFront.isActive = true;
    const Case cases[] = {
        {"not running", {other}, QStringLiteral("launch ") + entry, QStringLiteral("· launch org.example.Calc.desktop")},
        {"behind", {other, calc}, QStringLiteral("activate 100"), QStringLiteral("· reopen org.example.Calc.desktop")},
        {"in front", {calcInFront}, QStringLiteral("hide 100"), QStringLiteral("· hide org.example.Calc.desktop")},
    };
    for (const Case &item : cases) {
        workspace.running = item.running;
        workspace.journal.clear();
        log.clear();
        launcher.toggleApp(entry);
        EXPECT_EQ(workspace.journal, QStringList{item.journal}) << item.state;
        EXPECT_EQ(lines(), QStringList{item.line}) << item.state;
    }
}

TEST_F(LauncherTest, RunningApplicationsMatchByEntryFileIdOrWindowClass)
{
    const QString entry = touch(QStringLiteral("apps/org.example.Calc.desktop"));
    const ApplicationInfo info{QStringLiteral("org.example.Calc"), entry, QStringLiteral("Calc"), {}};
    ApplicationInfo withClass = info;
    withClass.startupWmClass = QStringLiteral("CalcWindow");
    const QString unclean = TestHome::path() + QStringLiteral("/apps/./../apps/org.example.Calc.desktop");

    struct Case {
        const char *why;
        RunningApplication running;
        std::optional<ApplicationInfo> entry;
        bool matches;
    };
    const Case cases[] = {
        {"started from the same entry file, other id", {1, QStringLiteral("x"), unclean, {}, {}, false}, info, true},
        {"same entry file, entry unreadable", {1, {}, entry, {}, {}, false}, std::nullopt, true},
        {"same desktop id, installed elsewhere", {1, QStringLiteral("org.example.Calc"), QStringLiteral("/usr/share/applications/org.example.Calc.desktop"), {}, {}, false}, info, true},
        {"declared window class", {1, {}, {}, QStringLiteral("CalcWindow"), {}, false}, withClass, true},
        {"declared class differs", {1, {}, {}, QStringLiteral("org.example.calc"), {}, false}, withClass, false},
        {"class is the id in another case", {1, {}, {}, QStringLiteral("Org.Example.Calc"), {}, false}, info, true},
        {"nothing in common", {1, QStringLiteral("other"), {}, QStringLiteral("Other"), {}, false}, info, false},
        {"entry unreadable, other file", {1, QStringLiteral("org.example.Calc"), {}, {}, {}, false}, std::nullopt, false},
    };
    for (const Case &item : cases)
        EXPECT_EQ(Launcher::matches(item.running, item.entry, entry), item.matches) << item.why;
}

TEST_F(LauncherTest, ToggleAppReportsMissingEntriesAndFailedLaunches)
{
    launcher.toggleApp(TestHome::path() + QStringLiteral("/apps/Gone.desktop"));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("✗ app does not exist: Gone.desktop")});
    EXPECT_TRUE(workspace.journal.isEmpty());

    log.clear();
    const QString entry = touch(QStringLiteral("apps/Broken.desktop"));
    workspace.launchError = QStringLiteral("Failed to execute child process “nope”");
    launcher.toggleApp(entry);
    // The launch line comes first, as the launch is asked for; its failure follows.
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("· launch Broken.desktop"),
                                    QStringLiteral("✗ launch Broken.desktop: Failed to execute child process “nope”")}));
}

TEST_F(LauncherTest, ToggleAppExpandsTheTilde)
{
    touch(QStringLiteral("Calc.desktop"));
    launcher.toggleApp(QStringLiteral("~/Calc.desktop"));
    EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("launch ") + TestHome::path() + QStringLiteral("/Calc.desktop")});
}

TEST_F(LauncherTest, ToggleFileHidesItsDefaultApplicationWhenInFrontElseOpens)
{
    const QString document = touch(QStringLiteral("Documents/report.txt"));
    const QString editorEntry = QStringLiteral("/usr/share/applications/org.example.Editor.desktop");
    workspace.defaults[document] = ApplicationInfo{QStringLiteral("org.example.Editor"), editorEntry, QStringLiteral("Editor"), {}};
    RunningApplication editor{300, QStringLiteral("org.example.Editor"), {}, {}, {}, true};

    workspace.running = {editor};
    launcher.toggleFile(document);
    EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("hide 300")});
    EXPECT_EQ(lines(), QStringList{QStringLiteral("· hide file report.txt")});

    workspace.journal.clear();
    log.clear();
    workspace.running.front().isActive = false;
    launcher.toggleFile(document);
    EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("open ") + document});
    EXPECT_EQ(lines(), QStringList{QStringLiteral("· open file report.txt")});

    log.clear();
    launcher.toggleFile(TestHome::path() + QStringLiteral("/Documents/missing.txt"));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("✗ file does not exist: missing.txt")});
}

TEST_F(LauncherTest, ToggleFileWithoutADefaultApplicationOpensAndReportsTheFailure)
{
    const QString document = touch(QStringLiteral("odd.xyz"));
    workspace.running = {RunningApplication{1, QStringLiteral("any"), {}, {}, {}, true}};
    workspace.openSucceeds = false;
    launcher.toggleFile(document);
    EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("open ") + document});
    EXPECT_EQ(lines(), QStringList{QStringLiteral("✗ open odd.xyz: no application")});
}

TEST_F(LauncherTest, ToggleFinderOpensAFolderWindowOnTheResolvedFolder)
{
    const QString real = folder(QStringLiteral("Projects/Tavrix"));
    const QString link = TestHome::path() + QStringLiteral("/tv");
    ASSERT_TRUE(QFile::link(real, link));
    const QString canonical = QFileInfo(real).canonicalFilePath();

    for (const QString &path : {real, real + QLatin1Char('/'), link}) {
        workspace.journal.clear();
        log.clear();
        launcher.toggleFinder(path);
        EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("show folder ") + canonical});
        EXPECT_EQ(lines(), QStringList{QStringLiteral("· finder opened Tavrix")});
    }
}

TEST_F(LauncherTest, ToggleFinderFallsBackToTheDefaultApplication)
{
    const QString path = folder(QStringLiteral("Projects/a \"quoted\\ name"));
    workspace.fileManagerError = QStringLiteral("The name org.freedesktop.FileManager1 was not provided by any .service files");
    launcher.toggleFinder(path);
    EXPECT_EQ(workspace.journal, (QStringList{QStringLiteral("show folder ") + QFileInfo(path).canonicalFilePath(),
                                              QStringLiteral("open ") + path}));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("✗ finder toggle failed: The name org.freedesktop.FileManager1 was not "
                                                   "provided by any .service files"),
                                    QStringLiteral("· open folder (fallback) a \"quoted\\ name")}));
}

TEST_F(LauncherTest, ToggleFinderOpensFilesAndReportsMissingPaths)
{
    const QString file = touch(QStringLiteral("Projects/plan.md"));
    launcher.toggleFinder(file);
    EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("open ") + file});
    EXPECT_EQ(lines(), QStringList{QStringLiteral("· open file plan.md")});

    log.clear();
    launcher.toggleFinder(TestHome::path() + QStringLiteral("/Nowhere"));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("✗ folder does not exist: Nowhere")});
}

TEST_F(LauncherTest, OpenReportsAMissingPath)
{
    EXPECT_FALSE(launcher.open(TestHome::path() + QStringLiteral("/gone.txt")));
    EXPECT_EQ(lines(), QStringList{QStringLiteral("✗ path does not exist: gone.txt")});
    EXPECT_TRUE(launcher.open(touch(QStringLiteral("here.txt"))));
}

// A key whose file, folder or application cannot be opened tells the user why; the toggles that
// work tell nothing.
TEST_F(LauncherTest, AToggleThatCannotOpenWhatItNamesTellsTheUser)
{
    QStringList told;
    launcher.onFailure = [&](const QString &text) { told << text; };
    const QString file = touch(QStringLiteral("Work/plan.md"));
    const QString place = folder(QStringLiteral("Work/Place"));
    const QString app = touch(QStringLiteral("apps/Editor.desktop"));
    const QString gone = TestHome::path() + QStringLiteral("/Work/gone");
    const struct Case {
        const char *name;
        std::function<void()> setUp;
        std::function<void()> toggle;
        QString told;
    } cases[] = {
        {"a file", [] {}, [&] { launcher.toggleFile(file); }, {}},
        {"a missing file", [] {}, [&] { launcher.toggleFile(gone); }, QStringLiteral("“gone” could not be opened: it no longer exists. Bind the key again.")},
        {"a file nothing opens", [&] { workspace.openSucceeds = false; }, [&] { launcher.toggleFile(file); },
         QStringLiteral("“plan.md” could not be opened: no application is set to open it, or it did not start.")},
        {"a folder", [] {}, [&] { launcher.toggleFinder(place); }, {}},
        {"a missing folder", [] {}, [&] { launcher.toggleFinder(gone); }, QStringLiteral("“gone” could not be opened: it no longer exists. Bind the key again.")},
        {"a folder no file manager shows and nothing opens",
         [&] {
             workspace.fileManagerError = QStringLiteral("no file manager");
             workspace.openSucceeds = false;
         },
         [&] { launcher.toggleFinder(place); }, QStringLiteral("“Place” could not be opened: no application is set to open it, or it did not start.")},
        {"a file on a folder key nothing opens", [&] { workspace.openSucceeds = false; }, [&] { launcher.toggleFinder(file); },
         QStringLiteral("“plan.md” could not be opened: no application is set to open it, or it did not start.")},
        {"a missing application", [] {}, [&] { launcher.toggleApp(gone); }, QStringLiteral("“gone” could not be opened: it no longer exists. Bind the key again.")},
        {"an application that does not start", [&] { workspace.launchError = QStringLiteral("no such program"); }, [&] { launcher.toggleApp(app); },
         QStringLiteral("“Editor.desktop” could not be opened: no application is set to open it, or it did not start.")},
    };
    for (const Case &item : cases) {
        told.clear();
        workspace.openSucceeds = true;
        workspace.fileManagerError.reset();
        workspace.launchError.reset();
        item.setUp();
        item.toggle();
        EXPECT_EQ(told, item.told.isEmpty() ? QStringList() : QStringList{item.told}) << item.name;
    }
}
