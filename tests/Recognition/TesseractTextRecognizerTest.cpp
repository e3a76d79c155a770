#include "Platform/Recognition/TesseractTextRecognizer.h"
#include "tests/Recognition/RecognitionOutcome.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

using platform::SerialQueue;
using platform::TesseractTextRecognizer;

const QString systemData = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");

bool tesseractIsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libtesseract.so");
}

QImage blank(QSize size = {200, 80})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

struct LanguageCase {
    QStringList identifiers;
    std::optional<QString> expected;
};

class LanguageMapping : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageMapping, KeepsTheGivenOrderAndSkipsUnknownIdentifiers)
{
    EXPECT_EQ(TesseractTextRecognizer::tesseractLanguages(GetParam().identifiers), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Identifiers, LanguageMapping,
    ::testing::Values(LanguageCase{platform::TextRecognizer::defaultLanguages, QStringLiteral("chi_sim+chi_tra+eng")},
                      LanguageCase{{"en-US"}, QStringLiteral("eng")},
                      LanguageCase{{"en-US", "zh-Hant"}, QStringLiteral("eng+chi_tra")},
                      LanguageCase{{"fr-FR", "zh-Hans", "xx"}, QStringLiteral("chi_sim")},
                      LanguageCase{{"en-US", "en-US"}, QStringLiteral("eng")},
                      LanguageCase{{"fr-FR"}, std::nullopt}, LanguageCase{{}, std::nullopt}));

class TesseractTextRecognizerTest : public ::testing::Test {
protected:
    RecognitionOutcome run(TesseractTextRecognizer &recognizer, QImage image, QStringList languages)
    {
        RecognitionOutcome outcome;
        auto task = collect(recognizer.recognize(std::move(image), std::move(languages)), outcome);
        scheduler.runPending();
        return outcome;
    }

    ManualScheduler scheduler;
};

// The test program links what the application links. Keep this the file's first reading test:
// gtest runs a program's tests in order when they are not run one by one.
TEST_F(TesseractTextRecognizerTest, TesseractComesInWithTheFirstReadingNotWithTheProgram)
{
    TesseractTextRecognizer recognizer(scheduler, {}, SerialQueue::Mode::synchronous);
    EXPECT_FALSE(tesseractIsLoaded());
    EXPECT_FALSE(run(recognizer, blank(), {"en-US"}).error);
    EXPECT_TRUE(tesseractIsLoaded());
}

TEST_F(TesseractTextRecognizerTest, DefaultLanguagesPreferSimplifiedThenTraditionalChineseThenEnglish)
{
    EXPECT_EQ(platform::TextRecognizer::defaultLanguages, (QStringList{"zh-Hans", "zh-Hant", "en-US"}));
}

TEST_F(TesseractTextRecognizerTest, ABlankImageGivesAnEmptyText)
{
    TesseractTextRecognizer recognizer(scheduler, {}, SerialQueue::Mode::synchronous);
    const RecognitionOutcome outcome = run(recognizer, blank(), {"en-US"});
    EXPECT_EQ(outcome.deliveries, 1);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.text, QString());
}

TEST_F(TesseractTextRecognizerTest, LoadsOnlyTheLanguagesAskedFor)
{
    TesseractTextRecognizer recognizer(scheduler, {}, SerialQueue::Mode::synchronous);
    EXPECT_EQ(recognizer.loadedLanguages(), QString());
    run(recognizer, blank(), {"en-US"});
    EXPECT_EQ(recognizer.loadedLanguages(), QStringLiteral("eng"));
    run(recognizer, blank(), platform::TextRecognizer::defaultLanguages);
    EXPECT_EQ(recognizer.loadedLanguages(), QStringLiteral("chi_sim+chi_tra+eng"));
}

TEST_F(TesseractTextRecognizerTest, ReleasesTheEngineAfterAQuietSpellThatEachCallRestarts)
{
    TesseractTextRecognizer recognizer(scheduler, {}, SerialQueue::Mode::synchronous);
    run(recognizer, blank(), {"en-US"});
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(100);
    run(recognizer, blank(), {"en-US"});
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "the release timer is re-armed, not added";
    scheduler.advance(TesseractTextRecognizer::releaseDelay - 1);
    EXPECT_EQ(recognizer.loadedLanguages(), QStringLiteral("eng"));
    scheduler.advance(1);
    EXPECT_EQ(recognizer.loadedLanguages(), QString());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "an idle recogniser leaves nothing on the scheduler";
    EXPECT_EQ(run(recognizer, blank(), {"en-US"}).deliveries, 1) << "a released engine is made again";
    EXPECT_EQ(recognizer.loadedLanguages(), QStringLiteral("eng"));
}

struct FailureCase {
    const char *name;
    QImage image;
    QStringList languages;
    QString dataFiles; // traineddata files present in the data folder; "*" for the system's
    QString mentions;
};

class RecognitionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RecognitionFailure, ThrowsOnceWithAMessageThatSaysWhatToDo)
{
    const FailureCase &failure = GetParam();
    QTemporaryDir data;
    for (const QString &name : failure.dataFiles.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        ASSERT_TRUE(QFile::link(systemData + QLatin1Char('/') + name, data.path() + QLatin1Char('/') + name));
    ManualScheduler scheduler;
    TesseractTextRecognizer recognizer(scheduler, failure.dataFiles == QLatin1String("*") ? systemData : data.path(),
                                       SerialQueue::Mode::synchronous);
    RecognitionOutcome outcome;
    auto task = collect(recognizer.recognize(failure.image, failure.languages), outcome);
    scheduler.advance(TesseractTextRecognizer::releaseDelay * 2);
    EXPECT_EQ(outcome.deliveries, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->contains(failure.mentions)) << outcome.error->toStdString();
    EXPECT_EQ(recognizer.loadedLanguages(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RecognitionFailure,
    ::testing::Values(
        FailureCase{"missingTraditional", blank(), {"en-US", "zh-Hant"}, "eng.traineddata", "tesseract-ocr-chi-tra"},
        FailureCase{"missingBothChinese", blank(), platform::TextRecognizer::defaultLanguages, "eng.traineddata",
                    "tesseract-ocr-chi-sim tesseract-ocr-chi-tra"},
        FailureCase{"noKnownLanguage", blank(), {"fr-FR"}, "*", "fr-FR"},
        FailureCase{"noPicture", QImage(), {"en-US"}, "*", "no picture"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TesseractTextRecognizerTest, OverlappingCallsOnTheWorkerEachCompleteOnce)
{
    TesseractTextRecognizer recognizer(scheduler);
    RecognitionOutcome first;
    RecognitionOutcome second;
    auto one = collect(recognizer.recognize(blank(), {"en-US"}), first);
    auto two = collect(recognizer.recognize(blank({120, 40}), {"en-US", "zh-Hans"}), second);
    recognizer.drain();
    scheduler.runPending();
    scheduler.runPending();
    EXPECT_EQ(first.deliveries, 1);
    EXPECT_EQ(second.deliveries, 1);
    EXPECT_FALSE(first.error);
    EXPECT_FALSE(second.error);
    EXPECT_EQ(recognizer.loadedLanguages(), QStringLiteral("eng+chi_sim"));
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "one release timer for both";
}

TEST_F(TesseractTextRecognizerTest, ARecognitionThatEndsAfterItsRecognizerIsGoneStillDeliversOnce)
{
    RecognitionOutcome outcome;
    QCoro::Task<void> task;
    {
        TesseractTextRecognizer recognizer(scheduler, {}, SerialQueue::Mode::synchronous);
        task = collect(recognizer.recognize(blank(), {"en-US"}), outcome);
    }
    scheduler.advance(TesseractTextRecognizer::releaseDelay * 2);
    EXPECT_EQ(outcome.deliveries, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

} // namespace
} // namespace tavrix::test
