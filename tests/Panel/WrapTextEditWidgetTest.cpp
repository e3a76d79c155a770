#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/WrapTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

class WrapTextEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit.setFont(PanelText::monospace(12));
        edit.resize(400, 300);
        edit.show();
        edit.setFocus();
        QApplication::processEvents();
    }

    // A text with the selection marked: «» around it, « alone where the anchor is after the caret.
    void setMarked(const QString &marked)
    {
        QString text = marked;
        const qsizetype open = text.indexOf(u'«');
        text.remove(open, 1);
        const qsizetype close = text.indexOf(u'»');
        if (close >= 0)
            text.remove(close, 1);
        edit.setText(text);
        edit.select(open, close >= 0 ? close : open);
    }
    QString marked() const
    {
        QString text = edit.text();
        text.insert(edit.selectionEnd(), edit.selectionStart() == edit.selectionEnd() ? QString() : QStringLiteral("»"));
        text.insert(edit.selectionStart(), u'«');
        return text;
    }

    WrapTextEdit edit;
};

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace

// A minified document of 5 MB is one line of about 70,000 rows here: only the rows in view are
// drawn, and the caret, the selection and undo act at its far end as at its start.
TEST_F(WrapTextEditTest, AFiveMegabyteLinePastedIsDrawnOnlyWhereSeenAndEditedAtItsFarEnd)
{
    const QString document = QStringLiteral("[") + QStringLiteral("{\"key\":12345,\"name\":\"value\"},").repeated(180'000)
        + QStringLiteral("{}]");
    ASSERT_GT(document.size(), 5'000'000);
    QGuiApplication::clipboard()->setText(document);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(edit.text().size(), document.size());
    EXPECT_EQ(edit.text(), document);
    const qsizetype rows = edit.wrapLayout().rowCount();
    EXPECT_GT(rows, document.size() / 100) << "the line wraps at the width";

    edit.grab();
    const auto [first, end] = edit.paintedRows();
    EXPECT_EQ(first, rows - (end - first)) << "the caret after the paste, at the end, is in view";
    EXPECT_LE(end - first, edit.viewport()->height() / edit.wrapLayout().lineHeight() + 1) << "only the rows in view were drawn";
    EXPECT_EQ(edit.verticalScrollBar()->value(), first);

    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text().size(), document.size() + 1);
    EXPECT_TRUE(edit.text().endsWith(QStringLiteral("}]x")));
    QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("]x"));
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.wrapLayout().rowOf(edit.selection().caret), edit.wrapLayout().rowOf(document.size() - 1) - 1);

    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text().size(), document.size()) << "undo takes the typed x back";
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QString()) << "and then the paste";
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), document);
    EXPECT_EQ(edit.wrapLayout().rowCount(), rows);

    QTest::keyClick(&edit, Qt::Key_Home, Qt::ControlModifier);
    edit.grab();
    EXPECT_EQ(edit.paintedRows().first, 0);
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.selectedText().size(), document.size());
}

TEST_F(WrapTextEditTest, KeysEditAndMoveAsInAnyEditor)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const struct {
        const char *name;
        QString before;
        std::vector<Key> keys;
        QString after;
    } cases[] = {
        {"typing replaces the selection", QStringLiteral("a«bc»d"), {{Qt::Key_X}}, QStringLiteral("ax«d")},
        {"Backspace takes a pair whole", QStringLiteral("a") + pair + QStringLiteral("«b"), {{Qt::Key_Backspace}}, QStringLiteral("a«b")},
        {"Backspace at the start does nothing", QStringLiteral("«ab"), {{Qt::Key_Backspace}}, QStringLiteral("«ab")},
        {"Delete takes the next character", QStringLiteral("a«bc"), {{Qt::Key_Delete}}, QStringLiteral("a«c")},
        {"Control+Backspace takes the word", QStringLiteral("one two«"), {{Qt::Key_Backspace, Qt::ControlModifier}},
         QStringLiteral("one «")},
        {"Return breaks the line", QStringLiteral("a«b"), {{Qt::Key_Return}}, QStringLiteral("a\n«b")},
        {"Tab types a tab", QStringLiteral("a«b"), {{Qt::Key_Tab}}, QStringLiteral("a\t«b")},
        {"Shift+Right extends", QStringLiteral("«abc"), {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
         QStringLiteral("«ab»c")},
        {"Right leaves a selection at its end", QStringLiteral("«ab»c"), {{Qt::Key_Right}}, QStringLiteral("ab«c")},
        {"Left leaves a selection at its start", QStringLiteral("a«bc»"), {{Qt::Key_Left}}, QStringLiteral("a«bc")},
        {"Home and End keep to the line", QStringLiteral("ab\ncd«e\nf"), {{Qt::Key_Home}, {Qt::Key_End, Qt::ShiftModifier}},
         QStringLiteral("ab\n«cde»\nf")},
        {"Down keeps the column", QStringLiteral("ab«cd\nxy\nlmnop"), {{Qt::Key_Down}, {Qt::Key_Down}}, QStringLiteral("abcd\nxy\nlm«nop")},
        {"Up from the first row goes to the start", QStringLiteral("ab«c"), {{Qt::Key_Up}}, QStringLiteral("«abc")},
        {"Control+End selects to the end", QStringLiteral("a«bc\nd"), {{Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}},
         QStringLiteral("a«bc\nd»")},
        {"Control+A selects all", QStringLiteral("ab«c"), {{Qt::Key_A, Qt::ControlModifier}}, QStringLiteral("«abc»")},
        {"a typed word is undone whole",
         QStringLiteral("a«"),
         {{Qt::Key_X}, {Qt::Key_Y}, {Qt::Key_Z, Qt::ControlModifier}},
         QStringLiteral("a«")},
        {"redo puts it back",
         QStringLiteral("a«"),
         {{Qt::Key_X}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}},
         QStringLiteral("ax«")},
        {"undo brings the selection back", QStringLiteral("a«bc»d"), {{Qt::Key_Delete}, {Qt::Key_Z, Qt::ControlModifier}},
         QStringLiteral("a«bc»d")},
        {"Control with a letter types nothing", QStringLiteral("a«"), {{Qt::Key_Q, Qt::ControlModifier}},
         QStringLiteral("a«")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setMarked(c.before);
        for (const Key &key : c.keys)
            QTest::keyClick(&edit, key.key, key.modifiers);
        EXPECT_EQ(marked(), c.after);
    }
}

// Clicks place the caret where they land, on whichever row of a wrapped line; a drag selects and
// a double click takes the word.
TEST_F(WrapTextEditTest, ClicksDragsAndDoubleClicksSelectWhereTheyLand)
{
    const QString line = QStringLiteral("word ").repeated(2'000);
    edit.setText(line);
    const WrapLayout &layout = edit.wrapLayout();
    ASSERT_GT(layout.rowCount(), 20);
    const qsizetype target = layout.rowStart(3) + 7;
    const QPoint at = edit.caretRect(target).center() + QPoint(1, 0);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(edit.selection().caret, target);

    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, edit.caretRect(target + 40).center() + QPoint(1, 0), edit.viewport()->mapToGlobal(QPoint()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, edit.caretRect(target + 40).center() + QPoint(1, 0));
    EXPECT_EQ(edit.selectionStart(), target);
    EXPECT_EQ(edit.selectionEnd(), target + 40);

    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, edit.caretRect(target + 1).center());
    EXPECT_EQ(edit.selectedText(), QStringLiteral("word"));
}

// The input method commits into the text; what it is composing is shown, not yet typed.
TEST_F(WrapTextEditTest, TheInputMethodComposesAndCommits)
{
    edit.setText(QStringLiteral("ab"));
    edit.select(1, 1);
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(&edit, &composing);
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(&edit, &committed);
    EXPECT_EQ(edit.text(), QStringLiteral("a你b"));
    EXPECT_EQ(edit.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a你b"));
    EXPECT_EQ(edit.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    EXPECT_TRUE(edit.testAttribute(Qt::WA_InputMethodEnabled));
}

// A paste and a drop go in where they land, with their line breaks made "\n", unless the
// editor's check keeps them out; copy and cut hand the selection to the clipboard.
TEST_F(WrapTextEditTest, PastesDropsCopiesAndCutsGoThroughTheClipboardAndTheCheck)
{
    std::vector<QString> asked;
    edit.setInsertionCheck([&](qsizetype, qsizetype, const QString &inserted) {
        asked.push_back(inserted);
        return !inserted.contains(u'!');
    });
    edit.setText(QStringLiteral("ab"));
    edit.select(1, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("ax\nyb"));
    QGuiApplication::clipboard()->setText(QStringLiteral("no!"));
    QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("ax\nyb"));
    EXPECT_EQ(asked.size(), 2u);

    QMimeData dragged;
    dragged.setText(QStringLiteral("D"));
    const QPoint spot = edit.caretRect(0).center();
    QDragEnterEvent enter(spot, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(edit.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(spot, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(edit.viewport(), &drop);
    EXPECT_EQ(edit.text(), QStringLiteral("Dax\nyb"));

    edit.select(1, 3);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ax"));
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("D\nyb"));
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("Dax\nyb"));
}

// The placeholder shows in the placeholder's ink while the text is empty.
TEST_F(WrapTextEditTest, ThePlaceholderShowsOnlyWhileEmpty)
{
    QPalette palette = edit.palette();
    palette.setColor(QPalette::PlaceholderText, Qt::red);
    palette.setColor(QPalette::Text, Qt::green);
    edit.setPalette(palette);
    edit.setPlaceholderText(QStringLiteral("Paste here"));
    const auto reddish = [&] {
        const QImage image = edit.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)).red() > 128 && QColor(image.pixel(x, y)).green() < 80;
        return count;
    };
    EXPECT_GT(reddish(), 20);
    edit.setText(QStringLiteral("x"));
    EXPECT_EQ(reddish(), 0);
}

// The right click's menu offers what is possible where it opens, and each entry edits as its key does.
TEST_F(WrapTextEditTest, TheContextMenusEntriesActOnTheSelectionAndTheHistory)
{
    const auto entry = [](QMenu &menu, const QString &name) -> QAction * {
        for (QAction *action : menu.actions())
            if (action->text().remove(u'&').section(u'\t', 0, 0) == name)
                return action;
        ADD_FAILURE() << "no entry " << name.toStdString();
        return nullptr;
    };
    const auto enabled = [&](const QStringList &names) {
        std::unique_ptr<QMenu> menu = edit.contextMenu();
        QStringList shown;
        for (const QString &name : {QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Delete"), QStringLiteral("Select All")})
            if (QAction *action = entry(*menu, name); action && action->isEnabled())
                shown << name;
        EXPECT_EQ(shown, names);
    };
    const auto trigger = [&](const QString &name) {
        std::unique_ptr<QMenu> menu = edit.contextMenu();
        if (QAction *action = entry(*menu, name))
            action->trigger();
    };

    enabled(QStringList{QStringLiteral("Paste")});
    setMarked(QStringLiteral("one «two» three"));
    enabled({QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Delete"), QStringLiteral("Select All")});
    trigger(QStringLiteral("Cut"));
    EXPECT_EQ(marked(), QStringLiteral("one « three"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
    enabled({QStringLiteral("Undo"), QStringLiteral("Paste"), QStringLiteral("Select All")});
    trigger(QStringLiteral("Undo"));
    EXPECT_EQ(edit.text(), QStringLiteral("one two three"));
    trigger(QStringLiteral("Redo"));
    EXPECT_EQ(edit.text(), QStringLiteral("one  three"));
    trigger(QStringLiteral("Paste"));
    EXPECT_EQ(marked(), QStringLiteral("one two« three"));
    trigger(QStringLiteral("Select All"));
    trigger(QStringLiteral("Delete"));
    EXPECT_EQ(edit.text(), QString());
}
