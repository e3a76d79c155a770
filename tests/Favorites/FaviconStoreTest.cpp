#include "DAVev/Core/AppPaths.h"
#include "DAVev/Favorites/FaviconImage.h"
#include "DAVev/Favorites/FaviconStore.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/HeapPeak.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace tavrix;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::HttpResult;
using test::FakeHttpTransport;

namespace {

QByteArray encoded(QSize size, const char *format, QColor color = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

HttpResult status(int code, QByteArray body = {}, QByteArray location = {})
{
    HttpResponse response{code, {}, std::move(body)};
    if (!location.isEmpty())
        response.headers.append({"Location", location});
    return response;
}

class FaviconStoreTest : public ::testing::Test {
protected:
    std::optional<QImage> icon(const QString &host) { return finish(store.icon(host)); }
    std::optional<QImage> finish(QCoro::Task<std::optional<QImage>> task)
    {
        for (int turn = 0; turn < 100 && !task.isReady(); ++turn)
            scheduler.advance(1);
        EXPECT_TRUE(task.isReady());
        return QCoro::waitFor(std::move(task));
    }
    QStringList asked() const
    {
        QStringList out;
        for (const HttpRequest &request : http.requests())
            out << request.url.toString();
        return out;
    }
    // The favicon answers with a 16 × 16 ICO, the touch icon with `touch`.
    void serveFavicon(HttpResult touch = status(404))
    {
        http.setHandler([this, touch](const HttpRequest &request) {
            return request.url.path() == "/favicon.ico" ? status(200, encoded({16, 16}, "ico")) : touch;
        });
    }

    test::ManualScheduler scheduler;
    FakeHttpTransport http;
    FaviconStore store{http, scheduler, platform::SerialQueue::Mode::synchronous};
};

TEST_F(FaviconStoreTest, TheFaviconServesWhenTheTouchIconIsMissingAndIsKeptAsAnOwnerOnlyPng)
{
    serveFavicon();
    const std::optional<QImage> image = icon("Example.COM");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(16, 16));
    EXPECT_EQ(asked(), (QStringList{"https://example.com/apple-touch-icon.png", "https://example.com/favicon.ico"}));
    EXPECT_EQ(http.requests().front().timeoutSeconds, 8);
    EXPECT_EQ(http.requests().front().maxBodyBytes, 1024 * 1024);
    const QString file = AppPaths::faviconsDirectory() + "/example.com.png";
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("\x89PNG"));
    EXPECT_EQ(test::modeOf(file), 0600u);
    EXPECT_EQ(test::modeOf(AppPaths::faviconsDirectory()), 0700u);

    EXPECT_TRUE(icon("example.com"));
    EXPECT_EQ(http.requests().size(), 2u);
    FaviconStore later(http, scheduler, platform::SerialQueue::Mode::synchronous);
    EXPECT_TRUE(finish(later.icon("EXAMPLE.com")));
    EXPECT_EQ(http.requests().size(), 2u);
}

TEST_F(FaviconStoreTest, CallersOfOneHostShareOneFetchAndAtMostEightRunAtOnce)
{
    http.setHandler([](const HttpRequest &) { return status(200, encoded({32, 32}, "png")); });
    http.setLatency(scheduler, [](const HttpRequest &) { return 1.0; });
    QCoro::Task<std::optional<QImage>> first = store.icon("same.example");
    QCoro::Task<std::optional<QImage>> second = store.icon("SAME.example");
    std::vector<QCoro::Task<std::optional<QImage>>> others;
    for (int i = 0; i < 9; ++i)
        others.push_back(store.icon(QString("host%1.example").arg(i)));
    scheduler.runPending();
    EXPECT_EQ(http.requests().size(), 8u);
    EXPECT_TRUE(finish(std::move(first)));
    EXPECT_TRUE(finish(std::move(second)));
    for (auto &task : others)
        EXPECT_TRUE(finish(std::move(task)));
    EXPECT_EQ(http.requests().size(), 10u);
}

TEST_F(FaviconStoreTest, MissesAreRememberedAndFailuresAskedAgain)
{
    const struct {
        const char *name;
        std::function<HttpResult(const HttpRequest &)> answer;
        bool askedAgain;
    } cases[] = {
        {"tiny", [](const HttpRequest &) { return status(200, encoded({1, 1}, "png")); }, false},
        {"svg", [](const HttpRequest &) {
             return status(200, R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>)");
         }, false},
        {"gone", [](const HttpRequest &) { return status(404); }, false},
        {"huge", [](const HttpRequest &) { return platform::HttpError{platform::HttpError::Kind::tooLarge, "cut"}; }, false},
        {"busy", [](const HttpRequest &request) { return status(request.url.path() == "/favicon.ico" ? 404 : 503); }, true},
        {"offline", [](const HttpRequest &) { return platform::HttpError{platform::HttpError::Kind::notConnected, "off"}; }, true},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        http.setHandler(entry.answer);
        const QString host = QString::fromLatin1(entry.name) + ".example";
        const size_t before = http.requests().size();
        EXPECT_FALSE(icon(host));
        EXPECT_EQ(http.requests().size(), before + 2);
        EXPECT_FALSE(icon(host));
        EXPECT_EQ(http.requests().size(), before + (entry.askedAgain ? 4 : 2));
        EXPECT_FALSE(QFileInfo::exists(AppPaths::faviconsDirectory() + "/" + host + ".png"));
    }
}

TEST_F(FaviconStoreTest, OnlyPlainHostsAreAskedAndRedirectsStayOnHttps)
{
    for (const char *host : {"", "a b", "evil..example", "a/b.example", "x.example.", "exa_mple.com"})
        EXPECT_FALSE(icon(QString::fromLatin1(host))) << host;
    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(FaviconStore::acceptableHost(QString::fromUtf8("B\u00fccher.example")), QString("xn--bcher-kva.example"));
    EXPECT_EQ(FaviconStore::acceptableHost("127.0.0.1"), QString("127.0.0.1"));
    EXPECT_FALSE(FaviconStore::acceptableHost(QString(250, 'a') + ".com"));

    const QByteArray png = encoded({16, 16}, "png");
    http.setHandler([&](const HttpRequest &request) {
        const QString host = request.url.host();
        if (host == "plain.example")
            return status(301, {}, "http://plain.example/icon.png");
        if (host == "moved.example")
            return status(302, {}, "https://cdn.example/icons/touch.png");
        if (host == "cdn.example")
            return status(200, png);
        if (host == "bad.example")
            return status(302, {}, "https://evil..example/x.png");
        return status(307, {}, "/again");
    });
    EXPECT_FALSE(icon("plain.example"));
    EXPECT_TRUE(icon("moved.example"));
    EXPECT_TRUE(QFileInfo::exists(AppPaths::faviconsDirectory() + "/moved.example.png"));
    EXPECT_FALSE(QFileInfo::exists(AppPaths::faviconsDirectory() + "/cdn.example.png"));
    EXPECT_FALSE(icon("bad.example"));
    const size_t before = http.requests().size();
    EXPECT_FALSE(icon("loop.example"));
    EXPECT_EQ(http.requests().size() - before, 2u * (FaviconStore::maxRedirects + 1));
}

TEST_F(FaviconStoreTest, ACorruptFileIsFetchedAgainAndReplaced)
{
    QFile file(AppPaths::faviconsDirectory() + "/broken.example.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    serveFavicon(status(200, encoded({128, 96}, "png")));
    const std::optional<QImage> image = icon("broken.example");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(64, 48));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QImage::fromData(file.readAll()).size(), QSize(64, 48));
}

// A PNG signature and header chunk declaring a picture of `side` × `side`.
QByteArray pngHeader(quint32 side)
{
    QByteArray chunk = "IHDR";
    char dimensions[8];
    qToBigEndian(side, dimensions);
    qToBigEndian(side, dimensions + 4);
    chunk.append(dimensions, 8);
    chunk.append("\x08\x06\x00\x00\x00", 5);
    char length[4];
    qToBigEndian(quint32(13), length);
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()))), crc);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(length, 4) + chunk + QByteArray(crc, 4) + QByteArray(64, '\0');
}

TEST(FaviconImage, HugeDeclaredSizesAreRefusedBeforeDecoding)
{
    const test::HeapPeak peak;
    EXPECT_FALSE(FaviconImage::decode(pngHeader(50'000)));
    if (test::HeapPeak::available()) {
        EXPECT_LT(peak.bytes(), 4u * 1024 * 1024);
    }
    EXPECT_FALSE(FaviconImage::decode(encoded({1025, 8}, "png")));
    EXPECT_TRUE(FaviconImage::decode(encoded({1024, 8}, "png")));
    EXPECT_TRUE(FaviconImage::decode(encoded({16, 16}, "bmp")));
    EXPECT_TRUE(FaviconImage::decode(encoded({16, 16}, "jpeg")));
}

} // namespace
