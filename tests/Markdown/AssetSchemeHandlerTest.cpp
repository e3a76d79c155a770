#include "DAVev/Markdown/AssetSchemeHandler.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::test {

namespace {

using Failure = platform::WebView::AssetFailure;

// A home with Notes/ (the root), Notes2/ beside it and a secret one level up.
class AssetSchemeHandlerTest : public ::testing::Test {
protected:
    AssetSchemeHandlerTest()
    {
        home = QFileInfo(TestHome::path()).canonicalFilePath();
        notes = home + QStringLiteral("/Notes");
        QDir().mkpath(notes + QStringLiteral("/sub"));
        QDir().mkpath(home + QStringLiteral("/Notes2"));
        QDir().mkpath(home + QStringLiteral("/outside/dir"));
        put(notes + QStringLiteral("/a.png"), "PNG-A");
        put(notes + QStringLiteral("/sub/b.jpg"), "JPG-B");
        put(home + QStringLiteral("/Notes2/a.png"), "OTHER");
        put(home + QStringLiteral("/secret.png"), "SECRET");
        put(home + QStringLiteral("/outside/secret"), "OUTSIDE");
        handler.allowedRoot = notes;
    }

    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static void link(const QString &target, const QString &path)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    }
    QByteArray served(const QString &path) const
    {
        const platform::WebView::AssetAnswer answer = handler.answer(path);
        const auto *asset = std::get_if<platform::WebView::Asset>(&answer);
        return asset ? asset->bytes : QByteArray("<refused>");
    }

    QString home;
    QString notes;
    AssetSchemeHandler handler;
};

TEST_F(AssetSchemeHandlerTest, ServesOnlyWhatLiesInsideTheRoot)
{
    const struct {
        QString path;
        QByteArray expected;
    } cases[] = {
        {notes + QStringLiteral("/a.png"), "PNG-A"},
        {notes + QStringLiteral("/sub/b.jpg"), "JPG-B"},
        {notes + QStringLiteral("/./sub/../a.png"), "PNG-A"},
        {home + QStringLiteral("/Notes2/a.png"), "<refused>"},
        {notes + QStringLiteral("/../secret.png"), "<refused>"},
        {QStringLiteral("relative/a.png"), "<refused>"},
        {QString(), "<refused>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(served(c.path), c.expected) << c.path.toStdString();
}

TEST_F(AssetSchemeHandlerTest, ARootReachedThroughALinkStillServes)
{
    link(notes, home + QStringLiteral("/NotesLink"));
    handler.allowedRoot = home + QStringLiteral("/NotesLink");
    EXPECT_EQ(served(home + QStringLiteral("/NotesLink/a.png")), "PNG-A");
    EXPECT_EQ(served(notes + QStringLiteral("/a.png")), "PNG-A");
}

// What is checked is what the kernel reads: ".." after a link leaves from the link's target.
TEST_F(AssetSchemeHandlerTest, LinksThatLeadOutsideAreRefused)
{
    link(home + QStringLiteral("/secret.png"), notes + QStringLiteral("/innocent.png"));
    link(home + QStringLiteral("/outside/dir"), notes + QStringLiteral("/l"));
    put(notes + QStringLiteral("/secret"), "INSIDE");
    EXPECT_EQ(served(notes + QStringLiteral("/innocent.png")), "<refused>");
    EXPECT_EQ(served(notes + QStringLiteral("/l/../secret")), "<refused>");
    EXPECT_FALSE(handler.isAllowed(notes + QStringLiteral("/l/../secret")));
    EXPECT_EQ(served(notes + QStringLiteral("/secret")), "INSIDE");
}

TEST_F(AssetSchemeHandlerTest, WhatIsNoRegularFileIsNotFound)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(notes + QStringLiteral("/pipe.png")).constData(), 0600), 0);
    for (const QString &path : {notes, notes + QStringLiteral("/sub"), notes + QStringLiteral("/missing.png"),
                                notes + QStringLiteral("/pipe.png")}) {
        EXPECT_TRUE(std::holds_alternative<Failure>(handler.answer(path))) << path.toStdString();
        EXPECT_EQ(std::get<Failure>(handler.answer(path)), Failure::UrlNotFound) << path.toStdString();
    }
    EXPECT_TRUE(handler.isAllowed(notes));
}

TEST_F(AssetSchemeHandlerTest, NoRootRefusesEverything)
{
    handler.allowedRoot.reset();
    EXPECT_FALSE(handler.isAllowed(notes + QStringLiteral("/a.png")));
    EXPECT_EQ(served(notes + QStringLiteral("/a.png")), "<refused>");
}

TEST_F(AssetSchemeHandlerTest, AFileOverTheLimitIsNotServed)
{
    QFile big(notes + QStringLiteral("/big.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(AssetSchemeHandler::maxBytes + 1));
    big.close();
    EXPECT_EQ(served(big.fileName()), "<refused>");
}

TEST_F(AssetSchemeHandlerTest, ThePercentDecodedPathFindsANameWithASpace)
{
    put(notes + QStringLiteral("/my pic.png"), "SPACED");
    const QUrl url(QStringLiteral("tvasset://a") + notes + QStringLiteral("/my%20pic.png"));
    EXPECT_EQ(served(url.path(QUrl::FullyDecoded)), "SPACED");
    const platform::WebView::AssetAnswer answer = handler.answer(url.path(QUrl::FullyDecoded));
    EXPECT_EQ(std::get<platform::WebView::Asset>(answer).mime, "image/png");
}

TEST(AssetSchemeMime, ByExtensionWhateverItsCase)
{
    const std::pair<const char *, const char *> cases[] = {
        {"png", "image/png"},      {"PNG", "image/png"},   {"jpg", "image/jpeg"}, {"JPEG", "image/jpeg"},
        {"gif", "image/gif"},      {"svg", "image/svg+xml"}, {"webp", "image/webp"}, {"bmp", "image/bmp"},
        {"tif", "image/tiff"},     {"tiff", "image/tiff"}, {"heic", "image/heic"},
        {"", "application/octet-stream"}, {"md", "application/octet-stream"},
    };
    for (const auto &[extension, mime] : cases)
        EXPECT_EQ(AssetSchemeHandler::mime(QString::fromLatin1(extension)), QString::fromLatin1(mime)) << extension;
}

} // namespace

} // namespace tavrix::test
