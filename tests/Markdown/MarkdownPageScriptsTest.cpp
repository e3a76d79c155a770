#include "DAVev/Markdown/MarkdownPageScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix::test {

namespace {

TEST(MarkdownPageScripts, NumbersAreShortestRoundTripWithAFractionalPart)
{
    const std::pair<double, const char *> cases[] = {
        {15, "15.0"}, {100000, "100000.0"}, {1.7, "1.7"}, {12.35, "12.35"}, {0, "0.0"},
        {-3, "-3.0"}, {0.1, "0.1"}, {1e-7, "0.0000001"}, {1e21, "1000000000000000000000.0"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(MarkdownPageScripts::number(value), QString::fromLatin1(text)) << text;
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(MarkdownPageScripts::number(bad), std::nullopt);
}

TEST(MarkdownPageScripts, StringsAreThePlatformEncodersJson)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a/b"), QStringLiteral(R"("a\/b")")},
        {QStringLiteral("say \"hi\"\\"), QStringLiteral(R"("say \"hi\"\\")")},
        {QStringLiteral("line\nnext\ttab"), QStringLiteral(R"("line\nnext\ttab")")},
        {QString(QChar(1)), QStringLiteral(R"("\u0001")")},
        {QStringLiteral("中文 ünï"), QStringLiteral("\"中文 ünï\"")},
        {QStringLiteral("</script>"), QStringLiteral(R"("<\/script>")")},
    };
    for (const auto &[text, json] : cases)
        EXPECT_EQ(MarkdownPageScripts::jsonString(text), json) << text.toStdString();
    EXPECT_EQ(MarkdownPageScripts::jsonString(std::nullopt), QStringLiteral("null"));
    EXPECT_EQ(MarkdownPageScripts::jsonString(QString(QChar(0xD800))), QStringLiteral("null"));
}

TEST(MarkdownPageScripts, ANumberThatIsNotFiniteLeavesThePageDefault)
{
    const MarkdownPageScripts::Appearance appearance{QStringLiteral("paper"), QStringLiteral("#fff"), std::nan(""), 1.5,
                                                     QStringLiteral("serif")};
    EXPECT_EQ(MarkdownPageScripts::setTheme(appearance), QStringLiteral(R"(tSetTheme("paper", "#fff", null, 1.5, "serif");)"));
}

} // namespace

} // namespace tavrix::test
