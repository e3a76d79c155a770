#include "DAVev/DevTools/JSONToolView.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/Snapshot.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::Snapshot;
using tavrix::test::devtools::click;
using tavrix::test::devtools::ToolHarness;

namespace {

class JSONToolTest : public ::testing::Test, protected ToolHarness {
protected:
    void SetUp() override
    {
        view.resize(440, 400);
        view.show();
    }
    void type(const QString &text) { view.editor().setText(text); }

    JSONToolView view{services};
};

} // namespace

TEST_F(JSONToolTest, StatusFollowsEveryChangeButNotTheFirstShow)
{
    EXPECT_EQ(view.error(), std::nullopt);
    EXPECT_EQ(view.summary(), std::nullopt);
    EXPECT_EQ(view.statusRow().height(), 13);
    struct Case {
        QString text;
        std::optional<QString> summary;
        bool error;
    };
    const Case cases[] = {
        {QStringLiteral("{\"a\":1,\"b\":[1,2]}"), QStringLiteral("Valid JSON · 2 keys"), false},
        {QStringLiteral("[1,2,3]"), QStringLiteral("Valid JSON · 3 items"), false},
        {QStringLiteral("42"), QStringLiteral("Valid JSON"), false},
        {QStringLiteral("{\"a\":"), std::nullopt, true},
        {QStringLiteral("   \n  "), std::nullopt, false},
    };
    for (const Case &c : cases) {
        type(c.text);
        EXPECT_EQ(view.summary(), c.summary) << c.text.toStdString();
        EXPECT_EQ(view.error().has_value(), c.error) << c.text.toStdString();
    }
    type(QStringLiteral("{\"a\":1}"));
    const QImage valid = Snapshot::onDark(view, QStringLiteral("devtools-json-valid"));
    const QPoint dot = view.statusRow().mapTo(&view, QPoint(3, view.statusRow().height() / 2)) * valid.devicePixelRatio();
    EXPECT_EQ(valid.pixelColor(dot).rgb(), JSONToolView::validDot().rgb());
}

TEST_F(JSONToolTest, ALongComplaintTakesTwoLinesAtMost)
{
    type(QStringLiteral("{\"a\":"));
    ASSERT_TRUE(view.error());
    const int oneLine = view.statusRow().sizeHint().height();
    type(QStringLiteral("[") + QString(400, QLatin1Char('x')));
    ASSERT_TRUE(view.error());
    EXPECT_LE(view.statusRow().sizeHint().height(), 2 * oneLine + 2);
}

TEST_F(JSONToolTest, FormatAndMinifyRewriteOnlyValidText)
{
    type(QStringLiteral("{\"b\":[1,2],\"a\":\"x\"}"));
    click(view.formatPill());
    EXPECT_EQ(view.editor().text(), QStringLiteral("{\n  \"b\": [\n    1,\n    2\n  ],\n  \"a\": \"x\"\n}"));
    click(view.minifyPill());
    EXPECT_EQ(view.editor().text(), QStringLiteral("{\"b\":[1,2],\"a\":\"x\"}"));
    for (const QString &left : {QStringLiteral("{\"a\":"), QStringLiteral("  \n ")}) {
        type(left);
        click(view.formatPill());
        click(view.minifyPill());
        EXPECT_EQ(view.editor().text(), left);
    }
    type(QStringLiteral("[\"a") + QChar(0x00A0) + QStringLiteral("b\"]"));
    click(view.formatPill());
    EXPECT_EQ(view.editor().text(), QStringLiteral("[\n  \"a") + QChar(0x00A0) + QStringLiteral("b\"\n]"));
}

TEST_F(JSONToolTest, CopiesShowCopiedUntilTheFirstResetAndClearEmpties)
{
    type(QStringLiteral("[1]"));
    click(view.copyPill());
    EXPECT_EQ(pasteboard.text(), QStringLiteral("[1]"));
    EXPECT_EQ(pasteboard.writes, 1) << "a copy is one write";
    EXPECT_EQ(view.copyPill().text(), QStringLiteral("Copied"));
    scheduler.advance(1.0);
    click(view.copyPill());
    scheduler.advance(0.29);
    EXPECT_EQ(view.copyPill().text(), QStringLiteral("Copied"));
    scheduler.advance(0.02);
    EXPECT_EQ(view.copyPill().text(), QStringLiteral("Copy")) << "1.3 s after the first copy";

    type(QStringLiteral("{\"a\":"));
    click(view.clearPill());
    EXPECT_EQ(view.editor().text(), QString());
    EXPECT_EQ(view.error(), std::nullopt);
    EXPECT_EQ(view.summary(), std::nullopt);
    EXPECT_EQ(view.editor().editor().placeholderText(), QStringLiteral("Paste or type JSON…"));
}
