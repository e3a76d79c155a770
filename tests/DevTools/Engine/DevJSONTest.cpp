#include "DAVev/DevTools/Engine/DevJSON.h"
#include "Platform/Files/JsonInput.h"
#include "tests/DevTools/QtPrinting.h"
#include "tests/Support/HeapPeak.h"

#include <gtest/gtest.h>

using tavrix::DevJSON;
using tavrix::DevMessage;
using tavrix::TextBound;
namespace test = tavrix::test;

namespace {

// Far more than any case here needs.
constexpr TextBound roomy{1'000'000, 1'000'000};

// The rewritten text, nothing when the JSON is invalid; a refusal fails the test.
std::optional<QString> formatted(const QString &text, int indent = 2)
{
    const DevJSON::Rewrite rewrite = DevJSON::format(text, indent, roomy);
    EXPECT_EQ(rewrite.refusal, std::nullopt) << text.toStdString();
    return rewrite.text;
}

std::optional<QString> minified(const QString &text)
{
    const DevJSON::Rewrite rewrite = DevJSON::minify(text, roomy);
    EXPECT_EQ(rewrite.refusal, std::nullopt) << text.toStdString();
    return rewrite.text;
}

} // namespace

TEST(DevJSON, InspectSummarisesValidJson)
{
    struct Case {
        const char *input;
        DevMessage summary;
    };
    const Case cases[] = {
        {"\"text\"", {"devtools.json.valid"}},
        {"  42 ", {"devtools.json.valid"}},
        {"-1.5e3", {"devtools.json.valid"}},
        {"true", {"devtools.json.valid"}},
        {"null", {"devtools.json.valid"}},
        {"{\"a\": 1, \"b\": [1, 2], \"c\": {}}", {"devtools.json.keys", 3}},
        {"[]", {"devtools.json.items", 0}},
        {"[1, [2, 3], {}]", {"devtools.json.items", 3}},
        {"\n{\r\n}\r\n", {"devtools.json.keys", 0}},
    };
    for (const Case &c : cases) {
        const auto inspection = DevJSON::inspect(QString::fromUtf8(c.input));
        EXPECT_FALSE(inspection.error.has_value()) << c.input << ": " << inspection.error->toStdString();
        EXPECT_EQ(inspection.summary, c.summary) << c.input;
    }
}

TEST(DevJSON, InspectReportsTheParsersFault)
{
    for (const char *input : {"{\"a\": 1,}", "{\"a\": 1", "[1, 2,]", "{'a': 1}", "01", "[1] [2]", "nul", "{\"a\" 1}",
                              "\"unterminated", "[1e999]", "// comment\n1"}) {
        const auto inspection = DevJSON::inspect(QString::fromUtf8(input));
        ASSERT_TRUE(inspection.error.has_value()) << input;
        EXPECT_FALSE(inspection.error->isEmpty());
        EXPECT_FALSE(inspection.error->startsWith(u'[')) << inspection.error->toStdString();
        EXPECT_FALSE(inspection.summary.has_value()) << input;
    }
    const auto lone = DevJSON::inspect(QStringLiteral("\"") + QChar(0xD800) + u'"');
    EXPECT_TRUE(lone.error.has_value());
}

// A fault's position counts characters as people do, not UTF-8 bytes, and a NUL is a fault
// wherever it stands, never the end of the text.
TEST(DevJSON, FaultsAreReportedAtTheirCharacter)
{
    const QChar nul(0);
    const struct {
        QString input;
        const char *position;
        bool namesTheNul;
    } cases[] = {
        {QStringLiteral("[\"中文\", x]"), "line 1, column 8", false},
        {QString::fromUtf8("{\"\xF0\x9F\x98\x80\": x}"), "line 1, column 7", false},
        {QStringLiteral("[1,\n \"é\", x]"), "line 2, column 7", false},
        {QStringLiteral("[1]") + nul + QStringLiteral("[2]"), "line 1, column 4", true},
        {QStringLiteral("\"中\"") + nul, "line 1, column 4", true},
        {QStringLiteral("[1") + nul + QStringLiteral(", 2]"), "line 1, column 3", true},
        {QStringLiteral("[x") + nul + QStringLiteral("]"), "line 1, column 2", false},
        {QStringLiteral("{\"a\": \"b") + nul + QStringLiteral("c\"}"), "line 1, column 9", true},
    };
    for (const auto &c : cases) {
        const auto inspection = DevJSON::inspect(c.input);
        ASSERT_TRUE(inspection.error.has_value()) << c.input.toStdString();
        EXPECT_TRUE(inspection.error->contains(QLatin1String(c.position))) << inspection.error->toStdString();
        EXPECT_EQ(inspection.error->contains(QStringLiteral("U+0000 (NUL)")), c.namesTheNul) << inspection.error->toStdString();
        EXPECT_FALSE(inspection.summary.has_value());
        EXPECT_FALSE(formatted(c.input).has_value()) << c.input.toStdString();
        EXPECT_FALSE(minified(c.input).has_value()) << c.input.toStdString();
    }
}

TEST(DevJSON, BlankTextIsNeitherValidNorInvalid)
{
    for (const QString &blank : {QString(), QStringLiteral("  \n\t \r\n ")}) {
        const auto inspection = DevJSON::inspect(blank);
        EXPECT_FALSE(inspection.error.has_value());
        EXPECT_FALSE(inspection.summary.has_value());
        EXPECT_EQ(formatted(blank), blank);
        EXPECT_EQ(minified(blank), blank);
    }
}

TEST(DevJSON, FormatReindentsKeepingEveryToken)
{
    struct Case {
        const char *input;
        int indent;
        const char *expected;
    };
    const Case cases[] = {
        {"{\"b\":1,\"a\":[true,null]}", 2, "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ]\n}"},
        {"{\"a\": {  }, \"b\": [ \n ]}", 2, "{\n  \"a\": {},\n  \"b\": []\n}"},
        {"{\"a\":{\"b\":{\"c\":1}}}", 2, "{\n  \"a\": {\n    \"b\": {\n      \"c\": 1\n    }\n  }\n}"},
        {"[1,2]", 4, "[\n    1,\n    2\n]"},
        {"{\"s\": \"a, b: {c} [d] \\\" e\\\\\"}", 2, "{\n  \"s\": \"a, b: {c} [d] \\\" e\\\\\"\n}"},
        {"{\r\n  \"a\": {\r\n  },\r\n  \"n\": 1.50E+3\r\n}", 2, "{\n  \"a\": {},\n  \"n\": 1.50E+3\n}"},
        {"  \"\\u00e9\"  ", 2, "\"\\u00e9\""},
        {"{\"é\u0301\": \"\u0301 x\"}", 2, "{\n  \"é\u0301\": \"\u0301 x\"\n}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatted(QString::fromUtf8(c.input), c.indent), QString::fromUtf8(c.expected)) << c.input;
    EXPECT_EQ(formatted(QStringLiteral("{\"a\":1,}")), std::nullopt);
}

TEST(DevJSON, MinifyDropsWhitespaceOutsideStrings)
{
    EXPECT_EQ(minified(QStringLiteral("{\r\n  \"a b\" : [ 1 , \"x\\\" y\" ],\r\n\t\"c\" : { }\r\n}")),
              QStringLiteral("{\"a b\":[1,\"x\\\" y\"],\"c\":{}}"));
    EXPECT_EQ(minified(QStringLiteral(" \"  spaced  \" ")), QStringLiteral("\"  spaced  \""));
    EXPECT_EQ(minified(QStringLiteral("[1 2]")), std::nullopt);
}

// Each line is indented by its depth: 10,000 levels would make a text of 200 million characters.
TEST(DevJSON, FormatStopsPastTheReadersNestingLimit)
{
    const auto nested = [](int depth) { return QString(depth, u'[') + QString(depth, u']'); };
    const DevMessage tooDeep{QStringLiteral("devtools.json.tooDeep"), tavrix::platform::JsonInput::maxDepth};
    EXPECT_TRUE(formatted(nested(256)).has_value());
    for (const int depth : {257, 10'000}) {
        const test::HeapPeak heap;
        const DevJSON::Rewrite rewrite = DevJSON::format(nested(depth), 2, roomy);
        EXPECT_EQ(rewrite.text, std::nullopt) << depth;
        EXPECT_EQ(rewrite.refusal, tooDeep) << depth;
        if (test::HeapPeak::available()) {
            EXPECT_LT(heap.bytes(), 4u << 20) << depth;
        }
        EXPECT_EQ(minified(nested(depth)), nested(depth)) << "minify keeps no indentation, at any depth";
    }
    EXPECT_EQ(formatted(QStringLiteral("[\"") + QString(300, u'[') + QStringLiteral("\"]")),
              QStringLiteral("[\n  \"") + QString(300, u'[') + QStringLiteral("\"\n]"))
        << "brackets in strings nest nothing";
}

TEST(DevJSON, RewritesPastTheEditorsBoundAreRefused)
{
    const QString items = QStringLiteral("[1, 2, 3, 4]"); // formatted: 22 characters on 6 lines
    const DevMessage tooLong{QStringLiteral("editor.tooLong"), 21};
    const DevMessage lineTooLong{QStringLiteral("editor.lineTooLong"), 8};
    EXPECT_EQ(DevJSON::format(items, 2, {22, 4}).text, QStringLiteral("[\n  1,\n  2,\n  3,\n  4\n]"));
    EXPECT_EQ(DevJSON::format(items, 2, {21, 4}).refusal, tooLong);
    EXPECT_EQ(DevJSON::minify(items, {100, 9}).text, QStringLiteral("[1,2,3,4]"));
    EXPECT_EQ(DevJSON::minify(items, {100, 8}).refusal, lineTooLong);
    EXPECT_EQ(DevJSON::format(QStringLiteral("[\"a long string\"]"), 2, {100, 8}).refusal, lineTooLong);
    const DevJSON::Rewrite invalid = DevJSON::format(QStringLiteral("[1,"), 2, {1, 1});
    EXPECT_EQ(invalid.text, std::nullopt);
    EXPECT_EQ(invalid.refusal, std::nullopt) << "the inspection already says what is wrong";

    // 256 levels around 100,000 items would format to 100 million characters: the walk stops
    // as soon as the text passes the bound.
    const QString wide = QString(255, u'[') + QStringLiteral("[") + QStringLiteral("1,").repeated(99'999)
                         + QStringLiteral("1") + QString(256, u']');
    const test::HeapPeak heap;
    EXPECT_EQ(DevJSON::format(wide, 2, {250'000, 10'000}).refusal, (DevMessage{QStringLiteral("editor.tooLong"), 250'000}));
    if (test::HeapPeak::available()) {
        EXPECT_LT(heap.bytes(), 16u << 20);
    }
}
