#include "DAVev/Translate/TranslateModel.h"
#include "DAVev/Translate/TranslateTarget.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeLanguageDetector.h"
#include "tests/Support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

TEST(TranslateModel, StartsEmptyOnAutomatic)
{
    TranslateModel model;
    EXPECT_EQ(model.sourceText(), QString());
    EXPECT_EQ(model.translatedText(), QString());
    EXPECT_EQ(model.status(), QString());
    EXPECT_EQ(model.targetSelection(), QStringLiteral("auto"));
    EXPECT_EQ(model.requestToken(), 0);
}

TEST(TranslateModel, ARequestReplacesTheTextClearsResultAndStatusAndRaisesTheTokenEvenWhenEmpty)
{
    TranslateModel model;
    model.setTranslatedText(QStringLiteral("old"));
    model.setStatus(QStringLiteral("failed"));
    QSignalSpy tokens(&model, &TranslateModel::requestTokenChanged);
    model.requestTranslation(QString());
    EXPECT_EQ(model.sourceText(), QString());
    EXPECT_EQ(model.translatedText(), QString());
    EXPECT_EQ(model.status(), QString());
    EXPECT_EQ(model.requestToken(), 1);
    model.requestTranslation(QStringLiteral("  same \n"));
    model.requestTranslation(QStringLiteral("  same \n"));
    EXPECT_EQ(model.sourceText(), QStringLiteral("  same \n")) << "kept untrimmed";
    EXPECT_EQ(model.requestToken(), 3) << "the same text twice is two requests";
    EXPECT_EQ(tokens.count(), 3);
}

TEST(TranslateModel, RerunClearsOnlyTheResultAndKeepsAFailureText)
{
    TranslateModel model;
    model.requestTranslation(QStringLiteral("Hola"));
    model.setTargetSelection(QStringLiteral("en"));
    model.setTranslatedText(QStringLiteral("Hello"));
    model.setStatus(QStringLiteral("Translation failed: x"));
    model.rerun();
    EXPECT_EQ(model.translatedText(), QString());
    EXPECT_EQ(model.status(), QStringLiteral("Translation failed: x"));
    EXPECT_EQ(model.sourceText(), QStringLiteral("Hola"));
    EXPECT_EQ(model.targetSelection(), QStringLiteral("en"));
    EXPECT_EQ(model.requestToken(), 2);
}

TEST(TranslateModel, EveryAssignmentNotifies)
{
    TranslateModel model;
    QSignalSpy source(&model, &TranslateModel::sourceTextChanged);
    QSignalSpy target(&model, &TranslateModel::targetSelectionChanged);
    model.setSourceText(QStringLiteral("a"));
    model.setSourceText(QStringLiteral("a"));
    model.setTargetSelection(QStringLiteral("ja"));
    EXPECT_EQ(source.count(), 2);
    EXPECT_EQ(target.count(), 1);
}

TEST(TranslateModel, DetectionAsksTheInjectedDetector)
{
    FakeLanguageDetector detector;
    detector.languages.insert(QStringLiteral("Hola"), QStringLiteral("es"));
    EXPECT_EQ(TranslateModel::detectLanguage(detector, QStringLiteral("Hola"), {}), platform::Detection(QStringLiteral("es")));
    EXPECT_EQ(TranslateModel::detectLanguage(detector, QStringLiteral("???"), {}), platform::Detection(QStringLiteral("en")));
}

TEST(TranslateTarget, FiveChoicesInOrderWithTheTwoLocalisedLabelsFollowingTheLanguage)
{
    QList<TranslateTarget> english;
    {
        ChosenLanguage language(QStringLiteral("en"));
        english = TranslateTarget::all();
        EXPECT_EQ(english, TranslateTarget::all());
    }
    QStringList ids;
    for (const TranslateTarget &target : english)
        ids << target.id;
    EXPECT_EQ(ids, (QStringList{"auto", "zh-Hans", "en", "ja", "ko"}));
    ChosenLanguage language(QStringLiteral("zh-Hans"));
    const QList<TranslateTarget> chinese = TranslateTarget::all();
    ASSERT_EQ(chinese.size(), 5);
    EXPECT_NE(chinese[0].label, english[0].label);
    EXPECT_NE(chinese[1].label, english[1].label);
    for (int fixed = 2; fixed < 5; ++fixed)
        EXPECT_EQ(chinese[fixed], english[fixed]);
    EXPECT_EQ(english[2].label, QStringLiteral("English"));
    EXPECT_EQ(english[3].label, QStringLiteral("日本語"));
    EXPECT_EQ(english[4].label, QStringLiteral("한국어"));
}

struct ResolutionCase {
    QString selection;
    QString source;
    QString expected;
};

class Resolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(Resolution, AutomaticSendsChineseToEnglishAndAllElseToSimplifiedChinese)
{
    EXPECT_EQ(resolveTarget(GetParam().selection, GetParam().source, {}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Resolution,
    ::testing::Values(ResolutionCase{"auto", "zh-Hant", "en"}, ResolutionCase{"auto", "zh-Hans", "en"},
                      ResolutionCase{"auto", "ja", "zh-Hans"}, ResolutionCase{"auto", "en", "zh-Hans"},
                      ResolutionCase{"auto", "", "zh-Hans"}, ResolutionCase{"auto", "es", "zh-Hans"},
                      ResolutionCase{"zh-Hans", "zh-Hans", "zh-Hans"}, ResolutionCase{"en", "es", "en"},
                      ResolutionCase{"Auto", "zh-Hans", "Auto"}));

struct PairsCase {
    QString source;
    QList<platform::KnownPair> known;
    QString expected;
};

class ResolutionWithPairs : public ::testing::TestWithParam<PairsCase> {};

TEST_P(ResolutionWithPairs, AutomaticTakesEnglishWhereOnlyAPairIntoEnglishIsKnown)
{
    EXPECT_EQ(resolveTarget(TranslateTarget::autoId, GetParam().source, GetParam().known), GetParam().expected);
}

const platform::KnownPair spanishIn{{"es", "en"}, "apertium-eng-spa", true};
const platform::KnownPair spanishOut{{"es", "en"}, "apertium-eng-spa", false};
const platform::KnownPair spanishChinese{{"es", "zh"}, "apertium-spa-zho", true};

INSTANTIATE_TEST_SUITE_P(
    Targets, ResolutionWithPairs,
    ::testing::Values(PairsCase{"es", {spanishIn}, "en"}, PairsCase{"es", {spanishOut}, "en"},
                      PairsCase{"es", {spanishIn, spanishChinese}, "zh-Hans"},
                      PairsCase{"es", {spanishOut, spanishChinese}, "zh-Hans"}, PairsCase{"ja", {spanishIn}, "zh-Hans"},
                      PairsCase{"en", {spanishIn}, "zh-Hans"}, PairsCase{"zh-Hant", {spanishIn}, "en"}));

} // namespace
} // namespace tavrix::test
