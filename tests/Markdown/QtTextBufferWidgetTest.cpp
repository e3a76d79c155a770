#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

struct Editor {
    explicit Editor(const QString &text, TextBuffer::Range selection = {})
    {
        edit.setPlainText(text);
        buffer = new QtTextBuffer(edit, scheduler);
        buffer->select(selection);
        bridge.setTextBuffer(buffer);
    }
    test::ManualScheduler scheduler;
    QPlainTextEdit edit;
    QtTextBuffer *buffer;
    MDEditingBridge bridge;
};

} // namespace

TEST(QtTextBuffer, EachCommandIsOneUndoStep)
{
    struct Case {
        const char *name;
        std::function<void(MDEditingBridge &)> command;
    };
    const Case cases[] = {
        {"wrap", [](MDEditingBridge &b) { b.wrap(QStringLiteral("**"), QStringLiteral("**"), QStringLiteral("bold")); }},
        {"line prefix", [](MDEditingBridge &b) { b.linePrefix([](int i) { return QString::number(i + 1) + QStringLiteral(". "); }); }},
        {"heading", [](MDEditingBridge &b) { b.heading(2); }},
        {"block", [](MDEditingBridge &b) { b.insertBlock(QStringLiteral("```\n\n```\n"), 4); }},
        {"table", [](MDEditingBridge &b) { b.table(2, 2, QStringLiteral("Col")); }},
        {"footnote", [](MDEditingBridge &b) { b.footnote(QStringLiteral("Note")); }},
        {"inline", [](MDEditingBridge &b) { b.insertInline(QStringLiteral("\\alpha")); }},
        {"task", [](MDEditingBridge &b) { b.setTask(1, true); }},
    };
    const QString original = QStringLiteral("# One\n- [ ] two\nthree[^2]");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(original, {2, 8});
        c.command(editor.bridge);
        EXPECT_NE(editor.buffer->text(), original);
        editor.edit.undo();
        EXPECT_EQ(editor.buffer->text(), original);
        EXPECT_FALSE(editor.edit.document()->isUndoAvailable());
    }
}

TEST(QtTextBuffer, TheTextIsTheRawTextWithLineFeeds)
{
    Editor editor(QStringLiteral("a\u00A0b\nc"));
    EXPECT_EQ(editor.buffer->text(), QStringLiteral("a\u00A0b\nc"));
    ASSERT_TRUE(editor.buffer->replace({1, 1}, QStringLiteral("\u00A0x\ny")));
    EXPECT_EQ(editor.buffer->text(), QStringLiteral("a\u00A0x\nyb\nc"));
    EXPECT_EQ(editor.edit.document()->blockCount(), 3);
}

TEST(QtTextBuffer, SelectionsStayInsideTheText)
{
    Editor editor(QStringLiteral("abc"));
    editor.buffer->select({1, 99});
    EXPECT_EQ(editor.buffer->selection(), (TextBuffer::Range{1, 2}));
    editor.buffer->select({-4, 0});
    EXPECT_EQ(editor.buffer->selection(), (TextBuffer::Range{0, 0}));
    EXPECT_FALSE(editor.buffer->replace({2, 5}, QStringLiteral("x"))) << "beyond the end";
}

TEST(QtTextBuffer, AReadOnlyViewRefusesChanges)
{
    Editor editor(QStringLiteral("abc"), {0, 3});
    editor.edit.setReadOnly(true);
    EXPECT_FALSE(editor.buffer->replace({0, 3}, QStringLiteral("x")));
    editor.bridge.wrap(QStringLiteral("*"), QStringLiteral("*"), QString());
    EXPECT_EQ(editor.buffer->text(), QStringLiteral("abc"));
}

TEST(QtTextBuffer, AJumpGlidesItsLineToTheTop)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    Editor editor(lines.join(u'\n'));
    editor.edit.resize(300, 150);
    editor.edit.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = editor.edit.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    const qsizetype target = editor.buffer->text().indexOf(QStringLiteral("line 100"));

    editor.bridge.jump(target + 2);
    EXPECT_EQ(editor.buffer->selection(), (TextBuffer::Range{target + 2, 0}));
    const int start = bar->value();
    editor.scheduler.advance(QtTextBuffer::revealDuration / 2);
    EXPECT_GT(bar->value(), start);
    EXPECT_LT(bar->value(), 100);
    editor.scheduler.advance(QtTextBuffer::revealDuration);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(editor.scheduler.pendingCount(), 0u);
}

TEST(QtTextBuffer, AViewThatIsGoneTurnsCommandsIntoNothing)
{
    test::ManualScheduler scheduler;
    MDEditingBridge bridge;
    {
        QPlainTextEdit edit(QStringLiteral("abc"));
        bridge.setTextBuffer(new QtTextBuffer(edit, scheduler));
    }
    bridge.wrap(QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("x"));
    bridge.jump(2);
}

// The buffer keeps its own copy of the text: after every kind of change it is the document's raw
// text, no-break spaces and line separators kept.
TEST(QtTextBuffer, ItsTextFollowsEveryChangeOfTheDocument)
{
    Editor editor(QStringLiteral("one\ntwo"));
    QPlainTextEdit &edit = editor.edit;
    QTextDocument &document = *edit.document();
    const auto cursorAt = [&](int from, int to) {
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor;
    };
    const struct {
        const char *name;
        std::function<void()> change;
    } steps[] = {
        {"a character typed", [&] { cursorAt(3, 3).insertText(QStringLiteral("!")); }},
        {"lines pasted inside a line", [&] { cursorAt(1, 1).insertText(QStringLiteral("a\nb\n\nc")); }},
        {"a selection over lines removed", [&] { cursorAt(2, 9).removeSelectedText(); }},
        {"a no-break space and a line separator", [&] { cursorAt(0, 0).insertText(QString(QChar::Nbsp) + QChar::LineSeparator); }},
        {"a format over the whole text", [&] {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             cursorAt(0, document.characterCount() - 1).mergeCharFormat(bold);
         }},
        {"undone", [&] { edit.undo(); }},
        {"undone again", [&] { edit.undo(); }},
        {"redone", [&] { edit.redo(); }},
        {"a new text", [&] { edit.setPlainText(QStringLiteral("fresh\ntext\n")); }},
        {"a line appended", [&] { edit.appendPlainText(QStringLiteral("more")); }},
        {"everything removed", [&] { edit.clear(); }},
        {"typed into nothing", [&] { cursorAt(0, 0).insertText(QStringLiteral("x\n")); }},
        {"a text replacing everything", [&] { cursorAt(0, document.characterCount() - 1).insertText(QStringLiteral("y")); }},
    };
    const auto raw = [&] { return document.toRawText().replace(QChar::ParagraphSeparator, u'\n'); };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(editor.buffer->text(), raw());
    }
    std::mt19937 random(7);
    const auto below = [&](int bound) { return int(random() % unsigned(std::max(1, bound))); };
    for (int i = 0; i < 300; ++i) {
        const int length = document.characterCount() - 1;
        const int from = below(length + 1);
        const int to = from + below(std::min(8, length - from + 1));
        switch (below(4)) {
        case 0: cursorAt(from, to).removeSelectedText(); break;
        case 1: edit.undo(); break;
        default: cursorAt(from, to).insertText(QStringLiteral("ab\ncd\n\ne").left(below(10))); break;
        }
        ASSERT_EQ(editor.buffer->text(), raw()) << "after change " << i;
    }
}

// Every keystroke reads the text, several times: reading it must not copy the document.
TEST(QtTextBuffer, ReadingTheTextCopiesNothing)
{
    Editor editor(QStringLiteral("line\n").repeated(1000));
    EXPECT_TRUE(editor.buffer->text().isSharedWith(editor.buffer->text()));
}

namespace {

// `lines` numbered lines of Markdown, each ending with a line break.
QString manyLines(int lines)
{
    QString text;
    for (int line = 0; line < lines; ++line)
        text += QStringLiteral("- item %1 with **some** words\n").arg(line);
    return text;
}

} // namespace

// A long replacement goes in a slice of whole lines a turn of the event loop; the text reads
// whole from the start, the caret follows the text in, and it undoes as one step.
TEST(QtTextBuffer, ALongReplacementGoesInOverSeveralTurnsAsOneUndoStep)
{
    Editor editor(QStringLiteral("head\nold\ntail"), {5, 3});
    const QString pasted = manyLines(4000);
    ASSERT_GT(pasted.size(), 3 * QtTextBuffer::fillSlice);
    const QString whole = QStringLiteral("head\n") + pasted + QStringLiteral("\ntail");
    std::vector<int> slices;
    const QMetaObject::Connection watch = QObject::connect(editor.edit.document(), &QTextDocument::contentsChange, [&](int position, int removed, int added) {
        slices.push_back(added - removed);
        EXPECT_EQ(editor.scheduler.pendingCount(), 0u) << "two slices in one turn";
        EXPECT_EQ(editor.buffer->text(), whole) << "the text is not whole while it fills";
        EXPECT_EQ(editor.edit.document()->characterAt(position + added - 1), QChar::ParagraphSeparator)
            << "a slice ends inside a line";
    });
    int filled = 0;
    QObject::connect(editor.buffer, &TextBuffer::filled, [&filled] { ++filled; });

    ASSERT_TRUE(editor.buffer->replaceSelection(pasted));
    EXPECT_TRUE(editor.buffer->isFilling());
    EXPECT_EQ(slices.size(), 1u);
    EXPECT_EQ(editor.scheduler.pendingCount(), 1u) << "the rest waits for the next turn";
    editor.scheduler.runPending();
    EXPECT_FALSE(editor.buffer->isFilling());
    EXPECT_GE(slices.size(), 4u);
    for (const int slice : slices)
        EXPECT_LE(slice, QtTextBuffer::fillSlice);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(editor.edit.toPlainText(), whole);
    EXPECT_EQ(editor.edit.textCursor().position(), 5 + pasted.size());
    QObject::disconnect(watch);
    editor.edit.undo();
    EXPECT_EQ(editor.buffer->text(), QStringLiteral("head\nold\ntail"));
    editor.scheduler.runPending();
    EXPECT_EQ(editor.edit.toPlainText(), QStringLiteral("head\nold\ntail"));
    editor.edit.redo();
    EXPECT_EQ(editor.buffer->text(), whole);
    editor.scheduler.runPending();
    EXPECT_EQ(editor.edit.toPlainText(), whole);
}

// A long range replaced by a long text: from the next turn on, each turn takes out as much of
// the old as it puts in of the new, so neither goes in or out at once; the text reads whole from
// the start, the caret stays until the end selects what it was given, and it undoes as one step.
TEST(QtTextBuffer, ALongRangeIsReplacedASliceATurn)
{
    const QString old = manyLines(4000);
    const QString before = QStringLiteral("head\n") + old + QStringLiteral("tail");
    const QString replacement = old.toUpper();
    const QString whole = QStringLiteral("head\n") + replacement + QStringLiteral("tail");
    for (const bool finishedAtOnce : {false, true}) {
        SCOPED_TRACE(finishedAtOnce ? "finished at once" : "turn by turn");
        Editor editor(QStringLiteral("previous"), {8, 0});
        editor.bridge.insertInline(QStringLiteral("!"));
        editor.buffer->replace({0, 9}, before);
        editor.buffer->select({2, 0});
        std::vector<std::pair<int, int>> changes;
        const QMetaObject::Connection watch = QObject::connect(editor.edit.document(), &QTextDocument::contentsChange, [&](int, int removed, int added) {
            changes.emplace_back(removed, added);
            EXPECT_EQ(editor.buffer->text(), whole) << "the text is not whole while it is replaced";
        });
        ASSERT_TRUE(editor.buffer->replaceAndSelect({5, old.size()}, replacement, {1, 0}));
        EXPECT_TRUE(changes.empty()) << "a change in the asking turn";
        EXPECT_EQ(editor.buffer->text(), whole);
        if (finishedAtOnce)
            editor.buffer->finishFilling();
        else
            editor.scheduler.runPending();
        QObject::disconnect(watch);
        EXPECT_FALSE(editor.buffer->isFilling());
        EXPECT_EQ(editor.edit.toPlainText(), whole);
        EXPECT_EQ(editor.buffer->selection(), (TextBuffer::Range{1, 0}));
        if (!finishedAtOnce) {
            EXPECT_GE(changes.size(), 4u);
            for (const auto &[removed, added] : changes) {
                EXPECT_LE(added, QtTextBuffer::fillSlice);
                EXPECT_LE(removed, QtTextBuffer::fillSlice + 64);
            }
        }
        editor.edit.undo();
        EXPECT_EQ(editor.buffer->text(), before) << "not one undo step";
        editor.scheduler.runPending();
        EXPECT_EQ(editor.edit.toPlainText(), before);
        editor.edit.undo();
        EXPECT_EQ(editor.buffer->text(), QStringLiteral("previous!"));
    }
}

// A long step is taken back and put back a slice of the edit's history a turn, never two slices
// in one turn, with the text reading as the result throughout; it stays one step between the
// edits before and after it, a call meanwhile finishes it at once, and the caret ends where the
// edit's undo or redo of one step leaves it: after the text that came back.
TEST(QtTextBuffer, ALongStepIsUndoneAndRedoneASliceATurn)
{
    const QString lines = manyLines(4000);
    const QString start = QStringLiteral("head\n") + lines + QStringLiteral("tail");
    const qsizetype linesEnd = 5 + lines.size();
    struct Case {
        const char *name;
        std::function<void(QtTextBuffer &)> step;
        qsizetype caretAfterUndo;
        qsizetype caretAfterRedo;
    };
    const Case cases[] = {
        {"paste", [](QtTextBuffer &b) { b.select({2, 0}); b.replaceSelection(manyLines(3000)); }, 2, 2 + manyLines(3000).size()},
        {"long range by a long text", [&](QtTextBuffer &b) { b.replaceAndSelect({5, lines.size()}, lines.toUpper(), {0, 0}); },
         5 + lines.size(), 5 + lines.size()},
        {"long selection removed", [&](QtTextBuffer &b) { b.select({5, lines.size()}); b.replaceSelection({}); }, 5 + lines.size(), 5},
        {"long range by a character", [&](QtTextBuffer &b) { b.replace({3, linesEnd - 3}, QStringLiteral("x")); }, linesEnd, 4},
    };
    for (const Case &c : cases) {
        for (const bool finishedAtOnce : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (finishedAtOnce ? ", finished at once" : ", turn by turn"));
            Editor editor(start, {0, 0});
            editor.buffer->replace({0, 0}, QStringLiteral(">"));
            const QString before = editor.buffer->text();
            c.step(*editor.buffer);
            editor.scheduler.runPending();
            const QString after = editor.buffer->text();
            ASSERT_NE(after, before);
            editor.buffer->replace({0, 0}, QStringLiteral("<"));

            int filled = 0;
            QObject::connect(editor.buffer, &TextBuffer::filled, [&filled] { ++filled; });
            std::vector<std::pair<int, int>> changes;
            const QString *expected = nullptr;
            QObject::connect(editor.edit.document(), &QTextDocument::contentsChange, [&](int, int removed, int added) {
                if (!expected)
                    return;
                changes.emplace_back(removed, added);
                EXPECT_EQ(editor.buffer->text(), *expected) << "the text is not the result while it is replayed";
            });
            const auto replay = [&](bool undoing, const QString &result, qsizetype caret) {
                changes.clear();
                expected = &result;
                undoing ? editor.edit.undo() : editor.edit.redo();
                EXPECT_TRUE(editor.buffer->isFilling());
                EXPECT_EQ(editor.buffer->text(), result);
                if (finishedAtOnce) {
                    editor.buffer->select({1, 0});
                } else {
                    std::size_t seen = changes.size();
                    while (editor.scheduler.runNext()) {
                        EXPECT_LE(changes.size() - seen, 1u) << "two slices in one turn";
                        seen = changes.size();
                    }
                    EXPECT_GE(changes.size(), 3u);
                    for (const auto &[removed, added] : changes) {
                        EXPECT_LE(removed, 2 * QtTextBuffer::fillSlice);
                        EXPECT_LE(added, 2 * QtTextBuffer::fillSlice);
                    }
                }
                expected = nullptr;
                EXPECT_FALSE(editor.buffer->isFilling());
                EXPECT_EQ(editor.edit.toPlainText(), result);
                EXPECT_EQ(editor.buffer->text(), result);
                // A call that finished it then acted: the selection is the call's.
                EXPECT_EQ(editor.edit.textCursor().position(), finishedAtOnce ? 1 : caret);
                EXPECT_FALSE(editor.edit.textCursor().hasSelection());
            };
            editor.edit.undo();
            ASSERT_EQ(editor.buffer->text(), after);
            replay(true, before, c.caretAfterUndo);
            editor.edit.undo();
            EXPECT_EQ(editor.buffer->text(), start) << "the edit before the step is a step of its own";
            editor.edit.redo();
            replay(false, after, c.caretAfterRedo);
            EXPECT_EQ(filled, 2);
            editor.edit.redo();
            EXPECT_EQ(editor.buffer->text(), QStringLiteral("<") + after) << "the edit after the step is a step of its own";
        }
    }
}

// Whatever acts on the selection first puts the rest in at once, so it acts on the whole text;
// a new whole text goes in the same way, outside undo, and selects what it was given at the end.
TEST(QtTextBuffer, ACommandDuringAFillActsOnTheWholeTextAndANewTextFillsOutsideUndo)
{
    Editor editor(QStringLiteral("tail"));
    const QString pasted = manyLines(4000);
    ASSERT_TRUE(editor.buffer->replaceSelection(pasted));
    ASSERT_TRUE(editor.buffer->isFilling());
    editor.bridge.insertInline(QStringLiteral("!"));
    EXPECT_FALSE(editor.buffer->isFilling());
    EXPECT_EQ(editor.buffer->text(), pasted + QStringLiteral("!tail"));

    editor.buffer->setText(pasted + QStringLiteral("end"), {3, 2});
    EXPECT_TRUE(editor.buffer->isFilling());
    EXPECT_EQ(editor.buffer->text(), pasted + QStringLiteral("end"));
    while (editor.buffer->isFilling())
        editor.scheduler.runPending();
    EXPECT_EQ(editor.edit.toPlainText(), pasted + QStringLiteral("end"));
    EXPECT_EQ(editor.buffer->selection(), (TextBuffer::Range{3, 2}));
    EXPECT_FALSE(editor.edit.document()->isUndoAvailable());
    editor.bridge.insertInline(QStringLiteral("x"));
    EXPECT_TRUE(editor.edit.document()->isUndoAvailable()) << "undo stayed off after the fill";
}

// A text replacing a long one goes into a new document with the old one's settings, so the turn
// that opens a document does not also free every block of the last; the old one goes in a turn
// of its own, and the new one is followed as the old one was.
TEST(QtTextBuffer, ATextReplacingALongOneGetsANewDocumentAndTheOldOneGoesLater)
{
    for (const QString &next : {manyLines(5000), QStringLiteral("short")}) {
        SCOPED_TRACE(next.size());
        Editor editor(manyLines(4000));
        editor.edit.document()->setDocumentMargin(0);
        const QPointer<QTextDocument> old = editor.edit.document();
        std::vector<QTextDocument *> replaced;
        QObject::connect(editor.buffer, &QtTextBuffer::documentReplaced, [&](QTextDocument &document) { replaced.push_back(&document); });
        editor.buffer->setText(next, {0, 0});
        EXPECT_NE(editor.edit.document(), old.data());
        EXPECT_TRUE(old) << "freed in the turn that replaced it";
        EXPECT_EQ(replaced, std::vector{editor.edit.document()});
        EXPECT_EQ(editor.edit.document()->documentMargin(), 0.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(old);
        while (editor.buffer->isFilling())
            editor.scheduler.runPending();
        EXPECT_EQ(editor.edit.toPlainText(), next);
        QTextCursor end(editor.edit.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("!"));
        EXPECT_EQ(editor.buffer->text(), next + QStringLiteral("!")) << "the new document's edits reach the text";
    }
    Editor small(QStringLiteral("a short text"));
    QTextDocument *kept = small.edit.document();
    small.buffer->setText(manyLines(5000), {0, 0});
    EXPECT_EQ(small.edit.document(), kept) << "a short document is cleared in place";
}
