#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/TextBound.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Translate/TranslatePanelController.h"
#include "DAVev/Translate/TranslatePanelView.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeLanguageDetector.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeTextRecognizer.h"
#include "tests/Support/FakeTranslator.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QClipboard>
#include <QLabel>
#include <QTextCursor>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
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
    QStringList lifecycleLines() const { return log.events().filter(QStringLiteral("lifecycle: ")); }
    QString shownText() const { return panel.view()->source().toPlainText(); }

    ChosenLanguage language{QStringLiteral("en")};
    ManualScheduler scheduler;
    FakeTextRecognizer recognizer{scheduler};
    FakeLanguageDetector detector;
    FakeTranslator translator;
    FakePasteboard pasteboard;
    Preferences defaults{Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    LogCapture log;
    int focusReturns = 0;
    TranslatePanelController panel{
        themeStore,
        {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }, recognizer, detector,
         translator, pasteboard}};
};

TEST_F(TranslatePanelTest, RecognisesInTheDefaultLanguagesThenShowsTheTextEditableAndSelectable)
{
    recognizer.text = QStringLiteral("你好\nHello");
    panel.recognizeAndShow(capture(Qt::red));
    EXPECT_EQ(phaseOf(QStringLiteral("translate.ocr")), QStringLiteral("recognizing"));
    ASSERT_TRUE(panel.isVisible()) << "the panel shows at once while the text is being read";
    EXPECT_EQ(panel.model().status(), QStringLiteral("Reading the text…"));
    EXPECT_EQ(shownText(), QString());
    EXPECT_TRUE(translator.calls.isEmpty());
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
    EXPECT_FALSE(source.isReadOnly());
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
    const QStringList hidden{QStringLiteral("lifecycle: translate.ocr ended: cancelled"),
                             QStringLiteral("lifecycle: panel.translate ended: dismissed")};
    EXPECT_EQ(lifecycleLines(), hidden);
    recognizer.release();
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible()) << "a cancelled recognition shows nothing";
    EXPECT_TRUE(translator.calls.isEmpty());
    EXPECT_EQ(lifecycleLines(), hidden);
}

TEST_F(TranslatePanelTest, ANewRecognitionRestartsTheRunningOneAndOnlyTheLatestIsShown)
{
    recognizer.hold = true;
    panel.recognizeAndShow(capture(Qt::white));
    panel.recognizeAndShow(capture(Qt::black));
    // The panel, shown at once for each, starts over too.
    EXPECT_EQ(lifecycleLines(), (QStringList{QStringLiteral("lifecycle: translate.ocr ended: restarted"),
                                             QStringLiteral("lifecycle: panel.translate ended: restarted")}));
    EXPECT_EQ(phaseOf(QStringLiteral("translate.ocr")), QStringLiteral("recognizing"));
    recognizer.text = QStringLiteral("second");
    recognizer.release();
    scheduler.advance(1);
    EXPECT_EQ(lifecycleLines(), (QStringList{QStringLiteral("lifecycle: translate.ocr ended: restarted"),
                                             QStringLiteral("lifecycle: panel.translate ended: restarted"),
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

TEST_F(TranslatePanelTest, ShowingTranslatesTheTextAndASecondRecognitionReplacesItAndTranslatesAgain)
{
    detector.languages.insert(QStringLiteral("今天天气很好"), QStringLiteral("zh-Hans"));
    translator.hold = true;
    recognizer.text = QStringLiteral("今天天气很好");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    ASSERT_EQ(translator.calls.size(), 1);
    EXPECT_EQ(translator.calls[0].target, QStringLiteral("en")) << "automatic sends Chinese to English";
    EXPECT_EQ(panel.view()->result().text(), QStringLiteral("Translating…"));
    translator.release(0, platform::Translated{QStringLiteral("The weather is nice today")});
    EXPECT_EQ(panel.view()->result().text(), QStringLiteral("The weather is nice today"));
    EXPECT_TRUE(panel.view()->copyButton().isEnabled());

    recognizer.text = QStringLiteral("Hello there");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    EXPECT_EQ(shownText(), QStringLiteral("Hello there"));
    EXPECT_EQ(panel.model().translatedText(), QString());
    ASSERT_EQ(translator.calls.size(), 2);
    EXPECT_EQ(translator.calls[1].target, QStringLiteral("zh-Hans")) << "automatic sends the rest to Chinese";
    EXPECT_TRUE(lifecycleLines().contains(QStringLiteral("lifecycle: panel.translate ended: restarted")));
}

TEST_F(TranslatePanelTest, ThePickerAloneTranslatesNothingAndRetranslateUsesTheNewTarget)
{
    recognizer.text = QStringLiteral("Hola");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    ASSERT_EQ(translator.calls.size(), 1);
    MenuButton &picker = panel.view()->picker();
    ASSERT_EQ(picker.items().size(), 5);
    EXPECT_EQ(picker.width(), 130);
    const std::unique_ptr<QMenu> menu = picker.makeMenu();
    menu->actions().at(2)->trigger();
    EXPECT_EQ(picker.current(), 2);
    EXPECT_EQ(panel.model().targetSelection(), QStringLiteral("en"));
    EXPECT_EQ(translator.calls.size(), 1);
    QTest::mouseClick(&panel.view()->retranslateButton(), Qt::LeftButton);
    ASSERT_EQ(translator.calls.size(), 2);
    EXPECT_EQ(translator.calls[1].target, QStringLiteral("en"));
}

TEST_F(TranslatePanelTest, EditingTheSourceFeedsTheModelAndWhiteSpaceDisablesRetranslate)
{
    recognizer.text = QStringLiteral("Hola");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    panel.view()->source().setPlainText(QStringLiteral("  \n "));
    EXPECT_EQ(panel.model().sourceText(), QStringLiteral("  \n "));
    EXPECT_FALSE(panel.view()->retranslateButton().isEnabled());
    panel.model().rerun();
    EXPECT_EQ(panel.view()->result().text(), QStringLiteral("—"));
    EXPECT_EQ(translator.calls.size(), 1);
}

TEST_F(TranslatePanelTest, AnUnavailablePairShowsTheFailureInTertiaryInkWithCopyDisabled)
{
    detector.languages.insert(QStringLiteral("今天天气很好"), QStringLiteral("zh-Hans"));
    translator.answer = platform::PairUnavailable{QStringLiteral("zh-Hans"), QStringLiteral("en"), {}, {}};
    recognizer.text = QStringLiteral("今天天气很好");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    const QLabel &result = panel.view()->result();
    EXPECT_TRUE(result.text().contains(QStringLiteral("Chinese (Simplified)"))) << result.text().toStdString();
    EXPECT_TRUE(result.text().contains(QStringLiteral("English"))) << result.text().toStdString();
    EXPECT_EQ(result.palette().color(QPalette::WindowText), PanelInk::tertiary());
    EXPECT_FALSE(panel.view()->copyButton().isEnabled());
    EXPECT_TRUE(panel.view()->retranslateButton().isEnabled());
    QCoreApplication::processEvents();
    EXPECT_GE(result.height(), result.heightForWidth(result.width())) << "the whole failure text shows";
    Snapshot::onDark(*panel.window(), QStringLiteral("translate-unavailable"));
}

TEST_F(TranslatePanelTest, CopyWritesTheResultAndSaysCopiedForOnePointFourSeconds)
{
    recognizer.text = QStringLiteral("Hola");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    QPushButton &copy = panel.view()->copyButton();
    EXPECT_EQ(copy.text(), QStringLiteral("Copy result"));
    QTest::mouseClick(&copy, Qt::LeftButton);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("translated"));
    EXPECT_EQ(copy.text(), QStringLiteral("Copied"));
    scheduler.advance(1.3);
    EXPECT_EQ(copy.text(), QStringLiteral("Copied"));
    scheduler.advance(0.2);
    EXPECT_EQ(copy.text(), QStringLiteral("Copy result"));
    Snapshot::onDark(*panel.window(), QStringLiteral("translate-done"));
}

TEST_F(TranslatePanelTest, CtrlCCopiesTheResultButTheEditorsSelectionInTheEditor)
{
    translator.hold = true;
    recognizer.text = QStringLiteral("Hola amigo");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    QCoreApplication::processEvents();
    panel.view()->copyShortcut();
    EXPECT_EQ(pasteboard.writes, 0) << "no result, nothing copied";
    translator.release(0, platform::Translated{QStringLiteral("Hello friend")});

    QPlainTextEdit &source = panel.view()->source();
    source.setFocus();
    QTextCursor cursor = source.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    source.setTextCursor(cursor);
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hola"));
    EXPECT_EQ(pasteboard.writes, 0);

    panel.view()->retranslateButton().setFocus();
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("Hello friend"));
}

TEST_F(TranslatePanelTest, HidingStopsTheTranslationAndLeavesNothingRunning)
{
    translator.hold = true;
    recognizer.text = QStringLiteral("Hola");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    ASSERT_TRUE(panel.isTranslating());
    panel.hide(true);
    EXPECT_TRUE(translator.calls[0].cancelled);
    EXPECT_FALSE(panel.isTranslating());
    translator.release(0, platform::Translated{QStringLiteral("late")});
    EXPECT_EQ(panel.model().translatedText(), QString());
    scheduler.advance(1);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TranslatePanelTest, EscapeWhileANewRecognitionRunsClosesAndItNeverReopens)
{
    recognizer.text = QStringLiteral("first");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    recognizer.hold = true;
    panel.recognizeAndShow(capture(Qt::white));
    QCoreApplication::processEvents();
    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
    recognizer.release();
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
    // The second reading had made room for its text, which never lands.
    EXPECT_EQ(shownText(), QString());
    EXPECT_EQ(translator.calls.size(), 1);
}

TEST_F(TranslatePanelTest, HidingAPanelNeverShownDoesNothing)
{
    panel.hide(false);
    scheduler.advance(1);
    EXPECT_FALSE(panel.window());
    EXPECT_EQ(focusReturns, 0);
    EXPECT_TRUE(translator.calls.isEmpty());
}

// A line of megabytes pasted into the source is not taken: the result says why, until the
// source changes.
TEST_F(TranslatePanelTest, ALongPasteIntoTheSourceIsRefusedAndSaysSo)
{
    recognizer.text = QStringLiteral("Hola");
    panel.recognizeAndShow(capture(Qt::white));
    scheduler.advance(1);
    QPlainTextEdit &source = panel.view()->source();
    source.moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(QString(6'000'000, u'x'));
    source.paste();
    EXPECT_EQ(shownText(), QStringLiteral("Hola"));
    EXPECT_EQ(panel.view()->result().text(), TextBound::plainTextField.refusal(TextBound::Excess::length));
    QTest::keyClicks(&source, QStringLiteral("!"));
    EXPECT_NE(panel.view()->result().text(), TextBound::plainTextField.refusal(TextBound::Excess::length));
    QGuiApplication::clipboard()->clear();
}

} // namespace
} // namespace tavrix::test
