#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Help/DiagnosticsExport.h"
#include "Platform/Files/AtomicFile.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::LogCapture;
using tavrix::test::TestHome;

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A machine whose log names a file in the (temporary) home folder.
struct Machine {
    int permissionProbes = 0;

    DiagnosticsCenter::Sources sources()
    {
        DiagnosticsCenter::Sources s;
        s.now = [] { return QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC); };
        s.permissions = [this] {
            ++permissionProbes;
            return std::vector<DiagnosticPermissionSnapshot>{{"location", true}};
        };
        s.displays = [] { return std::vector<DiagnosticDisplaySnapshot>{{"display-1", 1920, 1080, 1.0}}; };
        s.appVersion = [] { return QStringLiteral("1.0.0"); };
        s.appBuild = [] { return QStringLiteral("7"); };
        s.operatingSystem = [] { return QStringLiteral("Debian GNU/Linux 12"); };
        s.architecture = [] { return QStringLiteral("x86_64"); };
        s.locale = [] { return QStringLiteral("en_GB"); };
        s.timeZone = [] { return QStringLiteral("UTC"); };
        s.systemUptime = [] { return 12.0; };
        s.recentLogs = [](int) {
            return QStringList{QStringLiteral("2025-03-14 09:26:50.000 \u00B7 [markdown] opened ") + TestHome::path() +
                               QStringLiteral("/notes/plan.md")};
        };
        return s;
    }
};

struct Fixture {
    Machine machine;
    DiagnosticsCenter center{machine.sources()};
    QString folder = TestHome::path() + QStringLiteral("/exports");
    QStringList proposed;
    std::optional<DiagnosticsExport::Choice> answer;
    std::function<void()> beforeAnswer = [] {};

    Fixture() { EXPECT_FALSE(platform::AtomicFile::ensureFolder(folder).has_value()); }

    DiagnosticsExport::Chooser chooser()
    {
        return [this](const QString &name, const QString &start, QWidget *) {
            proposed << name << start;
            beforeAnswer();
            return answer;
        };
    }

    std::optional<DiagnosticsExport::Result> run() { return DiagnosticsExport::run(center, chooser(), nullptr); }
};

} // namespace

TEST(DiagnosticsExport, TheProposedNameCarriesTheLocalTime)
{
    EXPECT_EQ(DiagnosticsExport::proposedFileName(QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53))),
              QStringLiteral("Tavrix-Diagnostics-2025-03-14_09-26-53.txt"));
}

TEST(DiagnosticsExport, EveryMentionOfTheHomeFolderBecomesATilde)
{
    struct Case {
        const char *report;
        const char *expected;
    };
    const Case cases[] = {
        {"opened /srv/ann/notes.md", "opened ~/notes.md"},
        {"cwd=/srv/ann\n", "cwd=~\n"},
        {"/srv/ann/a and /srv/ann/b", "~/a and ~/b"},
        {"(/srv/ann)", "(~)"},
        {"/srv/anna/file stays", "/srv/anna/file stays"},
        {"/srv/ann.bak stays", "/srv/ann.bak stays"},
        {"no path at all", "no path at all"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiagnosticsExport::withoutHome(QString::fromUtf8(c.report), QStringLiteral("/srv/ann/")), QString::fromUtf8(c.expected))
            << c.report;
    EXPECT_EQ(DiagnosticsExport::withoutHome(QStringLiteral("/etc/passwd"), QStringLiteral("/")), QStringLiteral("/etc/passwd"));
}

TEST(DiagnosticsExport, WritesTheReportOwnerOnlyWithoutTheHomeFolder)
{
    ASSERT_FALSE(TestHome::path().startsWith(QStringLiteral("/home/")));
    Fixture f;
    const QString path = f.folder + QStringLiteral("/report.txt");
    f.answer = DiagnosticsExport::Choice{path, false};

    EXPECT_EQ(f.run(), DiagnosticsExport::Result::success);

    ASSERT_EQ(f.proposed.size(), 2);
    EXPECT_TRUE(f.proposed[0].startsWith(QStringLiteral("Tavrix-Diagnostics-")));
    EXPECT_TRUE(f.proposed[0].endsWith(QStringLiteral(".txt")));
    EXPECT_EQ(f.proposed[1], TestHome::path());
    EXPECT_EQ(f.machine.permissionProbes, 1);
    const QString expected = DiagnosticsCenter::report(f.center.snapshot(false)).replace(TestHome::path(), QStringLiteral("~"));
    EXPECT_TRUE(expected.contains(QStringLiteral("opened ~/notes/plan.md")));
    EXPECT_EQ(contentsOf(path), expected.toUtf8());
    EXPECT_FALSE(contentsOf(path).contains(TestHome::path().toUtf8()));
    EXPECT_EQ(test::modeOf(path), 0600u);
    EXPECT_EQ(QDir(f.folder).entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
}

TEST(DiagnosticsExport, CancellingWritesNothingAndLogsNothing)
{
    Fixture f;
    const LogCapture log;
    EXPECT_EQ(f.run(), std::nullopt);
    EXPECT_TRUE(QDir(f.folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(log.lines(Log::Level::error).isEmpty());
}

TEST(DiagnosticsExport, AFolderThatCannotBeWrittenFailsWithALogLine)
{
    Fixture f;
    const QString blocker = f.folder + QStringLiteral("/not-a-folder");
    writeFile(blocker, "x");
    f.answer = DiagnosticsExport::Choice{blocker + QStringLiteral("/report.txt"), false};
    const LogCapture log;

    EXPECT_EQ(f.run(), DiagnosticsExport::Result::failure);

    const QStringList errors = log.lines(Log::Level::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("diagnostics: export failed: "))) << errors[0].toStdString();
    EXPECT_EQ(contentsOf(blocker), QByteArray("x"));
}

TEST(DiagnosticsExport, AnExistingFileIsReplacedOnlyWhenTheUserConfirmed)
{
    struct Case {
        const char *name;
        bool replaceConfirmed;
        std::optional<DiagnosticsExport::Result> result;
        bool keepsTheOldFile;
    };
    const Case cases[] = {
        {"confirmed in the dialog", true, DiagnosticsExport::Result::success, false},
        {"appeared after the dialog", false, DiagnosticsExport::Result::failure, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.folder += QStringLiteral("/") + QString::fromLatin1(c.name);
        ASSERT_FALSE(platform::AtomicFile::ensureFolder(f.folder).has_value());
        const QString path = f.folder + QStringLiteral("/report.txt");
        f.answer = DiagnosticsExport::Choice{path, c.replaceConfirmed};
        f.beforeAnswer = [&] { writeFile(path, "earlier"); };
        EXPECT_EQ(f.run(), c.result);
        EXPECT_EQ(contentsOf(path) == "earlier", c.keepsTheOldFile);
        EXPECT_EQ(QDir(f.folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}
