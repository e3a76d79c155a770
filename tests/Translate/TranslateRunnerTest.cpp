#include "DAVev/Translate/TranslateModel.h"
#include "DAVev/Translate/TranslateRunner.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeLanguageDetector.h"
#include "tests/Support/FakeTranslator.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

using platform::EngineFailed;
using platform::PairUnavailable;
using platform::Translated;

class TranslateRunnerTest : public ::testing::Test {
protected:
    TranslateRunnerTest()
    {
        detector.languages.insert(QStringLiteral("今天天气很好"), QStringLiteral("zh-Hans"));
        detector.languages.insert(QStringLiteral("Hola"), QStringLiteral("es"));
        detector.languages.insert(QStringLiteral("Adiós"), QStringLiteral("es"));
    }
    void request(const QString &text)
    {
        model.requestTranslation(text);
        runner.start();
    }
    void retranslate()
    {
        model.rerun();
        runner.start();
    }

    ChosenLanguage language{QStringLiteral("en")};
    FakeLanguageDetector detector;
    FakeTranslator translator;
    TranslateModel model;
    TranslateRunner runner{model, detector, translator};
};

TEST_F(TranslateRunnerTest, TranslatesTheUntrimmedTextFromTheDetectedLanguageAndClearsTheStatus)
{
    translator.hold = true;
    request(QStringLiteral(" Hola\n"));
    EXPECT_EQ(detector.asked, QStringList{QStringLiteral("Hola")}) << "detection reads the trimmed text";
    EXPECT_EQ(model.status(), QStringLiteral("Translating…"));
    ASSERT_EQ(translator.calls.size(), 1);
    EXPECT_EQ(translator.calls[0].text, QStringLiteral(" Hola\n"));
    EXPECT_EQ(translator.calls[0].source, QStringLiteral("es"));
    EXPECT_EQ(translator.calls[0].target, QStringLiteral("zh-Hans"));
    translator.release(0, Translated{QStringLiteral("Hello")});
    EXPECT_EQ(model.translatedText(), QStringLiteral("Hello"));
    EXPECT_EQ(model.status(), QString());
    EXPECT_FALSE(runner.isRunning());
}

// A NUL between words is read as a space, by the detector and the translator alike.
TEST_F(TranslateRunnerTest, NulCharactersAreSpaces)
{
    const QChar nul(0);
    const struct {
        QString text;
        QString sent;
        QString detected;
    } cases[] = {
        {QStringLiteral("Hola") + nul, QStringLiteral("Hola "), QStringLiteral("Hola")},
        {nul + QStringLiteral("Hola") + nul + QStringLiteral("Adiós"), QStringLiteral(" Hola Adiós"), QStringLiteral("Hola Adiós")},
        {QStringLiteral("Hola") + nul + nul + QStringLiteral("x"), QStringLiteral("Hola  x"), QStringLiteral("Hola  x")},
    };
    for (const auto &c : cases) {
        detector.asked.clear();
        translator.calls.clear();
        request(c.text);
        ASSERT_EQ(translator.calls.size(), 1);
        EXPECT_EQ(translator.calls[0].text, c.sent);
        EXPECT_EQ(detector.asked, QStringList{c.detected});
    }
    translator.calls.clear();
    request(QString(3, nul));
    EXPECT_TRUE(translator.calls.isEmpty()) << "NULs alone are nothing to translate";
}

TEST_F(TranslateRunnerTest, AutomaticAsksEnglishForChineseAndSimplifiedChineseForTheRest)
{
    request(QStringLiteral("今天天气很好"));
    request(QStringLiteral("Hello there"));
    ASSERT_EQ(translator.calls.size(), 2);
    EXPECT_EQ(translator.calls[0].target, QStringLiteral("en"));
    EXPECT_EQ(translator.calls[1].target, QStringLiteral("zh-Hans"));
}

TEST_F(TranslateRunnerTest, AutomaticTakesEnglishWhereTheInstalledPairsGoThereAndDetectionWeighsTheirLanguages)
{
    translator.known = {{{QStringLiteral("es"), QStringLiteral("en")}, QStringLiteral("apertium-eng-spa"), true},
                        {{QStringLiteral("ca"), QStringLiteral("en")}, QStringLiteral("apertium-eng-cat"), false}};
    request(QStringLiteral("Hola"));
    EXPECT_EQ(detector.candidatesGiven, (QStringList{QStringLiteral("es"), QStringLiteral("en")}));
    ASSERT_EQ(translator.calls.size(), 1);
    EXPECT_EQ(translator.calls[0].target, QStringLiteral("en"));
    EXPECT_EQ(model.translatedText(), QStringLiteral("translated"));
    // Without a pair from its language into English, a text keeps the usual target.
    request(QStringLiteral("Hello"));
    EXPECT_EQ(translator.calls[1].target, QStringLiteral("zh-Hans"));
}

TEST_F(TranslateRunnerTest, ADetectorThatCannotRunSaysWhyAndTranslatesNothing)
{
    detector.unavailable = QStringLiteral("the language detection could not be loaded");
    request(QStringLiteral("Hola"));
    EXPECT_TRUE(translator.calls.isEmpty());
    EXPECT_EQ(model.status(), QStringLiteral("Translation failed: the language detection could not be loaded"));
    EXPECT_FALSE(runner.isRunning());
}

TEST_F(TranslateRunnerTest, WhiteSpaceOnlyStartsNothingAndChangesNothing)
{
    model.setStatus(QStringLiteral("earlier"));
    model.setSourceText(QStringLiteral(" \n\t"));
    runner.start();
    EXPECT_TRUE(translator.calls.isEmpty());
    EXPECT_EQ(model.status(), QStringLiteral("earlier"));
}

TEST_F(TranslateRunnerTest, ANewStartCancelsTheRunInFlightAndOnlyTheCurrentRunWrites)
{
    translator.hold = true;
    request(QStringLiteral("Hola"));
    retranslate();
    ASSERT_EQ(translator.calls.size(), 2);
    EXPECT_TRUE(translator.calls[0].cancelled);
    EXPECT_FALSE(translator.calls[1].cancelled);
    translator.release(0, EngineFailed{EngineFailed::Reason::engine, QStringLiteral("late")});
    EXPECT_EQ(model.status(), QStringLiteral("Translating…")) << "a superseded failure never shows";
    request(QStringLiteral("Adiós"));
    translator.release(1, Translated{QStringLiteral("Hello")});
    EXPECT_EQ(model.translatedText(), QString()) << "a late result never lands under a newer text";
    translator.release(2, Translated{QStringLiteral("Goodbye")});
    EXPECT_EQ(model.translatedText(), QStringLiteral("Goodbye"));
    EXPECT_EQ(model.status(), QString());
}

TEST_F(TranslateRunnerTest, AnEmptyRequestStillStopsTheRunInFlight)
{
    translator.hold = true;
    request(QStringLiteral("Hola"));
    request(QString());
    EXPECT_TRUE(translator.calls[0].cancelled);
    translator.release(0, Translated{QStringLiteral("Hello")});
    EXPECT_EQ(model.translatedText(), QString());
}

TEST_F(TranslateRunnerTest, StopCancelsAndTheRunWritesNothing)
{
    translator.hold = true;
    request(QStringLiteral("Hola"));
    runner.stop();
    EXPECT_TRUE(translator.calls[0].cancelled);
    EXPECT_FALSE(runner.isRunning());
    translator.release(0, Translated{QStringLiteral("Hello")});
    EXPECT_EQ(model.translatedText(), QString());
}

struct FailureCase {
    platform::TranslationOutcome outcome;
    QString status;
};

class Failures : public TranslateRunnerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, EndAsOneMessageNamingWhatWentWrong)
{
    translator.answer = GetParam().outcome;
    request(QStringLiteral("Hola"));
    EXPECT_EQ(model.status(), GetParam().status);
    EXPECT_EQ(model.translatedText(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Failures,
    ::testing::Values(
        FailureCase{PairUnavailable{QStringLiteral("zh-Hans"), QStringLiteral("en"), {}, {{QStringLiteral("es"), QStringLiteral("en")}}},
                    QStringLiteral("Translation failed: No offline translation engine translates Chinese (Simplified) "
                                   "into English on Linux. Installed: Spanish → English.")},
        FailureCase{PairUnavailable{QStringLiteral("en"), QStringLiteral("zh-Hans"), {}, {}},
                    QStringLiteral("Translation failed: No offline translation engine translates English into Chinese "
                                   "(Simplified) on Linux. No Apertium language pair is installed; install one such as "
                                   "apertium-eng-spa.")},
        FailureCase{PairUnavailable{QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("apertium-eng-spa"), {}},
                    QStringLiteral("Translation failed: Translating Spanish into English needs the package "
                                   "apertium-eng-spa; install it and translate again.")},
        FailureCase{EngineFailed{EngineFailed::Reason::noEngineProgram, {}},
                    QStringLiteral("Translation failed: Apertium is not installed; install the apertium package and a "
                                   "language pair such as apertium-eng-spa.")},
        FailureCase{EngineFailed{EngineFailed::Reason::timedOut, {}},
                    QStringLiteral("Translation failed: The translation took longer than 30 seconds and was stopped; "
                                   "try a shorter text.")},
        FailureCase{EngineFailed{EngineFailed::Reason::engine, QStringLiteral("Error: Mode spa-eng does not exist.")},
                    QStringLiteral("Translation failed: Apertium reported: Error: Mode spa-eng does not exist.")}));

} // namespace
} // namespace tavrix::test
