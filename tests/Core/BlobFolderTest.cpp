#include "DAVev/Core/BlobFolder.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using tavrix::BlobFolder;
using tavrix::test::modeOf;
using tavrix::test::TestHome;

namespace {

QString folderPath()
{
    return TestHome::path() + QStringLiteral("/blobs");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QString stem = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

} // namespace

TEST(BlobFolder, AcceptsOnlyStrictUpperCaseUuidNamesWithItsExtensions)
{
    struct Case {
        QString name;
        bool png;
    };
    const Case cases[] = {
        {stem + QStringLiteral(".png"), true},
        {stem.toLower() + QStringLiteral(".png"), false},
        {stem + QStringLiteral(".PNG"), false},
        {stem + QStringLiteral(".png/"), false},
        {QStringLiteral("../") + stem + QStringLiteral(".png"), false},
        {QStringLiteral("../../.ssh/id_ed25519"), false},
        {stem + QStringLiteral(".png\n"), false},
        {stem.left(35) + QStringLiteral(".png"), false},
        {QStringLiteral("x") + stem + QStringLiteral(".png"), false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BlobFolder::isBlobName(c.name, QStringLiteral("png")), c.png) << c.name.toStdString();
    EXPECT_FALSE(BlobFolder::isBlobName(stem + QStringLiteral(".png"), QStringLiteral("txt")));

    const QString made = BlobFolder::newName(QStringLiteral("txt"));
    EXPECT_TRUE(BlobFolder::isBlobName(made, QStringLiteral("txt")));
    EXPECT_NE(made, BlobFolder::newName(QStringLiteral("txt")));
}

TEST(BlobFolder, WritesOwnerOnlyIntoAFolderItMakesOwnerOnly)
{
    const BlobFolder folder(folderPath(), {QStringLiteral("png"), QStringLiteral("txt")});
    const QString name = BlobFolder::newName(QStringLiteral("txt"));
    ASSERT_EQ(folder.write(name, "hello"), std::nullopt);
    EXPECT_EQ(modeOf(folderPath()), 0700u);
    EXPECT_EQ(modeOf(folderPath() + '/' + name), 0600u);
    EXPECT_EQ(folder.read(name), QByteArray("hello"));
    EXPECT_TRUE(folder.write(QStringLiteral("../escape.txt"), "x").has_value());
    EXPECT_FALSE(QFile::exists(TestHome::path() + QStringLiteral("/escape.txt")));
}

TEST(BlobFolder, NeverReadsOrDeletesThroughALinkOrOutsideTheFolder)
{
    const BlobFolder folder(folderPath(), {QStringLiteral("png")});
    ASSERT_TRUE(QDir().mkpath(folderPath()));
    const QString secret = TestHome::path() + QStringLiteral("/secret");
    put(secret, "private key");
    const QString linked = stem + QStringLiteral(".png");
    ASSERT_TRUE(QFile::link(secret, folderPath() + '/' + linked));

    EXPECT_EQ(folder.read(linked), std::nullopt);
    EXPECT_EQ(folder.read(QStringLiteral("../secret")), std::nullopt);
    folder.remove(QStringLiteral("../secret"));
    EXPECT_TRUE(QFile::exists(secret));
    folder.remove(linked);
    EXPECT_FALSE(QFileInfo(folderPath() + '/' + linked).isSymLink()) << "the link itself goes";
    EXPECT_TRUE(QFile::exists(secret)) << "what it pointed to stays";
}

TEST(BlobFolder, SweepDeletesUnnamedBlobsOnly)
{
    const BlobFolder folder(folderPath(), {QStringLiteral("png"), QStringLiteral("txt")});
    const QString kept = BlobFolder::newName(QStringLiteral("png"));
    const QString orphanImage = BlobFolder::newName(QStringLiteral("png"));
    const QString orphanText = BlobFolder::newName(QStringLiteral("txt"));
    for (const QString &name : {kept, orphanImage, orphanText})
        ASSERT_EQ(folder.write(name, "x"), std::nullopt);
    const QStringList others = {QStringLiteral("notes.txt"), stem.toLower() + QStringLiteral(".png"), stem + QStringLiteral(".jpg")};
    for (const QString &name : others)
        put(folderPath() + '/' + name, "mine");

    EXPECT_EQ(folder.sweep({kept}), 2);
    QStringList left = QDir(folderPath()).entryList(QDir::Files);
    left.sort();
    QStringList expected = others;
    expected << kept;
    expected.sort();
    EXPECT_EQ(left, expected);
}
