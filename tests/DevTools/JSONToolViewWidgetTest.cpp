#include "DAVev/DevTools/JSONToolView.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/SchedulerWait.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/ThreadNames.h"

#include <QClipboard>
#include <QGuiApplication>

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
    // The check comes back through the scheduler.
    void type(const QString &text)
    {
        view.editor().setText(text);
        scheduler.runPending();
    }
    // Rewrites come back through the scheduler.
    void press(devtools::Pill &pill)
    {
        click(pill);
        scheduler.runPending();
    }
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&view.editor().editor(), Qt::Key_V, Qt::ControlModifier);
        scheduler.runPending();
    }

    JSONToolView view{services, nullptr, platform::SerialQueue::Mode::synchronous};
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
    press(view.formatPill());
    EXPECT_EQ(view.editor().text(), QStringLiteral("{\n  \"b\": [\n    1,\n    2\n  ],\n  \"a\": \"x\"\n}"));
    press(view.minifyPill());
    EXPECT_EQ(view.editor().text(), QStringLiteral("{\"b\":[1,2],\"a\":\"x\"}"));
    for (const QString &left : {QStringLiteral("{\"a\":"), QStringLiteral("  \n ")}) {
        type(left);
        press(view.formatPill());
        press(view.minifyPill());
        EXPECT_EQ(view.editor().text(), left);
    }
    type(QStringLiteral("[\"a") + QChar(0x00A0) + QStringLiteral("b\"]"));
    press(view.formatPill());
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
    scheduler.runPending();
    EXPECT_EQ(view.editor().text(), QString());
    EXPECT_EQ(view.error(), std::nullopt);
    EXPECT_EQ(view.summary(), std::nullopt);
    EXPECT_EQ(view.editor().editor().placeholderText(), QStringLiteral("Paste or type JSON…"));
}

// Documents of megabytes go in, on one line or many; only a text past the bound, whose parse
// would take many times its memory, is refused.
TEST_F(JSONToolTest, APastePastTheEditorsBoundIsRefusedAndSaysSo)
{
    constexpr qsizetype bound = JSONToolView::editorBound.length;
    const QString tooLong =
        QStringLiteral("Too long for the editor, which holds at most %1 characters. Nothing was changed.").arg(bound);
    // Blank padding keeps the parse of the long texts short.
    const QString blankToBound = QString(bound - 1, u' ') + u'1';
    const struct {
        const char *name;
        QString before;
        QString pasted;
        std::optional<QString> refusal;
    } cases[] = {
        {"a text of the bound's length", {}, blankToBound, std::nullopt},
        {"one character more", {}, blankToBound + u'1', tooLong},
        {"a paste that adds to a long text", blankToBound.first(bound - 10), QStringLiteral("12345678901"), tooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        type(c.before);
        view.editor().editor().select(c.before.size(), c.before.size());
        paste(c.pasted);
        EXPECT_TRUE(view.editor().text() == (c.refusal ? c.before : c.before + c.pasted)) << view.editor().text().size();
        EXPECT_EQ(view.error(), c.refusal ? c.refusal : DevJSON::inspect(view.editor().text()).error);
    }
    type(QStringLiteral("[1]"));
    EXPECT_EQ(view.error(), std::nullopt) << "the next change says what the text is";
    EXPECT_EQ(view.summary(), QStringLiteral("Valid JSON · 1 item"));
}

// A minified document of 5 MB is formatted into many lines and minified back into one.
TEST_F(JSONToolTest, FormatsAndMinifiesADocumentOfFiveMegabytes)
{
    const QString minified = QStringLiteral("[") + QStringLiteral("{\"key\":12345,\"name\":\"value\"},").repeated(180'000) + QStringLiteral("{}]");
    ASSERT_GT(minified.size(), 5'000'000);
    type(minified);
    EXPECT_EQ(view.summary(), QStringLiteral("Valid JSON · 180001 items"));
    press(view.formatPill());
    const QString formatted = view.editor().text();
    EXPECT_TRUE(formatted.startsWith(QStringLiteral("[\n  {\n    \"key\": 12345,\n    \"name\": \"value\"\n  },\n")));
    EXPECT_EQ(formatted.count(u'\n'), 180'000 * 4 + 2);
    EXPECT_EQ(view.error(), std::nullopt);
    press(view.minifyPill());
    EXPECT_TRUE(view.editor().text() == minified) << view.editor().text().size();
    EXPECT_EQ(view.error(), std::nullopt);
}

TEST_F(JSONToolTest, FormatRefusesNestingPastTheReadersLimitAndATextPastTheBound)
{
    const QString deep = QString(257, u'[') + QString(257, u']');
    type(deep);
    press(view.formatPill());
    EXPECT_EQ(view.editor().text(), deep);
    EXPECT_EQ(view.error(), QStringLiteral("Format stops at 256 levels of nesting; this JSON goes deeper."));

    // 250 levels around 34,000 items: 17 million characters formatted.
    const QString wide = QString(250, u'[') + QStringLiteral("1,").repeated(33'999) + u'1' + QString(250, u']');
    type(wide);
    press(view.formatPill());
    EXPECT_EQ(view.editor().text(), wide);
    EXPECT_EQ(view.error(), QStringLiteral("Too long for the editor, which holds at most %1 characters. Nothing was changed.")
                                .arg(JSONToolView::editorBound.length));
}

// The click only starts the work: the result comes back through the scheduler, and only while
// the text is still the one it was made from.
TEST_F(JSONToolTest, AResultThatComesBackAfterAnEditIsDropped)
{
    const QString compact = QStringLiteral("[1,2]");
    type(compact);
    click(view.formatPill());
    EXPECT_EQ(view.editor().text(), compact) << "not rewritten at the click";
    scheduler.runPending();
    EXPECT_EQ(view.editor().text(), QStringLiteral("[\n  1,\n  2\n]"));

    type(compact);
    click(view.formatPill());
    type(QStringLiteral("[3,4]"));
    scheduler.runPending();
    EXPECT_EQ(view.editor().text(), QStringLiteral("[3,4]"));

    type(QString(300, u'[') + QString(300, u']'));
    click(view.formatPill());
    type(compact);
    scheduler.runPending();
    EXPECT_EQ(view.error(), std::nullopt) << "a stale refusal is dropped too";
}

// Typing on while a check runs has the text checked again once it is back; that second check of
// the same text drops no rewrite asked meanwhile.
TEST_F(JSONToolTest, ARewriteAskedWhileTheTextIsCheckedAgainLands)
{
    view.editor().setText(QStringLiteral("[1"));
    view.editor().setText(QStringLiteral("[1,2]"));
    click(view.formatPill());
    scheduler.runPending();
    EXPECT_EQ(view.editor().text(), QStringLiteral("[\n  1,\n  2\n]"));
    EXPECT_EQ(view.error(), std::nullopt) << "the second check did not come";
}

TEST_F(JSONToolTest, FormatRunsOnAWorker)
{
    JSONToolView threaded{services};
    threaded.editor().setText(QStringLiteral("[1,2]"));
    click(threaded.formatPill());
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return threaded.editor().text() == QStringLiteral("[\n  1,\n  2\n]"); }));
    EXPECT_TRUE(test::threadNames().contains(QStringLiteral("me.melnor.tavrix.json").right(15))) << test::threadNames().join(u' ').toStdString();
}
