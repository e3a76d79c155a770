#include "DAVev/AirDrop/AirDropService.h"
#include "DAVev/AirDrop/AirDropSummary.h"
#include "DAVev/Core/FileList.h"
#include "DAVev/Core/L10n.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavrix;
using test::FakePasteboard;
using Kind = AirDropService::ClipboardPreview::Kind;

namespace {

QByteArray pngOf(const QSize &size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(AirDropService, ReadsTheClipboardFilesFirstThenOneImageThenText)
{
    const QByteArray red = pngOf({3, 2}, Qt::red);
    struct Case {
        const char *name;
        FakePasteboard::Content content;
        Kind kind;
        QList<QUrl> files;
        QSize imageSize;
        QString text;
        int smartItems;
        int clipboardItems;
    };
    const QUrl a = QUrl::fromLocalFile("/tmp/a.txt");
    const QUrl spaced = QUrl::fromLocalFile("/tmp/a b");
    const Case cases[] = {
        {"files and an image", {{FileList::uriListFormat, "file:///tmp/a.txt"}, {"image/png", red}}, Kind::files, {a}, {}, {}, 1, 1},
        {"two images", {{"image/png", red}, {"image/bmp", "x"}}, Kind::image, {}, {3, 2}, {}, 1, 1},
        {"hello with blanks", {{"text/plain", "  hello "}}, Kind::text, {}, {}, "  hello ", 0, 1},
        {"only blanks", {{"text/plain", " \n\t \n"}}, Kind::empty, {}, {}, {}, 0, 0},
        {"file manager copy", {{FileList::gnomeCopiedFilesFormat, "copy\nfile:///tmp/a%20b"}}, Kind::files, {spaced}, {}, {}, 1, 1},
        {"a web link", {{FileList::uriListFormat, "https://example.org/a"}, {"text/plain", "https://example.org/a"}},
         Kind::text, {}, {}, "https://example.org/a", 0, 1},
        {"a file of another machine", {{FileList::uriListFormat, "file://elsewhere/tmp/a"}}, Kind::empty, {}, {}, {}, 0, 0},
        {"nothing", {}, Kind::empty, {}, {}, {}, 0, 0},
    };
    for (const Case &c : cases) {
        FakePasteboard pasteboard;
        pasteboard.copy(c.content);
        const auto preview = AirDropService::clipboardPreview(pasteboard.readAtOnce(AirDropService::clipboardFormats()));
        EXPECT_EQ(preview.kind, c.kind) << c.name;
        EXPECT_EQ(preview.files, c.files) << c.name;
        EXPECT_EQ(preview.image.size(), c.imageSize.isValid() ? c.imageSize : QSize(0, 0)) << c.name;
        EXPECT_EQ(preview.text, c.text) << c.name;
        EXPECT_EQ(AirDropService::smartCurrentItems(pasteboard.readAtOnce(AirDropService::clipboardFormats())).size(), c.smartItems) << c.name;
        const QVariantList items = AirDropService::clipboardItems(pasteboard.readAtOnce(AirDropService::clipboardFormats()));
        EXPECT_EQ(items.size(), c.clipboardItems) << c.name;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(items.value(0).toString(), c.text) << c.name << ": sent as the clipboard holds it";
        }
        if (!c.files.isEmpty()) {
            EXPECT_EQ(items.value(0).toUrl(), c.files.first()) << c.name;
        }
    }
}

TEST(AirDropService, ReadsTheClipboardAfreshOnEveryCall)
{
    FakePasteboard pasteboard;
    pasteboard.copyText("one");
    EXPECT_EQ(AirDropService::clipboardItems(pasteboard.readAtOnce(AirDropService::clipboardFormats())), QVariantList{"one"});
    pasteboard.copyText("two");
    EXPECT_EQ(AirDropService::clipboardPreview(pasteboard.readAtOnce(AirDropService::clipboardFormats())).text, "two");
    EXPECT_EQ(AirDropService::clipboardItems(pasteboard.readAtOnce(AirDropService::clipboardFormats())), QVariantList{"two"});
}

TEST(AirDropService, AConcealedTextIsSentButNeverShown)
{
    FakePasteboard pasteboard;
    pasteboard.copy({{"text/plain", "hunter2-secret"}, {"x-kde-passwordManagerHint", "secret"}});
    const auto preview = AirDropService::clipboardPreview(pasteboard.readAtOnce(AirDropService::clipboardFormats()));
    EXPECT_TRUE(preview.concealed);
    const QVariantList items = AirDropService::clipboardItems(pasteboard.readAtOnce(AirDropService::clipboardFormats()));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(AirDropService::textOf(items.first()), "hunter2-secret");
    for (const AirDropSummary &summary : {AirDropSummary::of(preview), AirDropSummary::of(items)}) {
        for (const QChar character : QStringLiteral("hunter2-secret"))
            EXPECT_FALSE(summary.detail.contains(character)) << summary.detail.toStdString();
        EXPECT_FALSE(summary.kind.contains("hunter")) << summary.kind.toStdString();
    }
}

TEST(AirDropService, SummarisesWhatIsAboutToBeSent)
{
    const QString hundred = QString(30, 'a') + '\n' + QString(30, 'b') + '\n' + QString(38, 'c');
    struct Case {
        QVariantList items;
        QString detail;
    };
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const Case cases[] = {
        {{QUrl::fromLocalFile("/tmp/a.png")}, "a.png"},
        {{QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.png")}, "a.png …"},
        {{image}, "1920 × 1080"},
        {{hundred}, QString(30, 'a') + ' ' + QString(9, 'b')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AirDropSummary::of(c.items).detail, c.detail);
    EXPECT_EQ(AirDropSummary::of(QVariantList{QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b")}).kind,
              L(QStringLiteral("airdrop.kind.files"), 2));
}

TEST(AirDropService, SendsOnlyReadableRegularFilesImagesAndTexts)
{
    const QString home = test::TestHome::path();
    const QString file = home + "/share-me.txt";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    ASSERT_TRUE(QDir().mkpath(home + "/a-folder"));
    using Refusal = AirDropService::Refusal;
    QImage image(2, 2, QImage::Format_RGB32);
    struct Case {
        QVariantList items;
        Refusal refusal;
    };
    const Case cases[] = {
        {{}, Refusal::empty},
        {{QUrl::fromLocalFile(file)}, Refusal::none},
        {{QUrl::fromLocalFile(file), QUrl::fromLocalFile(home + "/a-folder")}, Refusal::folder},
        {{QUrl("https://example.org/a")}, Refusal::notAFile},
        {{QUrl::fromLocalFile(home + "/missing")}, Refusal::notAFile},
        {{QUrl::fromLocalFile("/dev/null")}, Refusal::notAFile},
        {{image, QString("hi")}, Refusal::none},
        {{QImage()}, Refusal::notAFile},
        {{QVariant(42)}, Refusal::notAFile},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AirDropService::check(c.items), c.refusal) << c.items.size();
    AirDropService withoutPicker;
    EXPECT_FALSE(withoutPicker.send({QUrl::fromLocalFile(file)}));
}
