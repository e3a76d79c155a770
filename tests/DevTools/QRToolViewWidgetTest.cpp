#include "DAVev/DevTools/Engine/DevQR.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/DevTools/QRToolView.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/Panel/ToolField.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QBuffer>
#include <QDir>
#include <QDragEnterEvent>
#include <QImageReader>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::LogCapture;
using tavrix::test::Snapshot;
using tavrix::test::TestHome;
using tavrix::test::devtools::click;
using tavrix::test::devtools::FakeFileChooser;
using tavrix::test::devtools::ToolHarness;

namespace {

class QRToolTest : public ::testing::Test, protected ToolHarness {
protected:
    void SetUp() override
    {
        view.resize(440, 420);
        view.show();
    }
    QString savePNG(const QImage &image, const QString &name)
    {
        const QString path = TestHome::path() + QLatin1Char('/') + name;
        image.save(path, "PNG");
        return path;
    }
    QImage codeOf(const QString &text) { return *DevQR::generate(text); }
    static std::unique_ptr<QMimeData> urls(const QList<QUrl> &list)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    }
    double buttonsOpacity() const
    {
        EXPECT_DOUBLE_EQ(view.copyImagePill().opacity(), view.savePill().opacity());
        return view.savePill().opacity();
    }

    QRToolView view{services};
};

} // namespace

TEST_F(QRToolTest, MakesTheCodeAtOnceAndDimsTheButtonsWithoutOne)
{
    EXPECT_FALSE(view.code());
    EXPECT_FALSE(view.generateButtons().isEnabled());
    EXPECT_DOUBLE_EQ(buttonsOpacity(), 0.4);
    QTest::keyClicks(&view.textField(), QStringLiteral("a"));
    ASSERT_TRUE(view.code());
    EXPECT_EQ(view.code()->size(), QSize(276, 276));
    EXPECT_TRUE(view.generateButtons().isEnabled());
    EXPECT_DOUBLE_EQ(buttonsOpacity(), 1.0);
    const QImage preview = Snapshot::onDark(view.preview(), QStringLiteral("devtools-qr-a"));
    const double ratio = preview.devicePixelRatio();
    EXPECT_EQ(preview.pixelColor(QPoint(6, 74) * ratio), QColor(Qt::white)) << "the white card";
    // The first finder pattern's outer ring, drawn without smoothing: pure black pixels.
    const QPoint module = QPoint(12 + 124 * 18 / 276, 12 + 124 * 18 / 276);
    EXPECT_EQ(preview.pixelColor(module * ratio), QColor(Qt::black));

    QTest::keyClick(&view.textField(), Qt::Key_Backspace);
    EXPECT_FALSE(view.code());
    EXPECT_FALSE(view.generateButtons().isEnabled());
    QTest::keyClicks(&view.textField(), QStringLiteral("kept"));
    const QImage code = *view.code();
    click(view.modeBar().chip(1));
    click(view.modeBar().chip(0));
    EXPECT_EQ(view.textField().text(), QStringLiteral("kept"));
    EXPECT_TRUE(*view.code() == code);
}

// "Type something to make a code" is wider than the card: it wraps instead of being cut at both ends.
TEST_F(QRToolTest, TheEmptyCardsTextWrapsWithinTheCard)
{
    const QImage preview = Snapshot::onDark(view.preview(), QStringLiteral("devtools-qr-empty"));
    const double ratio = preview.devicePixelRatio();
    // The text's grey ink on the white card, below the symbol and above the rounded corners.
    int left = preview.width();
    int right = -1;
    for (int y = int(86 * ratio); y < int(136 * ratio); ++y)
        for (int x = int(2 * ratio); x < int(146 * ratio); ++x)
            if (qRed(preview.pixel(x, y)) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no text under the symbol";
    EXPECT_GE(left, int(10 * ratio)) << "the text reaches the card's left edge";
    EXPECT_LE(right, int(138 * ratio)) << "the text reaches the card's right edge";
}

TEST_F(QRToolTest, SavesAPNGThatReadsBackAndSaysWhyWhenItCannot)
{
    QTest::keyClicks(&view.textField(), QStringLiteral("a"));
    click(view.savePill());
    ASSERT_TRUE(chooser.isOpen());
    EXPECT_EQ(chooser.requests.back().name, QStringLiteral("qrcode.png"));
    chooser.answer(std::nullopt);
    EXPECT_TRUE(QDir(TestHome::path()).entryList({QStringLiteral("*.png")}).isEmpty()) << "cancel writes nothing";
    EXPECT_EQ(view.saveFailure(), std::nullopt);

    const QString path = TestHome::path() + QStringLiteral("/qrcode.png");
    click(view.savePill());
    chooser.answer(path);
    const QImage saved(path);
    EXPECT_EQ(saved.size(), QSize(276, 276));
    EXPECT_EQ(DevQR::decode(saved), QStringLiteral("a"));
    EXPECT_EQ(tavrix::test::modeOf(path), 0600);

    LogCapture log;
    QFile blocker(TestHome::path() + QStringLiteral("/plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    click(view.savePill());
    chooser.answer(TestHome::path() + QStringLiteral("/plain/qrcode.png"));
    ASSERT_TRUE(view.saveFailure());
    EXPECT_TRUE(view.saveFailure()->startsWith(QStringLiteral("Could not save qrcode.png: "))) << view.saveFailure()->toStdString();
    ASSERT_EQ(log.lines(Log::Level::error).size(), 1);
    EXPECT_FALSE(log.lines(Log::Level::error).front().contains(TestHome::path())) << "the log has no path";
    QTest::keyClicks(&view.textField(), QStringLiteral("y"));
    EXPECT_EQ(view.saveFailure(), std::nullopt) << "until the next edit";
}

TEST_F(QRToolTest, CopiesTheImageAndSharesTheConfirmationWithTheOtherMode)
{
    QTest::keyClicks(&view.textField(), QStringLiteral("a"));
    click(view.copyImagePill());
    ASSERT_TRUE(pasteboard.data(platform::Pasteboard::png));
    QImage copied;
    copied.loadFromData(*pasteboard.data(platform::Pasteboard::png), "PNG");
    EXPECT_TRUE(copied.convertToFormat(QImage::Format_RGB32) == view.code()->convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(view.copyImagePill().text(), QStringLiteral("Copied"));
    EXPECT_EQ(view.copyTextPill().text(), QStringLiteral("Copied"));
    scheduler.advance(1.3);
    EXPECT_EQ(view.copyImagePill().text(), QStringLiteral("Copy image"));
}

TEST_F(QRToolTest, DecodesImageDataBeforeURLsAndSaysWhatWentWrong)
{
    view.setDecodeMode(true);
    const QString good = savePNG(codeOf(QStringLiteral("from a file")), QStringLiteral("good.png"));
    const QString blank = savePNG(QImage(200, 200, QImage::Format_RGB32), QStringLiteral("blank.png"));
    const QString text = TestHome::path() + QStringLiteral("/notes.png");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not an image");
    notes.close();

    click(view.choosePill());
    ASSERT_EQ(chooser.requests.back().kind, FakeFileChooser::Request::open);
    chooser.answer(good);
    EXPECT_EQ(view.decoded(), QStringLiteral("from a file"));

    struct Step {
        std::function<std::unique_ptr<QMimeData>()> data;
        std::optional<QString> decoded;
        std::optional<QString> failure;
    };
    const Step steps[] = {
        {[&] { return urls({QUrl::fromLocalFile(blank)}); }, std::nullopt, QStringLiteral("No QR code found in this image.")},
        {[&] {
             auto data = urls({QUrl::fromLocalFile(blank)});
             data->setImageData(codeOf(QStringLiteral("image data")));
             return data;
         },
         QStringLiteral("image data"), std::nullopt},
        {[&] { return urls({QUrl::fromLocalFile(text)}); }, std::nullopt, QStringLiteral("This file could not be read as an image.")},
        {[&] { return urls({QUrl(QStringLiteral("https://example.org/a.png")), QUrl::fromLocalFile(good)}); },
         QStringLiteral("from a file"), std::nullopt},
    };
    for (const Step &step : steps) {
        const auto data = step.data();
        ASSERT_TRUE(QRToolView::accepts(*data));
        EXPECT_TRUE(view.drop(*data));
        EXPECT_EQ(view.decoded(), step.decoded);
        EXPECT_EQ(view.decodeFailure(), step.failure);
    }
}

TEST_F(QRToolTest, WebAddressesAreRefusedAtTheDoorAndNeverFetched)
{
    view.setDecodeMode(true);
    tavrix::test::LoopbackHttpsServer server;
    const QUrl remote = server.url(QStringLiteral("/code.png"));
    for (const QUrl &url : {remote, QUrl(QStringLiteral("sftp://host/code.png"))}) {
        const auto data = urls({url});
        EXPECT_FALSE(QRToolView::accepts(*data));
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view.dropZone(), &enter);
        EXPECT_FALSE(enter.isAccepted()) << url.toString().toStdString();
        EXPECT_FALSE(view.drop(*data));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(view.decoded(), std::nullopt);
    EXPECT_EQ(view.decodeFailure(), std::nullopt);
}
