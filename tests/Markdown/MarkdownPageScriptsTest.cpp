#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Markdown/MarkdownPageEdit.h"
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

// Only the stretch between the common start and the common end goes, whole characters only.
TEST(MarkdownPageEdit, SendsWhatChangedBetweenTheCommonEnds)
{
    const QString woman = QString::fromUtf8("\xF0\x9F\x91\xA9");
    const QString man = QString::fromUtf8("\xF0\x9F\x91\xA8");
    const struct {
        const char *name;
        QString previous;
        QString text;
        QString call; // tRenderEdit's first three arguments
    } cases[] = {
        {"a key typed at the end", QStringLiteral("text"), QStringLiteral("text!"), QStringLiteral(R"(4, 0, "!")")},
        {"a key typed at the start", QStringLiteral("text"), QStringLiteral("#text"), QStringLiteral(R"(0, 0, "#")")},
        {"a word replaced", QStringLiteral("a big dog"), QStringLiteral("a red dog"), QStringLiteral(R"(2, 3, "red")")},
        {"a line deleted", QStringLiteral("a\nb\nc"), QStringLiteral("a\nc"), QStringLiteral(R"(2, 2, "")")},
        {"a repeated letter", QStringLiteral("aaa"), QStringLiteral("aaaa"), QStringLiteral(R"(3, 0, "a")")},
        {"nothing changed", QStringLiteral("same"), QStringLiteral("same"), QStringLiteral(R"(4, 0, "")")},
        {"from nothing", QString(), QStringLiteral("new"), QStringLiteral(R"(0, 0, "new")")},
        {"all deleted", QStringLiteral("old"), QString(), QStringLiteral(R"(0, 3, "")")},
        {"a pair that shares its high half", QStringLiteral("x") + woman + QStringLiteral("y"),
         QStringLiteral("x") + man + QStringLiteral("y"), QStringLiteral("1, 2, \"") + man + QStringLiteral("\"")},
        {"a pair before a pair that shares its low half", QString::fromUtf8("\xF0\x9F\x98\xA9"), woman,
         QStringLiteral("0, 2, \"") + woman + QStringLiteral("\"")},
        {"an escape in what changed", QStringLiteral("ab"), QStringLiteral("a/\"b"), QStringLiteral(R"(1, 0, "\/\"")")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarkdownPageEdit(c.previous, c.text, true, QStringLiteral("/n"), 100).rest(),
                  QStringList{QStringLiteral("tRenderEdit(") + c.call + QStringLiteral(R"(, {dark:true, baseDir:"\/n"});)")});
    }
}

// A long stretch goes in pieces ahead of the edit, no piece ending inside a surrogate pair; what
// follows the edit goes with its last call.
TEST(MarkdownPageEdit, ALongStretchGoesInPiecesOfWholeCharacters)
{
    const QString woman = QString::fromUtf8("\xF0\x9F\x91\xA9");
    EXPECT_EQ(MarkdownPageEdit(QStringLiteral("[]"), QStringLiteral("[ab") + woman + QStringLiteral("cde]"), false, std::nullopt, 3,
                               QStringLiteral("tPulse(1.0);"))
                  .rest(),
              (QStringList{QStringLiteral(R"(tPiece("ab");)"), QStringLiteral("tPiece(\"") + woman + QStringLiteral("c\");"),
                           QStringLiteral(R"(tRenderEdit(1, 0, "de", {dark:false, baseDir:null}); tPulse(1.0);)")}));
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
