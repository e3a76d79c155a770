#include "DAVev/Core/AppPaths.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using tavrix::AppPaths;

namespace {

int modeOf(const QString &path)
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
    EXPECT_EQ(modeOf(data), 0700);
    EXPECT_FALSE(QFileInfo::exists(data + "/bindings.json"));
    AppPaths::logFile();
    EXPECT_EQ(modeOf(data + "/logs"), 0700);
    EXPECT_FALSE(QFileInfo::exists(data + "/logs/tavrix.log"));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    EXPECT_EQ(modeOf(AppPaths::clipboardBlobsDirectory()), 0700);
    EXPECT_EQ(modeOf(data), 0700) << "an existing folder is re-protected";
}

TEST(AppPaths, ProtectFile)
{
    const QString path = AppPaths::supportDirectory() + "/x";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0666);
    AppPaths::protectFile(path);
    EXPECT_EQ(modeOf(path), 0600);
    AppPaths::protectFile(path + "-missing");
    EXPECT_FALSE(QFileInfo::exists(path + "-missing"));
}
