#include "DAVev/ImageTools/ImageToolsLogic.h"
#include "Platform/Images/JpegPreviewShrink.h"
#include "tests/ImageTools/ImageFixtures.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TestHome.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <sys/stat.h>
#include <zlib.h>

using namespace tavrix;
using test::ImageFixtures;

namespace {

SourceImage sizedSource(qint64 w, qint64 h)
{
    SourceImage source;
    source.pixelWidth = w;
    source.pixelHeight = h;
    return source;
}

QString fixturePath(const QString &name)
{
    return QDir(test::TestHome::path()).filePath(name);
}

SourceImage loadedFile(const QString &name, const QByteArray &bytes)
{
    const QString path = fixturePath(name);
    EXPECT_TRUE(ImageFixtures::write(path, bytes));
    const auto source = ImageTools::load(QUrl::fromLocalFile(path));
    EXPECT_TRUE(source.has_value()) << name.toStdString();
    return source.value_or(SourceImage{});
}

ImageSettings settingsFor(ImgFormat format, ResizeMode mode = ResizeMode::original)
{
    ImageSettings settings;
    settings.format = format;
    settings.mode = mode;
    return settings;
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    chunk.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    const QByteArray body = QByteArray(type) + data;
    chunk.append(body);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()));
    chunk.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return chunk;
}

// A few bytes of PNG whose header claims `side` × `side` pixels.
QByteArray pngClaiming(quint32 side)
{
    QByteArray header;
    for (int i = 0; i < 2; ++i)
        header.append(char(side >> 24)).append(char(side >> 16)).append(char(side >> 8)).append(char(side));
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
           + pngChunk("IDAT", QByteArray::fromHex("789c010000ffff00000001")) + pngChunk("IEND", {});
}

} // namespace

TEST(ImageToolModel, FormatsModesAndSettings)
{
    EXPECT_FALSE(fromRawValue<ImgFormat>(u"jpg"));
    EXPECT_FALSE(fromRawValue<ImgFormat>(u"PNG"));
    EXPECT_EQ(fromRawValue<ImgFormat>(u"heic"), ImgFormat::heic);
    EXPECT_EQ(ext(ImgFormat::jpeg), QStringLiteral("jpg"));
    EXPECT_EQ(label(ImgFormat::heic), QStringLiteral("HEIC"));
    EXPECT_TRUE(isLossless(ImgFormat::png));
    EXPECT_FALSE(isLossless(ImgFormat::jpeg));
    EXPECT_EQ(fromRawValue<ResizeMode>(u"dimensions"), ResizeMode::dimensions);

    ImageSettings settings;
    for (const auto &[written, stored] : std::vector<std::pair<qint64, double>>{{0, 1.0}, {-5, 1.0}, {250, 100.0}, {37, 37.0}}) {
        settings.setPercentInt(written);
        EXPECT_EQ(settings.percent, stored) << written;
    }
    settings.percent = 12.5;
    EXPECT_EQ(settings.percentInt(), 13);
    EXPECT_EQ(ImageSettings(), ImageSettings());
    ImageSettings widthOnly;
    widthOnly.width = 10;
    EXPECT_NE(widthOnly, ImageSettings());
}

TEST(ImagePipeline, TargetSizes)
{
    struct Case {
        qint64 w, h;
        ResizeMode mode;
        double percent;
        qint64 longest, width, height;
        ImageTools::PixelSize expected;
    };
    const std::vector<Case> cases{
        {4000, 3000, ResizeMode::percent, 50, 0, 0, 0, {2000, 1500}},
        {4000, 3000, ResizeMode::percent, 0.5, 0, 0, 0, {40, 30}},
        {4000, 3000, ResizeMode::percent, 150, 0, 0, 0, {4000, 3000}},
        {4000, 3000, ResizeMode::longest, 100, 1920, 0, 0, {1920, 1440}},
        {4000, 3000, ResizeMode::longest, 100, 0, 0, 0, {4000, 3000}},
        {4000, 3000, ResizeMode::dimensions, 100, 0, 1000, 0, {1000, 750}},
        {4000, 3000, ResizeMode::dimensions, 100, 0, 1000, 1000, {1000, 750}},
        {4000, 3000, ResizeMode::dimensions, 100, 0, 0, 0, {4000, 3000}},
        {333, 333, ResizeMode::percent, 50, 0, 0, 0, {166, 166}},
        {3, 1, ResizeMode::percent, 10, 0, 0, 0, {1, 1}},
        {1000, 10, ResizeMode::longest, 100, 100, 0, 0, {100, 1}},
        {640, 480, ResizeMode::dimensions, 100, 0, 1920, 1080, {640, 480}},
    };
    for (const Case &c : cases) {
        ImageSettings settings;
        settings.mode = c.mode;
        settings.percent = c.percent;
        settings.longest = c.longest;
        settings.width = c.width;
        settings.height = c.height;
        const auto size = ImageTools::targetSize(sizedSource(c.w, c.h), settings);
        EXPECT_EQ(size, c.expected) << c.w << "x" << c.h << " " << rawValue(c.mode).toStdString() << " gave " << size.w << "x" << size.h;
    }
}

TEST(ImagePipeline, WrittenSizesAreTheTargetSizes)
{
    ImageSettings half = settingsFor(ImgFormat::png, ResizeMode::percent);
    half.percent = 50;
    ImageSettings longest = settingsFor(ImgFormat::png, ResizeMode::longest);
    longest.longest = 100;
    const std::vector<std::tuple<int, int, ImageSettings, int, int>> cases{{333, 333, half, 166, 166}, {1000, 10, longest, 100, 1}};
    for (const auto &[w, h, settings, tw, th] : cases) {
        const SourceImage source = loadedFile(QStringLiteral("sized.png"), ImageFixtures::png(ImageFixtures::cornerPhoto(w, h, 1)));
        const auto out = ImageTools::process(source, settings);
        ASSERT_TRUE(out);
        const vips::VImage written = ImageFixtures::decode(*out);
        EXPECT_EQ(written.width(), tw);
        EXPECT_EQ(written.height(), th);
    }
}

TEST(ImagePipeline, RotatedPhotoComesOutUprightWithOrientationOne)
{
    const QByteArray photo = ImageFixtures::jpeg(ImageFixtures::withCameraMetadata(ImageFixtures::cornerPhoto(4000, 3000, 6)));
    const SourceImage source = loadedFile(QStringLiteral("rotated.jpg"), photo);
    EXPECT_EQ(source.pixelWidth, 3000);
    EXPECT_EQ(source.pixelHeight, 4000);
    EXPECT_TRUE(source.hasExif);
    EXPECT_EQ(source.preview.size(), QSize(192, 256));
    EXPECT_GT(qRed(source.preview.pixel(3, 3)), 200);
    EXPECT_LT(qGreen(source.preview.pixel(3, 3)), 60);

    for (const bool strip : {true, false}) {
        ImageSettings settings = settingsFor(ImgFormat::jpeg, ResizeMode::longest);
        settings.longest = 2000;
        settings.strip = strip;
        const auto out = ImageTools::process(source, settings);
        ASSERT_TRUE(out);
        const vips::VImage written = ImageFixtures::decode(*out);
        EXPECT_EQ(written.width(), 1500);
        EXPECT_EQ(written.height(), 2000);
        EXPECT_TRUE(ImageFixtures::isRedAt(written, 20, 20)) << strip;
        EXPECT_FALSE(ImageFixtures::isRedAt(written, 1480, 1980)) << strip;
        for (const char *ifd : {"exif-ifd0-Orientation", "exif-ifd1-Orientation"}) {
            const QString orientation = ImageFixtures::field(written, ifd);
            EXPECT_TRUE(orientation.isEmpty() || orientation.startsWith(QLatin1Char('1'))) << ifd << " " << orientation.toStdString();
        }
        if (written.get_typeof(VIPS_META_ORIENTATION)) {
            EXPECT_EQ(written.get_int(VIPS_META_ORIENTATION), 1);
        }
    }
}

TEST(ImagePipeline, JpegPreviewsDecodeAtTheSmallestScaleThatHoldsThem)
{
    struct Case {
        qint64 width;
        qint64 height;
        int shrink;
    };
    for (const Case &each : {Case{4000, 3000, 8}, Case{3000, 4000, 8}, Case{2048, 10, 8}, Case{2047, 1536, 4}, Case{1024, 768, 4},
                             Case{1000, 1000, 2}, Case{512, 512, 2}, Case{511, 300, 1}, Case{256, 256, 1}, Case{40, 20, 1}}) {
        EXPECT_EQ(platform::jpegPreviewShrink(each.width, each.height, 256), each.shrink) << each.width << " x " << each.height;
    }
    EXPECT_EQ(platform::jpegPreviewShrink(4000, 3000, 0), 1);
}

namespace {

// The scales libvips' JPEG loader is built with while `work` runs, seen through its objects'
// build signal.
std::vector<int> jpegLoadShrinks(const std::function<void()> &work)
{
    ImageTools::start();
    std::vector<int> shrinks;
    const guint signal = g_signal_lookup("postbuild", VIPS_TYPE_OBJECT);
    const auto seen = [](GSignalInvocationHint *, guint, const GValue *params, gpointer data) -> gboolean {
        GObject *object = G_OBJECT(g_value_get_object(&params[0]));
        if (g_type_is_a(G_OBJECT_TYPE(object), g_type_from_name("VipsForeignLoadJpeg"))) {
            int shrink = 0;
            g_object_get(object, "shrink", &shrink, nullptr);
            static_cast<std::vector<int> *>(data)->push_back(shrink);
        }
        return TRUE;
    };
    const gulong hook = g_signal_add_emission_hook(signal, 0, seen, &shrinks, nullptr);
    work();
    g_signal_remove_emission_hook(signal, hook);
    return shrinks;
}

} // namespace

TEST(ImagePipeline, ALargeJpegsPreviewIsDecodedAtAnEighth)
{
    const QByteArray photo = ImageFixtures::jpeg(ImageFixtures::cornerPhoto(4000, 3000, 6));
    const QString path = fixturePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(ImageFixtures::write(path, photo));
    for (const bool fromFile : {true, false}) {
        std::optional<SourceImage> source;
        const std::vector<int> shrinks = jpegLoadShrinks([&] {
            source = fromFile ? ImageTools::load(QUrl::fromLocalFile(path)) : ImageTools::load(photo, QUrl(), QStringLiteral("pasted.jpg"));
        });
        ASSERT_TRUE(source) << fromFile;
        EXPECT_EQ(source->preview.size(), QSize(192, 256)) << fromFile;
        ASSERT_FALSE(shrinks.empty()) << fromFile;
        // The header is read at 1 without decoding; the only decode is at 1/8.
        EXPECT_EQ(*std::max_element(shrinks.begin(), shrinks.end()), 8) << fromFile;
        EXPECT_EQ(std::count(shrinks.begin(), shrinks.end(), 8), 1) << fromFile;
    }
}

TEST(ImagePipeline, JpegPreviewsFromFilesAndBytesAreUpright)
{
    for (const int orientation : {1, 3, 6, 8}) {
        const QByteArray photo = ImageFixtures::jpeg(ImageFixtures::cornerPhoto(2400, 1800, orientation));
        const bool turned = orientation > 4;
        const QSize expected = turned ? QSize(192, 256) : QSize(256, 192);
        const SourceImage file = loadedFile(QStringLiteral("turned-%1.jpg").arg(orientation), photo);
        const auto bytes = ImageTools::load(photo, QUrl(), QStringLiteral("pasted.jpg"));
        ASSERT_TRUE(bytes);
        for (const SourceImage &source : {file, *bytes}) {
            EXPECT_EQ(QSize(int(source.pixelWidth), int(source.pixelHeight)), turned ? QSize(1800, 2400) : QSize(2400, 1800));
            EXPECT_EQ(source.preview.size(), expected) << orientation;
            EXPECT_GT(qRed(source.preview.pixel(3, 3)), 200) << orientation;
            EXPECT_LT(qGreen(source.preview.pixel(3, 3)), 60) << orientation;
            EXPECT_LT(qRed(source.preview.pixel(expected.width() - 4, expected.height() - 4)), 160) << orientation;
        }
    }
}

// Callers convert several images at once; libvips' own workers per image would only crowd them.
TEST(ImagePipeline, TheCodecsRunEachImageOnOneThread)
{
    ImageTools::start();
    EXPECT_EQ(vips_concurrency_get(), 1);
}

TEST(ImagePipeline, StripDropsTheSourceMetadataButKeepsTheColourProfile)
{
    ImageTools::start();
    const vips::VImage profiled = ImageFixtures::cornerPhoto(400, 300, 1).icc_transform(
        "srgb", vips::VImage::option()->set("input_profile", "srgb")->set("embedded", false));
    const SourceImage source =
        loadedFile(QStringLiteral("camera.jpg"), ImageFixtures::jpeg(ImageFixtures::withCameraMetadata(profiled)));

    ImageSettings settings = settingsFor(ImgFormat::jpeg);
    const vips::VImage stripped = ImageFixtures::decode(*ImageTools::process(source, settings));
    for (const char *gone : {"exif-ifd3-GPSLatitude", "exif-ifd0-Make", "exif-ifd0-DateTime", VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME})
        EXPECT_EQ(stripped.get_typeof(gone), 0u) << gone;
    EXPECT_NE(stripped.get_typeof(VIPS_META_ICC_NAME), 0u);

    settings.strip = false;
    const vips::VImage kept = ImageFixtures::decode(*ImageTools::process(source, settings));
    EXPECT_TRUE(ImageFixtures::field(kept, "exif-ifd3-GPSLatitude").startsWith(QStringLiteral("48/1 51/1 24/1")))
        << ImageFixtures::field(kept, "exif-ifd3-GPSLatitude").toStdString();
    EXPECT_EQ(kept.get_typeof(VIPS_META_XMP_NAME), 0u);
}

TEST(ImagePipeline, AlphaAndRedraws)
{
    ImageTools::start();
    // Left half opaque blue, right half fully transparent.
    const vips::VImage rgb = (vips::VImage::black(64, 32, vips::VImage::option()->set("bands", 3)) + std::vector<double>{0, 0, 255});
    const vips::VImage alpha = (vips::VImage::xyz(64, 32)[0] < 32).ifthenelse(255, 0);
    const vips::VImage rgba =
        rgb.bandjoin(alpha).cast(VIPS_FORMAT_UCHAR).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const SourceImage source = loadedFile(QStringLiteral("alpha.png"), ImageFixtures::png(rgba));

    const vips::VImage jpeg = ImageFixtures::decode(*ImageTools::process(source, settingsFor(ImgFormat::jpeg)));
    EXPECT_EQ(jpeg.bands(), 3);
    EXPECT_GT(jpeg.getpoint(60, 10)[0], 245);
    EXPECT_GT(jpeg.getpoint(60, 10)[1], 245);
    EXPECT_LT(jpeg.getpoint(4, 10)[0], 30);

    const vips::VImage same = ImageFixtures::decode(*ImageTools::process(source, settingsFor(ImgFormat::png)));
    EXPECT_EQ((same != rgba).bandor().max(), 0.0);

    ImageSettings half = settingsFor(ImgFormat::png, ResizeMode::percent);
    half.percent = 50;
    const vips::VImage halved = ImageFixtures::decode(*ImageTools::process(source, half));
    EXPECT_EQ(halved.width(), 32);
    ASSERT_EQ(halved.bands(), 4);
    EXPECT_EQ(halved.getpoint(30, 8)[3], 0.0);
    EXPECT_EQ(halved.getpoint(2, 8)[3], 255.0);

    const QByteArray opaque = ImageFixtures::jpeg(ImageFixtures::cornerPhoto(200, 100, 1), 90);
    const SourceImage photo = loadedFile(QStringLiteral("opaque.jpg"), opaque);
    ImageSettings sameQuality = settingsFor(ImgFormat::jpeg);
    sameQuality.quality = 1.0;
    const vips::VImage reencoded = ImageFixtures::decode(*ImageTools::process(photo, sameQuality));
    const vips::VImage plain = ImageFixtures::decode(opaque);
    EXPECT_LT((reencoded.cast(VIPS_FORMAT_FLOAT) - plain.cast(VIPS_FORMAT_FLOAT)).abs().max(), 3.0);
}

TEST(ImagePipeline, HeicOutputDecodesWithTheHeifLoader)
{
    if (!ImageTools::heicAvailable())
        GTEST_SKIP() << "libvips here cannot write HEIC";
    const SourceImage source = loadedFile(QStringLiteral("to-heic.png"), ImageFixtures::png(ImageFixtures::cornerPhoto(120, 80, 1)));
    const auto out = ImageTools::process(source, settingsFor(ImgFormat::heic));
    ASSERT_TRUE(out);
    EXPECT_EQ(ImageTools::trustedBufferLoader(*out), QStringLiteral("heifload_buffer"));
    const vips::VImage decoded = ImageFixtures::decode(*out);
    EXPECT_EQ(decoded.width(), 120);
    EXPECT_TRUE(ImageFixtures::isRedAt(decoded, 2, 2));
}

TEST(ImagePipeline, EveryTrustedLoaderConvertsAtFullSize)
{
    ImageTools::start();
    const vips::VImage image = ImageFixtures::cornerPhoto(300, 200, 1);
    std::vector<std::pair<QString, QByteArray>> files{
        {QStringLiteral("f.jpg"), ImageFixtures::jpeg(image)},
        {QStringLiteral("f.png"), ImageFixtures::png(image)},
    };
    auto add = [&](const char *name, VipsBlob *blob) {
        size_t length = 0;
        const void *bytes = vips_blob_get(blob, &length);
        files.emplace_back(QString::fromUtf8(name), QByteArray(static_cast<const char *>(bytes), qsizetype(length)));
        vips_area_unref(VIPS_AREA(blob));
    };
    add("f.webp", image.webpsave_buffer());
    add("f.gif", image.gifsave_buffer());
    add("f.tif", image.tiffsave_buffer());
    if (ImageTools::heicAvailable())
        add("f.heic", image.heifsave_buffer());
    QImage bmp(300, 200, QImage::Format_RGB32);
    bmp.fill(Qt::gray);
    QBuffer bmpBuffer;
    bmpBuffer.open(QIODevice::WriteOnly);
    bmp.save(&bmpBuffer, "BMP");
    files.emplace_back(QStringLiteral("f.bmp"), bmpBuffer.data());

    for (const auto &[name, bytes] : files) {
        const SourceImage source = loadedFile(name, bytes);
        EXPECT_EQ(source.pixelWidth, 300) << name.toStdString();
        const auto out = ImageTools::process(source, settingsFor(ImgFormat::png));
        ASSERT_TRUE(out) << name.toStdString();
        const vips::VImage written = ImageFixtures::decode(*out);
        EXPECT_EQ(written.width(), 300) << name.toStdString();
        EXPECT_EQ(written.height(), 200) << name.toStdString();
    }
}

TEST(ImagePipeline, UntrustedFormatsAndSpecialFilesNeverLoad)
{
    ImageTools::start();
    const std::vector<std::pair<const char *, QByteArray>> disguised{
        {"pdf", "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"},
        {"svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>"},
        {"matlab", QByteArray("MATLAB 5.0 MAT-file, Platform: GLNXA64, Created on: Mon Jan  1 00:00:00 2024").leftJustified(116, ' ')
                       + QByteArray(8, '\0') + QByteArray::fromHex("0001494d")},
    };
    for (const auto &[kind, bytes] : disguised) {
        const QString path = fixturePath(QStringLiteral("x.png"));
        ASSERT_TRUE(ImageFixtures::write(path, bytes));
        EXPECT_FALSE(ImageTools::trustedLoader(path)) << kind;
        EXPECT_FALSE(ImageTools::load(QUrl::fromLocalFile(path))) << kind;
        EXPECT_FALSE(ImageTools::load(bytes, QUrl(), QStringLiteral("pasted"))) << kind;
    }

    const QString fifo = fixturePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ImageTools::isImageFile(QUrl::fromLocalFile(fifo)));
    EXPECT_FALSE(ImageTools::load(QUrl::fromLocalFile(fifo)));
}

TEST(ImagePipeline, AHugeHeaderIsRefusedBeforeDecoding)
{
    test::LogCapture log;
    const qint64 before = residentKilobytes();
    const QString path = fixturePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(ImageFixtures::write(path, pngClaiming(70000)));
    EXPECT_FALSE(ImageTools::load(QUrl::fromLocalFile(path)));
    EXPECT_FALSE(ImageTools::load(pngClaiming(70000), QUrl(), QStringLiteral("pasted")));
    EXPECT_LT(residentKilobytes() - before, 50 * 1024);
    EXPECT_EQ(log.lines(Log::Level::error).value(0), QStringLiteral("imgtools: too large: huge.png 70000 × 70000"));

    SourceImage claimed = sizedSource(70000, 70000);
    claimed.url = QUrl::fromLocalFile(path);
    claimed.displayName = QStringLiteral("huge.png");
    EXPECT_FALSE(ImageTools::process(claimed, ImageSettings()));
}

TEST(ImagePipeline, ATruncatedSourceFailsWithALogLine)
{
    const QByteArray photo = ImageFixtures::jpeg(ImageFixtures::cornerPhoto(300, 200, 1));
    const SourceImage source = loadedFile(QStringLiteral("cut.jpg"), photo);
    ASSERT_TRUE(ImageFixtures::write(fixturePath(QStringLiteral("cut.jpg")), photo.left(200)));
    test::LogCapture log;
    EXPECT_FALSE(ImageTools::process(source, settingsFor(ImgFormat::png)));
    EXPECT_EQ(log.lines(Log::Level::error), QStringList{QStringLiteral("imgtools: convert failed: cut.jpg")});
}

TEST(ImagePipeline, PastedImagesHoldTheirPngBytes)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0, 128));
    const auto source = ImageTools::load(image, QStringLiteral("Clipboard"));
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->url.isEmpty());
    ASSERT_TRUE(source->data);
    EXPECT_TRUE(source->data->startsWith("\x89PNG"));
    EXPECT_EQ(source->byteCount, source->data->size());
    EXPECT_EQ(source->pixelWidth, 40);
    const auto out = ImageTools::process(*source, settingsFor(ImgFormat::png));
    ASSERT_TRUE(out);
    EXPECT_EQ(ImageFixtures::decode(*out).bands(), 4);
}

TEST(ImagePipeline, ImageFilesAndFolderOrder)
{
    const QString folder = fixturePath(QStringLiteral("shots"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    const QByteArray png = ImageFixtures::png(ImageFixtures::cornerPhoto(8, 8, 1));
    for (const char *name : {"a10.png", "a9.png", "B2.png", ".hidden.png", "sub/inner.png"})
        ASSERT_TRUE(ImageFixtures::write(folder + QLatin1Char('/') + QString::fromUtf8(name), png));
    ASSERT_TRUE(ImageFixtures::write(folder + QStringLiteral("/notes.txt"), "just words\n"));
    ASSERT_TRUE(ImageFixtures::write(folder + QStringLiteral("/photo.JPG"), QByteArray(64, '\x01')));

    EXPECT_TRUE(ImageTools::isImageFile(QUrl::fromLocalFile(folder + QStringLiteral("/photo.JPG"))));
    EXPECT_FALSE(ImageTools::isImageFile(QUrl::fromLocalFile(folder + QStringLiteral("/notes.txt"))));
    QStringList names;
    for (const QUrl &url : ImageTools::imageURLs(folder))
        names << url.fileName();
    EXPECT_EQ(names, (QStringList{"a9.png", "a10.png", "B2.png", "photo.JPG"}));
    EXPECT_TRUE(ImageTools::imageURLs(fixturePath(QStringLiteral("missing"))).isEmpty());
}

TEST(ImagePipeline, HumanSizesInEveryLocale)
{
    const std::vector<std::pair<qint64, const char *>> cases{{0, "0 B"},          {999, "999 B"},       {1000, "1 KB"},
                                                             {999999, "977 KB"}, {1000000, "1.0 MB"}, {52428800, "50.0 MB"}};
    const QLocale saved;
    for (const QLocale &locale : {QLocale(QLocale::English), QLocale(QLocale::German), QLocale(QLocale::Chinese)}) {
        QLocale::setDefault(locale);
        std::setlocale(LC_NUMERIC, locale.language() == QLocale::German ? "de_DE.UTF-8" : "C");
        for (const auto &[bytes, text] : cases)
            EXPECT_EQ(ImageTools::humanSize(bytes), QString::fromUtf8(text)) << locale.name().toStdString();
    }
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);
}
