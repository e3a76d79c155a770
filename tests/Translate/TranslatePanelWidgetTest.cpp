#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Translate/TranslatePanelController.h"
#include "DAVev/Translate/TranslatePanelView.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeTextRecognizer.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

using platform::Preferences;

std::optional<QString> phaseOf(const QString &interaction)
{
    for (const DiagnosticInteractionSnapshot &live : DiagnosticsCenter::shared().snapshot(false).interactions)
        if (live.id == interaction)
            return live.phase;
    return std::nullopt;
}

QImage capture(QColor colour)
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class TranslatePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.all = {{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}};
        screens.main = screens.all.front();
    }
    QStringList lifecycleLines() const { return log.events().filter(QStringLiteral("lifecycle: ")); }
    QString shownText() const { return panel.view()->source().toPlainText(); }

    ManualScheduler scheduler;
    FakeTextRecognizer recognizer{scheduler};
    Preferences defaults{Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    FakeScreens screens;
    LogCapture log;
    int focusReturns = 0;
    TranslatePanelController panel{
        themeStore,
        {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }, recognizer}};
};

TEST_F(TranslatePanelTest, RecognisesInTheDefaultLanguagesThenShowsTheTextReadOnlyAndSelectable)
{
    recognizer.text = QStringLiteral("你好\nHello");
    panel.recognizeAndShow(capture(Qt::red));
    EXPECT_EQ(phaseOf(QStringLiteral("translate.ocr")), QStringLiteral("recognizing"));
    EXPECT_FALSE(panel.window()) << "no window while the text is being read";
    ASSERT_EQ(recognizer.requests.size(), 1);
    EXPECT_EQ(recognizer.requests[0].languages, (QStringList{"zh-Hans", "zh-Hant", "en-US"}));
    EXPECT_EQ(recognizer.requests[0].image.pixel(0, 0), QColor(Qt::red).rgb());

    scheduler.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(lifecycleLines(), QStringList{QStringLiteral("lifecycle: translate.ocr ended: completed")});
    EXPECT_FALSE(phaseOf(QStringLiteral("translate.ocr")));
    EXPECT_EQ(phaseOf(QStringLiteral("panel.translate")), QStringLiteral("visible"));
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.window()->size(), QSize(420 + 64, 460 + 64));
    QPlainTextEdit &source = panel.view()->source();
    EXPECT_EQ(source.toPlainText(), QStringLiteral("你好\nHello"));
    EXPECT_TRUE(source.isReadOnly());
    EXPECT_TRUE(source.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(source.textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    source.selectAll();
    EXPECT_EQ(source.textCursor().selectedText(), QStringLiteral("你好\u2029Hello"));
    Snapshot::onDark(*panel.window(), QStringLiteral("translate-recognised"));
}

TEST_F(TranslatePanelTest, AFailedRecognitionCompletesAndShowsAnEmptyText)
{
    recognizer.error = QStringLiteral("Text recognition is missing language data.");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    EXPECT_EQ(lifecycleLines(), QStringList{QStringLiteral("lifecycle: translate.ocr ended: completed")});
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(shownText(), QString());
}

TEST_F(TranslatePanelTest, AHideWhileReadingCancelsTheRecognitionAndItsTextIsDropped)
{
    recognizer.hold = true;
    recognizer.text = QStringLiteral("late");
    panel.recognizeAndShow(capture(Qt::white));
    panel.hide(false);
    EXPECT_EQ(lifecycleLines(), QStringList{QStringLiteral("lifecycle: translate.ocr ended: cancelled")});
    recognizer.release();
    scheduler.advance(1);
    EXPECT_FALSE(panel.window()) << "a cancelled recognition shows nothing";
    EXPECT_EQ(lifecycleLines().size(), 1);
}

TEST_F(TranslatePanelTest, ANewRecognitionRestartsTheRunningOneAndOnlyTheLatestIsShown)
{
    recognizer.hold = true;
    panel.recognizeAndShow(capture(Qt::white));
    panel.recognizeAndShow(capture(Qt::black));
    EXPECT_EQ(lifecycleLines(), QStringList{QStringLiteral("lifecycle: translate.ocr ended: restarted")});
    EXPECT_EQ(phaseOf(QStringLiteral("translate.ocr")), QStringLiteral("recognizing"));
    recognizer.text = QStringLiteral("second");
    recognizer.release();
    scheduler.advance(1);
    EXPECT_EQ(lifecycleLines(), (QStringList{QStringLiteral("lifecycle: translate.ocr ended: restarted"),
                                             QStringLiteral("lifecycle: translate.ocr ended: completed")}));
    EXPECT_EQ(shownText(), QStringLiteral("second"));
}

TEST_F(TranslatePanelTest, EachRecognitionReplacesTheShownTextAndHideGivesFocusBackOnlyWhenAsked)
{
    recognizer.text = QStringLiteral("first");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    recognizer.text = QStringLiteral("second");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    EXPECT_EQ(shownText(), QStringLiteral("second"));

    panel.hide(false);
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 0);
    EXPECT_TRUE(lifecycleLines().contains(QStringLiteral("lifecycle: panel.translate ended: dismissed")));

    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    panel.hide(true);
    scheduler.advance(1);
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(TranslatePanelTest, EscapeHidesWithFocusReturn)
{
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    QCoreApplication::processEvents();
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
}

} // namespace
} // namespace tavrix::test
