#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Markdown/MarkdownPageScripts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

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

namespace tavrix::test {

namespace {

QString pageFile(const QString &name)
{
    QFile file(ModuleBundle::get().resourcePath(QStringLiteral("MarkdownWeb/") + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The dark theme recolours the light highlighting sheet: a class the light sheet inks in its dark
// text colours and the dark theme leaves alone would be dark on dark (`{name}` in a code block).
TEST(MarkdownPageStyles, TheDarkThemeInksEveryClassTheLightHighlightingSheetColours)
{
    const QString light = pageFile(QStringLiteral("hljs-light.css"));
    const QString page = pageFile(QStringLiteral("editor.css"));
    ASSERT_FALSE(light.isEmpty());
    ASSERT_FALSE(page.isEmpty());
    QSet<QString> coloured;
    const QRegularExpression rule(QStringLiteral(R"(([^{}]+)\{([^}]*)\})"));
    for (auto match = rule.globalMatch(light); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (!QRegularExpression(QStringLiteral(R"((^|;)\s*color\s*:)")).match(found.captured(2)).hasMatch())
            continue;
        for (auto name = QRegularExpression(QStringLiteral(R"(\.(hljs-[a-z_-]+))")).globalMatch(found.captured(1)); name.hasNext();)
            coloured << name.next().captured(1);
    }
    ASSERT_GT(coloured.size(), 20) << "the light sheet was not read";
    for (const QString &name : std::as_const(coloured))
        EXPECT_TRUE(page.contains(QStringLiteral("body[data-theme=\"dark\"] .") + name)) << name.toStdString() << " keeps its light ink";
}

} // namespace

} // namespace tavrix::test
