#include "Platform/Language/ModuleLanguageDetector.h"
#include "Platform/Runtime/ToolModule.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

struct DetectionCase {
    QString text;
    QString expected;
    QStringList candidates = {};
};

class Detection : public ::testing::TestWithParam<DetectionCase> {};

// CLD2 is a module: a process maps it at its first detection, not before.
TEST(LanguageDetection, OpensItsModuleAtTheFirstDetection)
{
    ASSERT_FALSE(platform::ToolModule::isOpen(platform::languageModuleFile));
    EXPECT_EQ(platform::ModuleLanguageDetector().detect(QStringLiteral("El gato duerme en la casa grande y el perro come"), {}),
              platform::Detection(QStringLiteral("es")));
    EXPECT_TRUE(platform::ToolModule::isOpen(platform::languageModuleFile));
}

TEST_P(Detection, NamesTheDominantLanguageWithTheScriptAndThenTheCandidatesDecidingWhereCld2IsUnsure)
{
    EXPECT_EQ(platform::ModuleLanguageDetector().detect(GetParam().text, GetParam().candidates), platform::Detection(GetParam().expected))
        << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Detection,
    ::testing::Values(DetectionCase{QStringLiteral("今天天气很好，我们去公园散步吧。"), QStringLiteral("zh-Hans")},
                      DetectionCase{QStringLiteral("今天天氣很好，我們去公園散步吧。"), QStringLiteral("zh-Hant")},
                      DetectionCase{QStringLiteral("今天天气很好"), QStringLiteral("zh-Hans")},
                      DetectionCase{QStringLiteral("こんにちは、世界。今日はいい天気ですね。"), QStringLiteral("ja")},
                      DetectionCase{QStringLiteral("감사합니다"), QStringLiteral("ko")},
                      DetectionCase{QStringLiteral("El gato duerme en la casa grande y el perro come"),
                                    QStringLiteral("es")},
                      DetectionCase{QStringLiteral("Hola"), QStringLiteral("en")},
                      // Too short for CLD2 alone; the installed pairs' languages settle it.
                      DetectionCase{QStringLiteral("El gato come pescado en la casa grande."), QStringLiteral("en")},
                      DetectionCase{QStringLiteral("El gato come pescado en la casa grande."), QStringLiteral("es"),
                                    {QStringLiteral("en"), QStringLiteral("es")}},
                      DetectionCase{QStringLiteral("The cat sleeps."), QStringLiteral("en"),
                                    {QStringLiteral("es"), QStringLiteral("en")}},
                      DetectionCase{QStringLiteral("今天天气很好"), QStringLiteral("zh-Hans"), {QStringLiteral("es")}},
                      DetectionCase{QStringLiteral("La casa es grande."), QStringLiteral("en"),
                                    {QStringLiteral("en"), QStringLiteral("es")}},
                      DetectionCase{QStringLiteral("12345"), QStringLiteral("en")},
                      DetectionCase{QString(), QStringLiteral("en")}));

} // namespace
} // namespace tavrix::test
