#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>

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
