#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileQuarantine.h"
#include "Platform/Files/Places.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using tavrix::platform::AtomicFile;
using tavrix::platform::FileQuarantine;
using tavrix::platform::Places;

namespace {

unsigned modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

TEST(AtomicFile, CreatesFoldersAndFileOwnerOnly)
{
    const QString path = tavrix::test::TestHome::path() + QStringLiteral("/a/b/file.json");
    ASSERT_FALSE(AtomicFile::write(path, "one").has_value());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(tavrix::test::TestHome::path() + QStringLiteral("/a")), 0700u);
    EXPECT_EQ(modeOf(tavrix::test::TestHome::path() + QStringLiteral("/a/b")), 0700u);
}

TEST(AtomicFile, ReplacesTheWholeFileAndKeepsNoTemporaries)
{
    const QString path = tavrix::test::TestHome::path() + QStringLiteral("/file");
    ASSERT_FALSE(AtomicFile::write(path, "a much longer first version").has_value());
    ASSERT_FALSE(AtomicFile::write(path, "short").has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("short"));
    EXPECT_EQ(QDir(tavrix::test::TestHome::path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
}

TEST(AtomicFile, ReportsWhatFailedAndWhere)
{
    const QString blocker = tavrix::test::TestHome::path() + QStringLiteral("/blocker");
    ASSERT_FALSE(AtomicFile::write(blocker, "x").has_value());
    const auto error = AtomicFile::write(blocker + QStringLiteral("/inside/file"), "y");
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(blocker)) << error->toStdString();
}

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// NFS and 9p answer a no-replace rename with EINVAL.
int renameUnsupported(const char *, const char *)
{
    errno = EINVAL;
    return -1;
}

} // namespace

TEST(AtomicFile, WriteNewNeverReplacesAFileThatIsAlreadyThere)
{
    struct Case {
        const char *name;
        bool renameSupported;
        bool fileThere;
    };
    const Case cases[] = {
        {"free name", true, false},
        {"taken name", true, true},
        {"free name without no-replace rename", false, false},
        {"taken name without no-replace rename", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tavrix::test::TestHome::path() + QStringLiteral("/") + QString::fromLatin1(c.name);
        const QString path = folder + QStringLiteral("/report.txt");
        ASSERT_FALSE(AtomicFile::ensureFolder(folder).has_value());
        if (c.fileThere) {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("someone else's");
        }
        const FileQuarantine::Calls previous = FileQuarantine::replaceCalls(
            c.renameSupported ? FileQuarantine::systemCalls() : FileQuarantine::Calls{renameUnsupported, FileQuarantine::systemCalls().link});
        const auto error = AtomicFile::writeNew(path, "report");
        FileQuarantine::restore(previous);
        EXPECT_EQ(error.has_value(), c.fileThere);
        EXPECT_EQ(error && error->nameTaken, c.fileThere);
        EXPECT_EQ(contentsOf(path), c.fileThere ? QByteArray("someone else's") : QByteArray("report"));
        if (!c.fileThere) {
            EXPECT_EQ(modeOf(path), 0600u);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
    }
}

TEST(AtomicFile, ANameTakenIsToldApartFromOtherFailures)
{
    const QString home = tavrix::test::TestHome::path();
    ASSERT_FALSE(AtomicFile::write(home + QStringLiteral("/blocker"), "x").has_value());
    const auto blocked = AtomicFile::writeNew(home + QStringLiteral("/blocker/inside"), "y");
    ASSERT_TRUE(blocked.has_value());
    EXPECT_FALSE(blocked->nameTaken);
    ASSERT_TRUE(QDir(home).mkdir(QStringLiteral("folder")));
    const auto takenByFolder = AtomicFile::writeNew(home + QStringLiteral("/folder"), "z");
    ASSERT_TRUE(takenByFolder.has_value());
    EXPECT_TRUE(takenByFolder->nameTaken);
}

TEST(AtomicFile, AFolderThatMustExistIsNeverMade)
{
    const QString folder = tavrix::test::TestHome::path() + QStringLiteral("/gone");
    const auto replaced = AtomicFile::write(folder + QStringLiteral("/doc.md"), "a", 0600, AtomicFile::Folders::mustExist);
    const auto created = AtomicFile::writeNew(folder + QStringLiteral("/img.png"), "b", 0600, AtomicFile::Folders::mustExist);
    EXPECT_TRUE(replaced.has_value());
    ASSERT_TRUE(created.has_value());
    EXPECT_FALSE(created->nameTaken);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(AtomicFile, TheModeAskedForIsTheNewFilesFromTheFirstByte)
{
    const QString path = tavrix::test::TestHome::path() + QStringLiteral("/shared.md");
    ASSERT_FALSE(AtomicFile::write(path, "a", 0644).has_value());
    EXPECT_EQ(modeOf(path), 0644u);
}

TEST(Places, FollowTheEnvironment)
{
    const QString home = tavrix::test::TestHome::path();
    EXPECT_EQ(Places::home(), home);
    EXPECT_EQ(Places::dataFolder(), home + QStringLiteral("/.local/share/Tavrix"));
    EXPECT_EQ(Places::configFolder(), home + QStringLiteral("/.config/Tavrix"));
    EXPECT_EQ(Places::desktop(), home + QStringLiteral("/Desktop"));
    EXPECT_EQ(Places::downloads(), home + QStringLiteral("/Downloads"));
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(Places::dataFolder(), home + QStringLiteral("/.local/share/Tavrix"));
}

TEST(Places, PrivateTemporaryFoldersAreOwnerOnlyAndDistinct)
{
    const QString first = Places::makePrivateTemporaryFolder(QStringLiteral("tavrix-x"));
    const QString second = Places::makePrivateTemporaryFolder(QStringLiteral("tavrix-x"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(modeOf(first), 0700u);
    QDir(first).removeRecursively();
    QDir(second).removeRecursively();
}
