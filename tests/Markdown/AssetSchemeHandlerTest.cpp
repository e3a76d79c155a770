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

// Bytes that are a PNG or a JPEG by their signature, then `tail`.
QByteArray png(const QByteArray &tail)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + tail;
}
QByteArray jpeg(const QByteArray &tail)
{
    return QByteArray("\xff\xd8\xff\xe0", 4) + tail;
}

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
        put(notes + QStringLiteral("/a.png"), png("PNG-A"));
        put(notes + QStringLiteral("/sub/b.jpg"), jpeg("JPG-B"));
        put(home + QStringLiteral("/Notes2/a.png"), png("OTHER"));
        put(home + QStringLiteral("/secret.png"), png("SECRET"));
        put(home + QStringLiteral("/outside/secret"), png("OUTSIDE"));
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
        {notes + QStringLiteral("/a.png"), png("PNG-A")},
        {notes + QStringLiteral("/sub/b.jpg"), jpeg("JPG-B")},
        {notes + QStringLiteral("/./sub/../a.png"), png("PNG-A")},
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
    EXPECT_EQ(served(home + QStringLiteral("/NotesLink/a.png")), png("PNG-A"));
    EXPECT_EQ(served(notes + QStringLiteral("/a.png")), png("PNG-A"));
}

// What is checked is what the kernel reads: ".." after a link leaves from the link's target.
TEST_F(AssetSchemeHandlerTest, LinksThatLeadOutsideAreRefused)
{
    link(home + QStringLiteral("/secret.png"), notes + QStringLiteral("/innocent.png"));
    link(home + QStringLiteral("/outside/dir"), notes + QStringLiteral("/l"));
    put(notes + QStringLiteral("/secret"), png("INSIDE"));
    EXPECT_EQ(served(notes + QStringLiteral("/innocent.png")), "<refused>");
    EXPECT_EQ(served(notes + QStringLiteral("/l/../secret")), "<refused>");
    EXPECT_FALSE(handler.isAllowed(notes + QStringLiteral("/l/../secret")));
    EXPECT_EQ(served(notes + QStringLiteral("/secret")), png("INSIDE"));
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
    put(notes + QStringLiteral("/my pic.png"), png("SPACED"));
    const QUrl url(QStringLiteral("tvasset://a") + notes + QStringLiteral("/my%20pic.png"));
    EXPECT_EQ(served(url.path(QUrl::FullyDecoded)), png("SPACED"));
    const platform::WebView::AssetAnswer answer = handler.answer(url.path(QUrl::FullyDecoded));
    EXPECT_EQ(std::get<platform::WebView::Asset>(answer).mime, "image/png");
}

// Only images are served, known by their bytes: a note, a key or a page inside the folder is
// refused whatever its name, and an image is served as what it is whatever its name.
TEST_F(AssetSchemeHandlerTest, OnlyImagesAreServedByTheirContentNotTheirName)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QByteArray mime;
    } cases[] = {
        {"secret-notes.txt", "my bank PIN is 1234\n", ""},
        {"id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n", ""},
        {"notes.png", "not a picture at all", ""},
        {"page.svg.html", "<html><script>alert(1)</script></html>", ""},
        {"empty.png", "", ""},
        {"photo.txt", png("DATA"), "image/png"},
        {"photo", jpeg("DATA"), "image/jpeg"},
        {"drawing.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>", "image/svg+xml"},
        {"anim.gif", "GIF89a\x01\x00\x01\x00", "image/gif"},
        {"p.webp", QByteArray("RIFF\x1a\0\0\0WEBPVP8 ", 16), "image/webp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(notes + u'/' + QString::fromLatin1(c.name), c.bytes);
        const platform::WebView::AssetAnswer answer = handler.answer(notes + u'/' + QString::fromLatin1(c.name));
        const auto *asset = std::get_if<platform::WebView::Asset>(&answer);
        EXPECT_EQ(asset ? asset->mime : QByteArray(), c.mime);
        if (asset) {
            EXPECT_EQ(asset->bytes, c.bytes);
        }
    }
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
