#include "DAVev/GoToFolder/GoToFolderService.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/GoToFolder/ManualFolderWorker.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::FakeWorkspace;
using tavrix::test::LogCapture;
using tavrix::test::ManualFolderWorker;
using tavrix::test::TestHome;

namespace {

class GoToFolderServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + "/notes.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    bool open(const QString &text)
    {
        std::optional<bool> opened;
        service.open(text, [&](bool result) { opened = result; });
        EXPECT_TRUE(opened.has_value());
        return opened.value_or(false);
    }
    QStringList paths(const QString &text)
    {
        QStringList out;
        service.list(text, 8, [&](const QList<GoToFolderEntry> &entries, bool) {
            for (const GoToFolderEntry &entry : entries)
                out << entry.path;
        });
        return out;
    }

    const QString folder = TestHome::path() + QStringLiteral("/Projects");
    Preferences defaults{Preferences::defaultPath()};
    FakeWorkspace workspace;
    ManualFolderWorker worker{true};
    QStringList toasts;
    GoToFolderService service{{defaults, workspace, worker, [this](const QString &text, const QString &) { toasts << text; }}};
};

} // namespace

TEST_F(GoToFolderServiceTest, OpenTrimsExpandsRevealsAndRecordsTheTextAsTyped)
{
    EXPECT_TRUE(open(" \t~/Projects/notes.txt\t"));
    EXPECT_TRUE(open("~/Projects/"));
    EXPECT_TRUE(open(folder));
    EXPECT_EQ(workspace.journal, (QStringList{"reveal " + folder + "/notes.txt", "show folder " + folder + "/", "show folder " + folder}))
        << "a file is shown selected in its folder, never opened";
    EXPECT_EQ(service.recentPaths(), (QStringList{folder, folder + "/", folder + "/notes.txt"}));

    workspace.journal.clear();
    EXPECT_FALSE(open(" "));
    EXPECT_FALSE(open(folder + "/absent"));
    EXPECT_EQ(workspace.journal, QStringList());
    EXPECT_EQ(service.recentPaths().size(), 3) << "nothing recorded for what is not there";
}

TEST_F(GoToFolderServiceTest, ADeletedRecentIsNotListedButStaysStored)
{
    service.openEntry({folder + "/notes.txt", false});
    service.openEntry({folder, true});
    EXPECT_EQ(paths(""), (QStringList{folder, folder + "/notes.txt"}));
    QFile::remove(folder + "/notes.txt");
    EXPECT_EQ(paths("  "), QStringList{folder});
    EXPECT_EQ(service.recentPaths(), (QStringList{folder, folder + "/notes.txt"}));

    defaults.set(GoToFolderService::recentsKey, QStringLiteral("not a list"));
    EXPECT_EQ(paths(""), QStringList());
    service.openEntry({folder, true});
    EXPECT_EQ(service.recentPaths(), QStringList{folder});
}

TEST_F(GoToFolderServiceTest, WithoutAFileManagerAFolderGoesToItsApplicationAndAFailureIsShown)
{
    LogCapture log;
    workspace.fileManagerError = QStringLiteral("no file manager");
    EXPECT_TRUE(open(folder));
    EXPECT_EQ(workspace.journal, (QStringList{"show folder " + folder, "open " + folder}));
    EXPECT_EQ(toasts, QStringList());

    workspace.journal.clear();
    workspace.openSucceeds = false;
    EXPECT_TRUE(open(folder));
    service.openEntry({folder + "/notes.txt", false});
    EXPECT_EQ(workspace.journal, (QStringList{"show folder " + folder, "open " + folder, "reveal " + folder + "/notes.txt"}))
        << "a file is never handed to an application";
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(log.lines(Log::Level::error),
              (QStringList{"gotofolder: could not show " + folder + ": no file manager; no application",
                           "gotofolder: could not show " + folder + "/notes.txt: no file manager"}));
    EXPECT_EQ(service.recentPaths().front(), folder + "/notes.txt") << "recorded all the same";
}

TEST_F(GoToFolderServiceTest, OnlyTheNewestListIsAnsweredAndOlderWaitingRequestsAreSkipped)
{
    ManualFolderWorker slow;
    GoToFolderService slowService{{defaults, workspace, slow, {}}};
    QStringList answered;
    const auto listen = [&](const QString &name) {
        return [&answered, name](const QList<GoToFolderEntry> &entries, bool) {
            answered << name + QStringLiteral(":") + QString::number(entries.size());
        };
    };
    slowService.list(folder + "/", 8, listen("older"));
    slowService.list(folder + "/n", 8, listen("newer"));
    slowService.list(folder + "/no", 8, listen("newest"));
    slow.run(2);
    slow.run(0);
    slow.run(0);
    EXPECT_EQ(answered, QStringList{"newest:1"});

    slowService.list(folder + "/", 8, listen("first"));
    slowService.list(folder + "/x", 8, listen("second"));
    slow.run(1);
    slow.run(0);
    EXPECT_EQ(answered, (QStringList{"newest:1", "second:0"})) << "a result that comes late never replaces a newer list";
}
