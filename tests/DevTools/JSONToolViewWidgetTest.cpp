#include "DAVev/DevTools/JSONToolView.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/SchedulerWait.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/ThreadNames.h"

#include <QClipboard>
#include <QGuiApplication>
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
    EXPECT_EQ(view.editor().text(), QString());
    EXPECT_EQ(view.error(), std::nullopt);
    EXPECT_EQ(view.summary(), std::nullopt);
    EXPECT_EQ(view.editor().editor().placeholderText(), QStringLiteral("Paste or type JSON…"));
}

// A text past the bound would hold the whole app while the field builds and lays it out.
TEST_F(JSONToolTest, APastePastTheEditorsBoundIsRefusedAndSaysSo)
{
    const QString tooLong = QStringLiteral("Too long for the editor, which holds at most 250000 characters. Nothing was changed.");
    const QString lineTooLong =
        QStringLiteral("A line would be too long for the editor, which holds at most 10000 characters on a line. Nothing was changed.");
    const QString lines = (QString(99, u'1') + u'\n').repeated(2'500); // 250,000 characters
    const struct {
        const char *name;
        QString before;
        QString pasted;
        std::optional<QString> refusal;
    } cases[] = {
        {"a text of the bound's length", {}, lines, std::nullopt},
        {"one character more", {}, lines + u'1', tooLong},
        {"three million characters", {}, lines.repeated(13), tooLong},
        {"a line of the bound's length", {}, QString(10'000, u'1'), std::nullopt},
        {"a line one character longer", {}, QString(10'001, u'['), lineTooLong},
        {"a paste that lengthens the line it joins", QString(9'990, u'1'), QStringLiteral("12345678901\n"), lineTooLong},
        {"a paste that adds to a long text", lines.first(249'990), QStringLiteral("12345678901"), tooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        type(c.before);
        view.editor().editor().moveCursor(QTextCursor::End);
        paste(c.pasted);
        EXPECT_EQ(view.editor().text(), c.refusal ? c.before : c.before + c.pasted);
        EXPECT_EQ(view.error(), c.refusal ? c.refusal : DevJSON::inspect(view.editor().text()).error);
    }
    type(QStringLiteral("[1]"));
    EXPECT_EQ(view.error(), std::nullopt) << "the next change says what the text is";
    EXPECT_EQ(view.summary(), QStringLiteral("Valid JSON · 1 item"));
}

TEST_F(JSONToolTest, FormatRefusesNestingPastTheReadersLimitAndATextPastTheBound)
{
    const QString deep = QString(257, u'[') + QString(257, u']');
    type(deep);
    press(view.formatPill());
    EXPECT_EQ(view.editor().text(), deep);
    EXPECT_EQ(view.error(), QStringLiteral("Format stops at 256 levels of nesting; this JSON goes deeper."));

    // 200 levels around 2,000 items: half a million characters formatted.
    const QString wide = QString(200, u'[') + QStringLiteral("1,").repeated(1'999) + u'1' + QString(200, u']');
    type(wide);
    press(view.formatPill());
    EXPECT_EQ(view.editor().text(), wide);
    EXPECT_EQ(view.error(), QStringLiteral("Too long for the editor, which holds at most 250000 characters. Nothing was changed."));

    const QString pretty = QStringLiteral("[\n") + QStringLiteral("  1,\n").repeated(5'000) + QStringLiteral("  1\n]");
    type(pretty);
    press(view.minifyPill());
    EXPECT_EQ(view.editor().text(), pretty) << "minified, it would be one line of 10003 characters";
    EXPECT_EQ(view.error(),
              QStringLiteral("A line would be too long for the editor, which holds at most 10000 characters on a line. Nothing was changed."));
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

TEST_F(JSONToolTest, FormatRunsOnAWorker)
{
    JSONToolView threaded{services};
    threaded.editor().setText(QStringLiteral("[1,2]"));
    click(threaded.formatPill());
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return threaded.editor().text() == QStringLiteral("[\n  1,\n  2\n]"); }));
    EXPECT_TRUE(test::threadNames().contains(QStringLiteral("me.melnor.tavrix.json").right(15))) << test::threadNames().join(u' ').toStdString();
}
