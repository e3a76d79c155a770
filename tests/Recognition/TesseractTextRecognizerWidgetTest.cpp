#include "Platform/Recognition/TesseractEngine.h"
#include "Platform/Recognition/TesseractTextRecognizer.h"
#include "Platform/Runtime/ToolModule.h"
#include "tests/Recognition/RecognitionOutcome.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tavrix::test {
namespace {

using platform::SerialQueue;
using platform::TesseractTextRecognizer;

struct Line {
    QString text;
    QString family;
};

// Dark text on white, as a screen shows it: antialiased, unhinted, one line under the other.
QImage render(const QList<Line> &lines, int pixelSize)
{
    const auto fontOf = [pixelSize](const QString &family) {
        QFont font;
        font.setFamilies({family});
        font.setPixelSize(pixelSize);
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    };
    int width = 0;
    for (const Line &line : lines)
        width = std::max(width, QFontMetrics(fontOf(line.family)).horizontalAdvance(line.text));
    const int lineHeight = pixelSize * 2;
    QImage image(width + 2 * pixelSize, lineHeight * int(lines.size()) + pixelSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0x1d, 0x1d, 0x1f));
    for (int index = 0; index < lines.size(); ++index) {
        painter.setFont(fontOf(lines[index].family));
        painter.drawText(QPoint(pixelSize, pixelSize + lineHeight * index + QFontMetrics(painter.font()).ascent()),
                         lines[index].text);
    }
    return image;
}

QString withoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

qsizetype editDistance(const QString &from, const QString &to)
{
    std::vector<qsizetype> row(to.size() + 1);
    for (qsizetype j = 0; j <= to.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= from.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= to.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

class TesseractTextRecognizerWidgetTest : public ::testing::Test {
protected:
    QString read(const QImage &image, const QStringList &languages)
    {
        RecognitionOutcome outcome;
        auto task = collect(recognizer.recognize(image, languages), outcome);
        scheduler.runPending();
        EXPECT_EQ(outcome.deliveries, 1);
        EXPECT_FALSE(outcome.error) << outcome.error.value_or(QString()).toStdString();
        return outcome.text;
    }

    ManualScheduler scheduler;
    TesseractTextRecognizer recognizer{scheduler, {}, SerialQueue::Mode::synchronous};
};

TEST_F(TesseractTextRecognizerWidgetTest, TwoLinesAreJoinedByOneLineFeedWithNoneAtTheEnd)
{
    const QImage image = render({{"Hello", "Inter"}, {"World", "Inter"}}, 28);
    EXPECT_EQ(read(image, {"en-US"}), QStringLiteral("Hello\nWorld"));
}

TEST_F(TesseractTextRecognizerWidgetTest, ThirteenPixelEnglishReadsExactly)
{
    const QImage image = render({{"Open the settings and choose a language for the menu.", "Inter"}}, 13);
    EXPECT_EQ(read(image, {"en-US"}), QStringLiteral("Open the settings and choose a language for the menu."));
}

TEST_F(TesseractTextRecognizerWidgetTest, MixedChineseAndEnglishLinesReadBackWithinTwoPercentCharacterErrors)
{
    const QList<Line> lines = {
        {"今天的天气很好，我们一起去公园散步吧。", "Noto Sans CJK SC"},
        {"请在设置中选择你喜欢的语言和主题。", "Noto Sans CJK SC"},
        {"這個應用程式可以幫助你整理桌面上的檔案。", "Noto Sans CJK TC"},
        {"歡迎使用螢幕截圖與文字辨識功能。", "Noto Sans CJK TC"},
        {"The quick brown fox jumps over the lazy dog.", "Inter"},
        {"Press the shortcut again to close the panel.", "Inter"},
    };
    QStringList expected;
    for (const Line &line : lines)
        expected << line.text;
    const QString got = read(render(lines, 20), platform::TextRecognizer::defaultLanguages);
    const QString want = withoutSpaces(expected.join(QString()));
    const double errorRate = double(editDistance(want, withoutSpaces(got))) / double(want.size());
    EXPECT_LE(errorRate, 0.02) << got.toStdString();
    EXPECT_EQ(got.count(QLatin1Char('\n')), lines.size() - 1) << "one line of text per rendered line";
}

TEST_F(TesseractTextRecognizerWidgetTest, AStopEndsTheReadingUnderWayAndEveryLaterOneWithoutText)
{
    // A page the engine reads for several seconds.
    const QList<Line> page(60, Line{"The quick brown fox jumps over the lazy dog 0123456789.", "Inter"});
    TesseractTextRecognizer threaded(scheduler, {}, SerialQueue::Mode::threaded);
    RecognitionOutcome first;
    RecognitionOutcome later;
    auto reading = collect(threaded.recognize(render(page, 18), {"en-US"}), first);
    threaded.stop();
    auto next = collect(threaded.recognize(render({{"Hello", "Inter"}}, 28), {"en-US"}), later);
    threaded.drain();
    scheduler.runPending();
    for (const RecognitionOutcome *outcome : {&first, &later}) {
        EXPECT_EQ(outcome->deliveries, 1);
        EXPECT_TRUE(outcome->text.isEmpty()) << outcome->text.toStdString();
        EXPECT_EQ(outcome->error, QStringLiteral("Text recognition was stopped: Tavrix is closing."));
    }
}

TEST(TesseractEngineModule, AStopGivesUpThePageAtItsFirstWord)
{
    const auto make = platform::ToolModule::resolve(platform::tesseractModuleFile, platform::makeTesseractEngineSymbol);
    ASSERT_TRUE(std::holds_alternative<platform::ToolModule::Symbol>(make));
    const std::unique_ptr<platform::TesseractEngine> engine(reinterpret_cast<platform::MakeTesseractEngine>(
        std::get<platform::ToolModule::Symbol>(make))(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")));
    const QImage image = render({{"Hello", "Inter"}, {"World", "Inter"}}, 28);
    const std::atomic<bool> going = false;
    const std::atomic<bool> stopped = true;
    EXPECT_EQ(engine->read(image, QStringLiteral("eng"), going).text, QStringLiteral("Hello\nWorld"));
    const platform::TesseractEngine::Outcome outcome = engine->read(image, QStringLiteral("eng"), stopped);
    EXPECT_TRUE(outcome.text.isEmpty()) << outcome.text.toStdString();
    EXPECT_FALSE(outcome.error);
}

} // namespace
} // namespace tavrix::test
