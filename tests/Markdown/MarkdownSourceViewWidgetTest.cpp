#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "DAVev/Markdown/MarkdownHighlighter.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/MarkdownSourceView.h"
#include "DAVev/Markdown/MarkdownTextView.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "tests/Markdown/MarkdownFixture.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>

#include <cmath>
#include <limits>

namespace tavrix::test {
namespace {

using Range = TextBuffer::Range;

// The source pane over a model on virtual time, shown at a fixed size.
class MarkdownSourceViewWidgetTest : public MarkdownFixture {
protected:
    MarkdownSourceViewWidgetTest()
    {
        bridge.setModel(model.get());
        source = std::make_unique<MarkdownSourceView>(*model, settings, bridge, s2p, p2s, scheduler);
        source->resize(500, 300);
        source->show();
    }

    MarkdownTextView &text() { return source->textView(); }

    // A model text of `lines` short lines, put in as the model's own.
    void load(int lines)
    {
        QStringList all;
        for (int line = 0; line < lines; ++line)
            all << QStringLiteral("line %1").arg(line);
        put(document(), all.join(u'\n').toUtf8());
        ASSERT_TRUE(opened(document()));
        scheduler.advance(2);
    }

    MarkdownSettings settings{preferences};
    MDEditingBridge bridge;
    MDLineChannel s2p{0};
    MDLineChannel p2s{-1};
    std::unique_ptr<MarkdownSourceView> source;
};

TEST(MarkdownSourceViewRebase, SelectionsKeepTheirPlaceAroundTheChange)
{
    struct Case {
        const char *name;
        QString oldText;
        Range old;
        QString newText;
        Range expected;
    };
    const QString page = QStringLiteral("line of text\n").repeated(2000);
    const qsizetype at = page.size();
    const Case cases[] = {
        {"caret in a word after an insertion before it", "ab word", {5, 0}, "ab1234 word", {9, 0}},
        {"a changed flag deep in a long text stays selected whole", page + QStringLiteral("🇩🇪x"), {at, 4},
         page + QStringLiteral("🇩🇰x"), {at, 4}},
        {"a family changed in its last member stays selected whole", page + QStringLiteral("👩\u200D👧y"), {at, 5},
         page + QStringLiteral("👩\u200D👦y"), {at, 5}},
        {"caret at the insertion point stays", "ab word", {2, 0}, "ab1234 word", {2, 0}},
        {"caret before the insertion stays", "ab word", {1, 0}, "ab1234 word", {1, 0}},
        {"selection into the middle is clamped into it", "abcdefgh", {2, 5}, "abXh", {2, 1}},
        {"selection after the change shifts", "abcdef xyz", {7, 3}, "abZZZZdef xyz", {10, 3}},
        {"selection past the end is kept inside", "abc", {1, 10}, "a", {1, 0}},
        {"a changed emoji stays selected whole", QStringLiteral("a😀b"), {1, 2}, QStringLiteral("a😁b"), {1, 2}},
        {"a caret after a changed emoji stays after it", QStringLiteral("a😀b"), {3, 0}, QStringLiteral("a😁b"), {3, 0}},
        {"a letter whose mark changed stays selected with it", QStringLiteral("xe\u0301y"), {1, 2}, QStringLiteral("xe\u0300\u0300y"), {1, 3}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(MarkdownSourceView::rebasedSelection(each.old, each.oldText, each.newText), each.expected);
    }
}

TEST_F(MarkdownSourceViewWidgetTest, ASnapshotIsAppliedOncePerRevision)
{
    load(3);
    EXPECT_EQ(text().toPlainText(), QStringLiteral("line 0\nline 1\nline 2"));
    EXPECT_FALSE(text().document()->isUndoAvailable());
    EXPECT_FALSE(source->synchronize({model->sourceSnapshot().revision, QStringLiteral("other")}))
        << "an applied revision changed the text";
    EXPECT_EQ(text().toPlainText(), QStringLiteral("line 0\nline 1\nline 2"));

    QTest::keyClicks(&text(), QStringLiteral("x"));
    source->buffer().select({3, 2});
    ASSERT_TRUE(text().document()->isUndoAvailable());
    EXPECT_TRUE(source->synchronize({model->sourceSnapshot().revision + 1, source->buffer().text()}));
    EXPECT_EQ(source->buffer().selection(), (Range{3, 2}));
    EXPECT_FALSE(text().document()->isUndoAvailable()) << "a new revision keeps no undo";
}

TEST_F(MarkdownSourceViewWidgetTest, EachTypedChangeWritesTheModelOnce)
{
    int writes = 0;
    QObject::connect(model.get(), &MarkdownModel::textChanged, [&writes] { ++writes; });
    QTest::keyClicks(&text(), QStringLiteral("abc"));
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(model->text(), QStringLiteral("abc"));
    text().document()->setPlainText(text().document()->toPlainText() + QChar(0x00A0));
    EXPECT_EQ(model->text(), QStringLiteral("abc\u00A0")) << "a no-break space became another character";
}

// The model keeps the text in memory of its own: were it to share the pane's copy, each
// keystroke in a long document would copy the whole text afresh.
TEST_F(MarkdownSourceViewWidgetTest, TypingLeavesThePanesTextUnsharedWithTheModel)
{
    load(2000);
    for (const QString &keys : {QStringLiteral("a"), QStringLiteral("bc")}) {
        QTest::keyClicks(&text(), keys);
        EXPECT_EQ(model->text(), source->buffer().text());
        EXPECT_FALSE(source->buffer().text().isSharedWith(model->text()));
    }
    scheduler.advance(MarkdownModel::renderDelay);
    EXPECT_EQ(model->renderText(), source->buffer().text());
    EXPECT_FALSE(source->buffer().text().isSharedWith(model->renderText()));
}

TEST_F(MarkdownSourceViewWidgetTest, ARequestedScrollIsNotEchoedAndSmallMovesAreNotReported)
{
    load(200);
    std::vector<double> reported;
    QObject::connect(&s2p, &MDLineChannel::lineChanged, [&reported](double line) { reported.push_back(line); });
    source->scrollSource(5);
    EXPECT_EQ(text().verticalScrollBar()->value(), 5);
    EXPECT_DOUBLE_EQ(source->topLine(), 5);
    text().verticalScrollBar()->setValue(9);
    EXPECT_TRUE(reported.empty()) << "a scroll inside the echo window was reported";
    scheduler.advance(MarkdownSourceView::echoWindow + 0.01);
    text().verticalScrollBar()->setValue(12);
    ASSERT_EQ(reported, std::vector<double>{12});
    p2s.emitLine(40);
    scheduler.runPending();
    EXPECT_EQ(text().verticalScrollBar()->value(), 40);
    p2s.setLine(50);
    scheduler.runPending();
    EXPECT_EQ(text().verticalScrollBar()->value(), 40) << "a request was carried out twice";
}

TEST_F(MarkdownSourceViewWidgetTest, UnusableScrollRequestsAreIgnored)
{
    load(100);
    source->scrollSource(10);
    for (const double line : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        source->scrollSource(line);
        EXPECT_EQ(text().verticalScrollBar()->value(), 10) << line;
    }
    source->scrollSource(1e30);
    EXPECT_EQ(text().verticalScrollBar()->value(), text().verticalScrollBar()->maximum()) << "a line past the end ends at the end";
}

TEST_F(MarkdownSourceViewWidgetTest, AWrappedLineReportsTheShareOfItsVisualLinesAboveTheTop)
{
    put(document(), (QString(2000, u'w') + QString(QStringLiteral("\nnext")).repeated(100)).toUtf8());
    ASSERT_TRUE(opened(document()));
    scheduler.advance(2);
    const int lines = text().document()->firstBlock().lineCount();
    ASSERT_GT(lines, 4);
    source->scrollSource(0.5);
    EXPECT_NEAR(source->topLine(), 0.5, 0.5 / lines + 1e-9);
    source->scrollSource(1);
    EXPECT_DOUBLE_EQ(source->topLine(), 1);
}

TEST_F(MarkdownSourceViewWidgetTest, TextsUpTo100000UnitsAreHighlightedWhole)
{
    // Lines of 100 units; a pass covers whole lines.
    const QString lines = (QString(99, u'a') + u'\n').repeated(MarkdownHighlighter::wholeTextLimit / 100);
    text().setPlainText(lines);
    EXPECT_EQ(source->visibleHighlightRange(), std::nullopt);
    text().setPlainText(lines + u'a');
    const auto range = source->visibleHighlightRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->location, 0);
    EXPECT_LT(range->length, MarkdownHighlighter::wholeTextLimit);
}

// Above 100,000 units a pass covers the visible lines and one visible height above and below.
TEST_F(MarkdownSourceViewWidgetTest, ALongTextIsHighlightedThreeVisibleHeightsAroundTheView)
{
    load(20000);
    source->scrollSource(10000);
    const int top = text().firstVisibleBlock().blockNumber();
    const int bottom = text().cursorForPosition(text().viewport()->rect().bottomLeft()).blockNumber();
    const int visible = bottom - top;
    ASSERT_GT(visible, 5);
    const auto range = source->visibleHighlightRange();
    ASSERT_TRUE(range.has_value());
    const QTextDocument &document = *text().document();
    const int first = document.findBlock(int(range->location)).blockNumber();
    const int last = document.findBlock(int(range->end() - 1)).blockNumber();
    EXPECT_NEAR(first, top - visible, 1);
    EXPECT_NEAR(last, bottom + visible, 1);
}

// The edit scrolls to its caret itself: a jump by the keys colours the text where it lands as a
// scroll by the wheel would.
TEST_F(MarkdownSourceViewWidgetTest, AKeyboardJumpInALongTextIsHighlightedWhereItLands)
{
    QStringList lines;
    for (int line = 0; line < 20000; ++line)
        lines << (line % 2 ? QStringLiteral("text %1").arg(line) : QStringLiteral("# Heading %1").arg(line));
    put(document(), lines.join(u'\n').toUtf8());
    ASSERT_TRUE(opened(document()));
    scheduler.advance(2);
    const auto coloured = [this](int block) { return !text().document()->findBlockByNumber(block).layout()->formats().isEmpty(); };
    const int lastHeading = 19998;
    ASSERT_TRUE(coloured(0));
    ASSERT_FALSE(coloured(lastHeading));
    std::vector<double> reported;
    QObject::connect(&s2p, &MDLineChannel::lineChanged, [&reported](double line) { reported.push_back(line); });
    QTest::keyClick(&text(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(text().textCursor().blockNumber(), 19999);
    scheduler.advance(MarkdownSourceView::highlightDelay);
    EXPECT_TRUE(coloured(lastHeading));
    ASSERT_EQ(reported.size(), 1u) << "the new top line goes to the preview too";
    EXPECT_DOUBLE_EQ(reported.front(), source->topLine());
}

TEST_F(MarkdownSourceViewWidgetTest, AnAccentOrSchemeChangeColoursTheTextAgain)
{
    put(document(), "# Head\n**bold**");
    ASSERT_TRUE(opened(document()));
    scheduler.advance(2);
    const auto firstColour = [this](int block) {
        const auto formats = text().document()->findBlockByNumber(block).layout()->formats();
        return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
    };
    settings.setAccentHex(QStringLiteral("#FF0000"));
    scheduler.advance(MarkdownSourceView::highlightDelay);
    EXPECT_EQ(firstColour(0), QColor(0xFF, 0, 0));
    const QColor monokaiStrong = MarkdownHighlighter::colour(QStringLiteral("monokai"), MarkdownHighlighter::Role::strong);
    ASSERT_NE(firstColour(1), monokaiStrong);
    settings.setSyntaxScheme(SyntaxScheme::monokai);
    scheduler.advance(MarkdownSourceView::highlightDelay);
    EXPECT_EQ(firstColour(1), monokaiStrong);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(MarkdownSourceViewWidgetTest, AHeadingIsColouredOnceTheTypingPauses)
{
    QTest::keyClicks(&text(), QStringLiteral("# Head"));
    for (const QTextLayout::FormatRange &typed : text().document()->firstBlock().layout()->formats())
        EXPECT_NE(typed.format.foreground().color(), settings.accentColor()) << "coloured before the typing paused";
    scheduler.advance(MarkdownSourceView::highlightDelay);
    const auto formats = text().document()->firstBlock().layout()->formats();
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats.first().format.foreground().color(), settings.accentColor());
    scheduler.advance(10);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "something keeps ticking in a quiet pane";
}

} // namespace
} // namespace tavrix::test
