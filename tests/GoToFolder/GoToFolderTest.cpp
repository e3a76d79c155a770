#include "DAVev/GoToFolder/GoToFolder.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavrix;
using tavrix::test::TestHome;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A small tree in the test's home:
//   Documents/ docs/ many/ .config/ .cache doc.txt report.pdf link-to-docs -> docs broken -> nowhere
// with many/ holding 3 folders and 20 files whose names begin with "m".
class GoToFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *folder : {"Documents", "docs", ".config", "many/m-dir-1", "many/m-dir-2", "many/m-dir-3"})
            ASSERT_TRUE(QDir().mkpath(tree + '/' + folder));
        for (const char *file : {".cache", "doc.txt", "report.pdf"})
            touch(tree + '/' + file);
        for (int i = 20; i >= 1; --i)
            touch(tree + QStringLiteral("/many/m-file-%1").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(QFile::link(tree + "/docs", tree + "/link-to-docs"));
        ASSERT_TRUE(QFile::link(tree + "/nowhere", tree + "/broken"));
        // The working folder must play no role.
        ASSERT_TRUE(QDir::setCurrent(tree + "/docs"));
    }
    void TearDown() override { QDir::setCurrent(QStringLiteral("/")); }

    // "name/" for a folder, "name" for anything else.
    static QStringList shown(const QList<GoToFolderEntry> &entries)
    {
        QStringList names;
        for (const GoToFolderEntry &entry : entries)
            names << entry.name() + (entry.isDir ? QStringLiteral("/") : QString());
        return names;
    }

    const QString tree = TestHome::path() + QStringLiteral("/tree");
};

} // namespace

TEST_F(GoToFolderTest, CompletesTheLastComponentInItsFolder)
{
    struct Case {
        QString typed;
        int limit;
        QStringList expected;
    };
    const QString relative = tree.mid(1); // the tree's path without its leading "/"
    const Case cases[] = {
        {QString(), 8, {}},
        {QStringLiteral(" \t "), 8, {}},
        {tree + "/", 20, {"docs/", "Documents/", "link-to-docs/", "many/", "broken", "doc.txt", "report.pdf"}},
        {tree + "//", 20, {"docs/", "Documents/", "link-to-docs/", "many/", "broken", "doc.txt", "report.pdf"}},
        {tree + "/doc", 8, {"docs/", "Documents/", "doc.txt"}},
        {tree + "/DOC", 8, {"docs/", "Documents/", "doc.txt"}},
        {"\t " + tree + "/rep  ", 8, {"report.pdf"}},
        {tree + "/.c", 8, {".config/", ".cache"}},
        {tree + "/.C", 8, {".config/", ".cache"}},
        {tree + "/report.pdf/", 8, {}},
        {tree + "/absent/x", 8, {}},
        {relative + "/rep", 8, {"report.pdf"}},
        {"~/tree/do", 8, {"docs/", "Documents/", "doc.txt"}},
        {tree + "/many/m", 8, {"m-dir-1/", "m-dir-2/", "m-dir-3/", "m-file-01", "m-file-02", "m-file-03", "m-file-04", "m-file-05"}},
        {tree + "/many/m", 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(GoToFolder::completions(c.typed, c.limit)), c.expected) << c.typed.toStdString();

    const QList<GoToFolderEntry> joined = GoToFolder::completions(relative + "/rep", 8);
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined.front().path, tree + "/report.pdf") << "a relative folder is taken against /";
    EXPECT_EQ(GoToFolder::completions(tree + "//rep", 8).front().path, tree + "/report.pdf") << "one slash between folder and name";
}

TEST_F(GoToFolderTest, TextWithoutASlashCompletesAgainstTheRoot)
{
    const QList<GoToFolderEntry> root = GoToFolder::completions(QStringLiteral("/"), 1000);
    ASSERT_FALSE(root.isEmpty());
    bool filesBegan = false;
    for (const GoToFolderEntry &entry : root) {
        EXPECT_FALSE(entry.name().startsWith('.')) << entry.path.toStdString();
        EXPECT_EQ(entry.path, "/" + entry.name());
        EXPECT_FALSE(filesBegan && entry.isDir) << "folders first: " << entry.path.toStdString();
        filesBegan = filesBegan || !entry.isDir;
    }
    const QString first = root.front().name();
    const QList<GoToFolderEntry> typed = GoToFolder::completions(first.left(2), 1000);
    ASSERT_FALSE(typed.isEmpty());
    for (const GoToFolderEntry &entry : typed)
        EXPECT_TRUE(root.contains(entry)) << entry.path.toStdString() << " is not in the root";
}

TEST_F(GoToFolderTest, AnUnreadableFolderGivesNothing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    ASSERT_TRUE(QFile::setPermissions(tree + "/many", QFileDevice::Permissions()));
    EXPECT_EQ(shown(GoToFolder::completions(tree + "/many/", 8)), QStringList());
    QFile::setPermissions(tree + "/many", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(GoToFolderTest, ExpandsTheTildeOfTheHomeAndOfAUser)
{
    struct Case {
        QString typed;
        QString expanded;
    };
    const Case cases[] = {
        {"~", TestHome::path()},
        {"~/a/b", TestHome::path() + "/a/b"},
        {"~root/x", "/root/x"},
        {"~no-such-user-here/x", "~no-such-user-here/x"},
        {"/a/~/b", "/a/~/b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GoToFolder::expandTilde(c.typed), c.expanded) << c.typed.toStdString();
}

TEST_F(GoToFolderTest, RecentsHoldTenNewestFirstAndOnlyPresentPathsAreListed)
{
    QStringList stored;
    for (int i = 1; i <= 11; ++i)
        stored = GoToFolder::withRecent(stored, QString::number(i));
    EXPECT_EQ(stored, (QStringList{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
    stored = GoToFolder::withRecent(stored, "5");
    EXPECT_EQ(stored, (QStringList{"5", "11", "10", "9", "8", "7", "6", "4", "3", "2"}));

    const QList<GoToFolderEntry> present = GoToFolder::existing({tree + "/docs", tree + "/gone", tree + "/doc.txt", tree + "/link-to-docs"});
    EXPECT_EQ(present, (QList<GoToFolderEntry>{{tree + "/docs", true}, {tree + "/doc.txt", false}, {tree + "/link-to-docs", true}}));
}
