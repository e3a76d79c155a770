#include "DAVev/DevTools/Engine/DevJSON.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

using tavrix::DevJSON;
using tavrix::DevMessage;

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
        EXPECT_FALSE(DevJSON::format(c.input, 2).has_value()) << c.input.toStdString();
        EXPECT_FALSE(DevJSON::minify(c.input).has_value()) << c.input.toStdString();
    }
}

TEST(DevJSON, BlankTextIsNeitherValidNorInvalid)
{
    for (const QString &blank : {QString(), QStringLiteral("  \n\t \r\n ")}) {
        const auto inspection = DevJSON::inspect(blank);
        EXPECT_FALSE(inspection.error.has_value());
        EXPECT_FALSE(inspection.summary.has_value());
        EXPECT_EQ(DevJSON::format(blank, 2), blank);
        EXPECT_EQ(DevJSON::minify(blank), blank);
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
        EXPECT_EQ(DevJSON::format(QString::fromUtf8(c.input), c.indent), QString::fromUtf8(c.expected)) << c.input;
    EXPECT_EQ(DevJSON::format(QStringLiteral("{\"a\":1,}"), 2), std::nullopt);
}

TEST(DevJSON, MinifyDropsWhitespaceOutsideStrings)
{
    EXPECT_EQ(DevJSON::minify(QStringLiteral("{\r\n  \"a b\" : [ 1 , \"x\\\" y\" ],\r\n\t\"c\" : { }\r\n}")),
              QStringLiteral("{\"a b\":[1,\"x\\\" y\"],\"c\":{}}"));
    EXPECT_EQ(DevJSON::minify(QStringLiteral(" \"  spaced  \" ")), QStringLiteral("\"  spaced  \""));
    EXPECT_EQ(DevJSON::minify(QStringLiteral("[1 2]")), std::nullopt);
}
