#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MarkdownModel.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeFolderWatcher.h"
#include "tests/Support/FakeTextBuffer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tavrix;
using tavrix::test::FakeTextBuffer;

namespace {

// A text with its selection written in: "«" and "»" around it ("«»" is the caret).
struct Marked {
    QString text;
    TextBuffer::Range selection;
};

Marked parse(const QString &marked)
{
    const qsizetype open = marked.indexOf(u'«');
    const qsizetype close = marked.indexOf(u'»');
    if (open < 0)
        return {marked, {}};
    QString text = marked;
    text.remove(close, 1).remove(open, 1);
    return {text, {open, close - open - 1}};
}

QString written(const FakeTextBuffer &buffer, bool withSelection)
{
    if (!withSelection)
        return buffer.content;
    QString text = buffer.content;
    return text.insert(buffer.selected.end(), u'»').insert(buffer.selected.location, u'«');
}

using Command = std::function<void(MDEditingBridge &)>;

Command bold = [](MDEditingBridge &b) { b.wrap(QStringLiteral("**"), QStringLiteral("**"), QStringLiteral("bold")); };
Command italic = [](MDEditingBridge &b) { b.wrap(QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("italic")); };
Command makeLink = [](MDEditingBridge &b) { b.wrap(QStringLiteral("["), QStringLiteral("](url)"), QStringLiteral("link")); };
Command quote = [](MDEditingBridge &b) { b.linePrefix([](int) { return QStringLiteral("> "); }); };
Command bullets = [](MDEditingBridge &b) { b.linePrefix([](int) { return QStringLiteral("- "); }); };
Command tasks = [](MDEditingBridge &b) { b.linePrefix([](int) { return QStringLiteral("- [ ] "); }); };
Command numbered = [](MDEditingBridge &b) { b.linePrefix([](int i) { return QString::number(i + 1) + QStringLiteral(". "); }); };
Command heading(int level)
{
    return [level](MDEditingBridge &b) { b.heading(level); };
}
Command rule = [](MDEditingBridge &b) { b.insertBlock(QStringLiteral("---\n")); };
Command codeBlock = [](MDEditingBridge &b) { b.insertBlock(QStringLiteral("```\n\n```\n"), 4); };
Command table(int rows, int cols)
{
    return [rows, cols](MDEditingBridge &b) { b.table(rows, cols, QStringLiteral("Col")); };
}
Command footnote = [](MDEditingBridge &b) { b.footnote(QStringLiteral("Note")); };
Command setTask(qsizetype line, bool checked)
{
    return [line, checked](MDEditingBridge &b) { b.setTask(line, checked); };
}
Command jump(qsizetype to)
{
    return [to](MDEditingBridge &b) { b.jump(to); };
}

struct Case {
    const char *name;
    QString before;
    Command command;
    // With "«»" when the command sets the selection; without when the view keeps its own.
    QString after;
};

} // namespace

TEST(MDEditingBridge, CommandsOnTheSourceText)
{
    const QString maxNote = QStringLiteral("[^9223372036854775807] «»");
    const Case cases[] = {
        {"bold keeps the selection between the markers", "«abc»", bold, "**«abc»**"},
        {"line breaks at the end stay outside", "«abc\n»", italic, "*«abc»*\n"},
        {"only line breaks: an empty core", "«\n\n»", bold, "**«»**\n\n"},
        {"no selection: the placeholder is selected", "x«»", makeLink, "x[«link»](url)"},
        {"no toggle", "«**abc**»", bold, "**«**abc**»**"},
        {"every touched line, the whole block selected", "a«\nb»\nc", quote, "«> a\n> b\n»c"},
        {"empty lines are prefixed and numbering starts at 1", "«3. a\n\nc»", numbered, "«1. 3. a\n2. \n3. c»"},
        {"a prefix is only ever added", "- a«»", bullets, "«- - a»"},
        {"task list in an empty document", "«»", tasks, "«- [ ] »"},
        {"heading replaces the level", "### Ti«»tle", heading(2), "## Title"},
        {"only the first selected line becomes a heading", "«one\ntwo\nthree»", heading(1), "# one\ntwo\nthree"},
        {"heading without a space", "#Title«»", heading(1), "# Title"},
        {"leading spaces go, tabs stay", "  \tx«»\ny", heading(3), "### \tx\ny"},
        {"heading level above 6 is clamped", "x«»", heading(9), "###### x"},
        {"heading level below 1 is clamped", "x«»", heading(0), "# x"},
        {"a block gets a line of its own", "ab«»cd", rule, "ab\n---\n«»cd"},
        {"a selection is replaced by the block", "a\n«bc»d", rule, "a\n---\n«»d"},
        {"code block at the start: caret on the empty line", "«»", codeBlock, "```\n«»\n```\n"},
        {"code block at a line start: no lead-in", "x\n«»y", codeBlock, "x\n```\n«»\n```\ny"},
        {"a 0 by 0 table is 1 by 1", "«»", table(0, 0), "| Col1 |\n| --- |\n|    |\n«»"},
        {"table after text", "ab«»", table(2, 3),
         "ab\n| Col1 | Col2 | Col3 |\n| --- | --- | --- |\n|    |    |    |\n|    |    |    |\n«»"},
        {"footnote after the largest number, a blank line before the definition", "a[^1]«»\n\n[^7]: x\n[^note]", footnote,
         "a[^1][^8]«»\n\n[^7]: x\n[^note]\n\n[^8]: Note\n"},
        {"footnote in a text ending with a line feed", "x«»\n", footnote, "x[^1]«»\n\n[^1]: Note\n"},
        {"footnote in an empty text", "«»", footnote, "[^1]«»\n\n[^1]: Note\n"},
        {"footnote numbers with leading zeros count", "[^007] «»", footnote, "[^007] [^8]«»\n\n[^8]: Note\n"},
        {"footnote numbers beyond 64 bits are skipped", "[^99999999999999999999] «»", footnote,
         "[^99999999999999999999] [^1]«»\n\n[^1]: Note\n"},
        {"no footnote after the largest 64-bit number", maxNote, footnote, maxNote},
        {"task: a numbered item", "- [ ] a\n* [ ] b\n1. [ ] c", setTask(2, true), "- [ ] a\n* [ ] b\n1. [x] c"},
        {"task: cleared", "- [X] done", setTask(0, false), "- [ ] done"},
        {"task: already in that state", "- [X] done", setTask(0, true), "- [X] done"},
        {"task: the marker needs a space after it", "-[ ] no space", setTask(0, true), "-[ ] no space"},
        {"task: not a list item", "[ ] not a list item", setTask(0, true), "[ ] not a list item"},
        {"task: beyond the last line", "- [ ] a", setTask(1, true), "- [ ] a"},
        {"task: a negative line is the first", "  + [ ] a\nb", setTask(-3, true), "  + [x] a\nb"},
        {"jump before the start", "a«b»c", jump(-5), "«»abc"},
        {"jump beyond the end", "a«b»c", jump(99), "abc«»"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTextBuffer buffer;
        const Marked before = parse(c.before);
        buffer.content = before.text;
        buffer.selected = before.selection;
        MDEditingBridge bridge;
        bridge.setTextBuffer(&buffer);
        c.command(bridge);
        EXPECT_EQ(written(buffer, c.after.contains(u'«')), c.after);
    }
}

TEST(MDEditingBridge, InlineInsertionSelectsInsideTheInsertedText)
{
    FakeTextBuffer buffer;
    buffer.content = QStringLiteral("x=y");
    buffer.selected = {2, 1};
    MDEditingBridge bridge;
    bridge.setTextBuffer(&buffer);
    bridge.insertInline(QStringLiteral("\\frac{a}{b}"), TextBuffer::Range{6, 1});
    EXPECT_EQ(written(buffer, true), QStringLiteral("x=\\frac{«a»}{b}"));
    bridge.insertInline(QStringLiteral("!"));
    EXPECT_EQ(written(buffer, true), QStringLiteral("x=\\frac{!«»}{b}"));
    EXPECT_EQ(buffer.focusCount, 2);
}

TEST(MDEditingBridge, AJumpRevealsItsLineAndTakesTheFocus)
{
    FakeTextBuffer buffer;
    buffer.content = QStringLiteral("# A\n\n## B\n");
    MDEditingBridge bridge;
    bridge.setTextBuffer(&buffer);
    bridge.jump(5);
    EXPECT_EQ(buffer.revealed, 5);
    EXPECT_EQ(buffer.selected, (TextBuffer::Range{5, 0}));
    EXPECT_EQ(buffer.focusCount, 1);
}

TEST(MDEditingBridge, ARefusedChangeLeavesTextAndSelectionAsTheyWere)
{
    const std::vector<Command> commands{bold, quote, heading(2), rule, table(1, 1), footnote, setTask(0, true),
                                        [](MDEditingBridge &b) { b.insertInline(QStringLiteral("x")); }};
    for (const Command &command : commands) {
        FakeTextBuffer buffer;
        buffer.content = QStringLiteral("- [ ] a[^1]");
        buffer.selected = {2, 3};
        buffer.readOnly = true;
        MDEditingBridge bridge;
        bridge.setTextBuffer(&buffer);
        command(bridge);
        EXPECT_EQ(buffer.content, QStringLiteral("- [ ] a[^1]"));
        EXPECT_EQ(buffer.selected, (TextBuffer::Range{2, 3}));
    }
}

TEST(MDEditingBridge, WithoutAViewOnlyTheTaskBoxEditsTheModelText)
{
    test::ManualScheduler scheduler;
    platform::Preferences preferences(test::TestHome::path() + QStringLiteral("/preferences.json"));
    MarkdownModel model(scheduler, preferences, std::make_unique<test::FakeFolderWatcher>());
    model.setText(QStringLiteral("- [ ] a\n- [x] b"));
    MDEditingBridge bridge;
    bridge.setModel(&model);
    {
        auto gone = std::make_unique<FakeTextBuffer>();
        bridge.setTextBuffer(gone.get());
    }
    for (const Command &command : {bold, quote, heading(1), rule, table(1, 1), footnote, jump(3)})
        command(bridge);
    EXPECT_EQ(model.text(), QStringLiteral("- [ ] a\n- [x] b"));
    bridge.setTask(1, false);
    EXPECT_EQ(model.text(), QStringLiteral("- [ ] a\n- [ ] b"));
    EXPECT_TRUE(model.isDirty());

    // Neither view nor model: nothing to edit, and nothing breaks.
    MDEditingBridge alone;
    alone.setTask(0, true);
}
