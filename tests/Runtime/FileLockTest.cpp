#include "Platform/Runtime/FileLock.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using tavrix::platform::FileLock;
using Outcome = FileLock::Outcome;

TEST(FileLock, OneHolderAtATimeUntilItGoes)
{
    const QString path = tavrix::test::TestHome::path() + "/held.lock";
    auto first = std::make_unique<FileLock>(path);
    ASSERT_EQ(first->take(), Outcome::taken);
    EXPECT_EQ(first->take(), Outcome::taken) << "taking it again keeps it";
    EXPECT_EQ(tavrix::test::modeOf(path), 0600u);
    FileLock second(path);
    EXPECT_EQ(second.take(), Outcome::heldElsewhere);
    first.reset();
    EXPECT_EQ(second.take(), Outcome::taken);
}

TEST(FileLock, ALockThatCannotBeMadeSaysWhy)
{
    const QString link = tavrix::test::TestHome::path() + "/linked.lock";
    ASSERT_TRUE(QFile::link(tavrix::test::TestHome::path() + "/elsewhere", link));
    FileLock linked(link);
    EXPECT_EQ(linked.take(), Outcome::failed) << "a link is not followed";
    EXPECT_FALSE(linked.error().isEmpty());
    EXPECT_FALSE(QFile::exists(tavrix::test::TestHome::path() + "/elsewhere"));

    FileLock nowhere(tavrix::test::TestHome::path() + "/missing/folder.lock");
    EXPECT_EQ(nowhere.take(), Outcome::failed);
    EXPECT_EQ(nowhere.error(), QStringLiteral("No such file or directory"));
}

// A folder's own descriptor: nothing in the folder can stand in the way of its lock.
TEST(FileLock, AFolderIsLockedThroughItselfAndALinkToOneIsNot)
{
    const QString folder = tavrix::test::TestHome::path() + "/data";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto first = std::make_unique<FileLock>(folder, FileLock::Target::folder);
    ASSERT_EQ(first->take(), Outcome::taken);
    FileLock second(folder, FileLock::Target::folder);
    EXPECT_EQ(second.take(), Outcome::heldElsewhere);
    first.reset();
    EXPECT_EQ(second.take(), Outcome::taken);
    EXPECT_TRUE(QDir(folder).isEmpty()) << "nothing is made in it";

    const QString link = tavrix::test::TestHome::path() + "/data-link";
    ASSERT_TRUE(QFile::link(folder, link));
    FileLock linked(link, FileLock::Target::folder);
    EXPECT_EQ(linked.take(), Outcome::failed) << "a link is not followed";
    FileLock file(tavrix::test::TestHome::path() + "/data-file", FileLock::Target::folder);
    QFile(tavrix::test::TestHome::path() + "/data-file").open(QIODevice::WriteOnly);
    EXPECT_EQ(file.take(), Outcome::failed) << "a file is no folder";
    EXPECT_EQ(file.error(), QStringLiteral("Not a directory"));
}
