#include "Platform/Files/InotifyFolderWatcher.h"
#include "tests/Support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using tavrix::platform::InotifyFolderWatcher;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

TEST(InotifyFolderWatcher, ReportsChangesInTheFolderOnTheMainLoop)
{
    const QString folder = tavrix::test::TestHome::path();
    InotifyFolderWatcher watcher;
    int changes = 0;
    ASSERT_TRUE(watcher.watch(folder, [&] { ++changes; }));
    touch(folder + QStringLiteral("/a.md"));
    EXPECT_EQ(changes, 0) << "nothing is called until the main loop runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1) << "a burst read together is one call";
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/a.md"), folder + QStringLiteral("/b.md")));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 2);

    watcher.cancel();
    touch(folder + QStringLiteral("/c.md"));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 2);
}

TEST(InotifyFolderWatcher, AFolderThatIsNotThereCannotBeWatched)
{
    InotifyFolderWatcher watcher;
    EXPECT_FALSE(watcher.watch(tavrix::test::TestHome::path() + QStringLiteral("/missing"), [] {}));
    touch(tavrix::test::TestHome::path() + QStringLiteral("/file"));
    EXPECT_FALSE(watcher.watch(tavrix::test::TestHome::path() + QStringLiteral("/file"), [] {})) << "a file is no folder";
}

TEST(InotifyFolderWatcher, ANewWatchReplacesTheOldOne)
{
    const QString first = tavrix::test::TestHome::path() + QStringLiteral("/first");
    const QString second = tavrix::test::TestHome::path() + QStringLiteral("/second");
    QDir().mkpath(first);
    QDir().mkpath(second);
    InotifyFolderWatcher watcher;
    int firstChanges = 0;
    int secondChanges = 0;
    ASSERT_TRUE(watcher.watch(first, [&] { ++firstChanges; }));
    ASSERT_TRUE(watcher.watch(second, [&] { ++secondChanges; }));
    touch(first + QStringLiteral("/x"));
    touch(second + QStringLiteral("/x"));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstChanges, 0);
    EXPECT_EQ(secondChanges, 1);
}
