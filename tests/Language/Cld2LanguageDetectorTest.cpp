#include "Platform/Language/Cld2LanguageDetector.h"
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

TEST_P(Detection, NamesTheDominantLanguageWithTheScriptAndThenTheCandidatesDecidingWhereCld2IsUnsure)
{
    EXPECT_EQ(platform::Cld2LanguageDetector().detect(GetParam().text, GetParam().candidates), GetParam().expected)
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
