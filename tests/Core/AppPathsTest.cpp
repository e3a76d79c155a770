#include "DAVev/Core/AppPaths.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using tavrix::AppPaths;

namespace {

int appPathMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace

TEST(AppPaths, NamesUnderTheDataFolder)
{
    const QString data = tavrix::test::TestHome::dataFolder();
    const std::pair<QString, const char *> cases[] = {
        {AppPaths::supportDirectory(), ""},
        {AppPaths::bindingsFile(), "/bindings.json"},
        {AppPaths::layerBindingsFile("rightOption"), "/bindings-rightOption.json"},
        {AppPaths::appDockFile(), "/app-dock.json"},
        {AppPaths::folderDockFile(), "/folder-dock.json"},
        {AppPaths::clipboardStoreFile(), "/clipboard.json"},
        {AppPaths::clipboardBlobsDirectory(), "/clipboard-blobs"},
        {AppPaths::favoritesStoreFile(), "/favorites.json"},
        {AppPaths::scratchpadFile(), "/scratchpad.json"},
        {AppPaths::dropShelfFile(), "/dropshelf.json"},
        {AppPaths::dropShelfBlobsDirectory(), "/dropshelf-blobs"},
        {AppPaths::logFile(), "/logs/tavrix.log"},
    };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(path, data + QString::fromLatin1(name));
}

TEST(AppPaths, FoldersAreCreatedOwnerOnlyAndFilesAreNot)
{
    const QString data = tavrix::test::TestHome::dataFolder();
    ::chmod(QFile::encodeName(QFileInfo(data).path()).constData(), 0755);
    AppPaths::bindingsFile();
    EXPECT_EQ(appPathMode(data), 0700);
    EXPECT_FALSE(QFileInfo::exists(data + "/bindings.json"));
    AppPaths::logFile();
    EXPECT_EQ(appPathMode(data + "/logs"), 0700);
    EXPECT_FALSE(QFileInfo::exists(data + "/logs/tavrix.log"));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    EXPECT_EQ(appPathMode(AppPaths::clipboardBlobsDirectory()), 0700);
    EXPECT_EQ(appPathMode(data), 0700) << "an existing folder is re-protected";
}

TEST(AppPaths, ProtectFile)
{
    const QString path = AppPaths::supportDirectory() + "/x";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0666);
    AppPaths::protectFile(path);
    EXPECT_EQ(appPathMode(path), 0600);
    AppPaths::protectFile(path + "-missing");
    EXPECT_FALSE(QFileInfo::exists(path + "-missing"));
}

// A link where a data folder should be would have the stores re-protect and sweep another folder.
TEST(AppPaths, ALinkWhereADataFolderShouldBeIsSetAsideAndNothingIsChangedThroughIt)
{
    const QString data = AppPaths::supportDirectory();
    const QString elsewhere = tavrix::test::TestHome::path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    const QString blobs = data + "/clipboard-blobs";
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(blobs).constData()), 0);
    tavrix::test::LogCapture log;

    EXPECT_EQ(AppPaths::clipboardBlobsDirectory(), blobs);
    EXPECT_EQ(appPathMode(elsewhere), 0755);
    EXPECT_FALSE(QFileInfo(blobs).isSymLink());
    EXPECT_EQ(appPathMode(blobs), 0700);
    const QStringList aside = QDir(data).entryList({"clipboard-blobs.corrupt-*"}, QDir::AllEntries | QDir::System);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(data + "/" + aside.front()).symLinkTarget(), elsewhere) << "kept for the user";
    EXPECT_EQ(log.errors(), QStringList{"store: clipboard-blobs is a link, not a folder → set aside as " + aside.front()
                                        + "; a new folder is used"});
    const QStringList said = AppPaths::takeLinkNotices();
    ASSERT_EQ(said.size(), 1) << "the user hears of it, not only the log";
    EXPECT_TRUE(said.front().contains("clipboard-blobs") && said.front().contains(aside.front())) << said.front().toStdString();
    EXPECT_TRUE(AppPaths::takeLinkNotices().isEmpty()) << "once";

    const QString file = elsewhere + "/notes";
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(AppPaths::scratchpadFile()).constData()), 0);
    AppPaths::protectFile(AppPaths::scratchpadFile());
    EXPECT_EQ(appPathMode(file), 0644) << "a link to a file is not followed either";
}
