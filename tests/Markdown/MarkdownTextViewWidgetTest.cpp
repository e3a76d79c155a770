#include "DAVev/Markdown/MarkdownTextView.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/ManualScheduler.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace tavrix::test {
namespace {

// The text view with its buffer; a text with its selection is written with "«" and "»" around
// it ("«»" is the caret).
class MarkdownTextViewWidgetTest : public ::testing::Test {
protected:
    MarkdownTextViewWidgetTest()
    {
        view.setBuffer(buffer);
        view.setPasteboard(&pasteboard);
        view.setOnImageFile([](const QString &path) { return std::optional(QStringLiteral("![](attachments/") + QFileInfo(path).fileName() + u')'); });
        view.setOnImageData([this](const QByteArray &data, const QString &ext) {
            storedData.append(data);
            return std::optional(QStringLiteral("![](attachments/pasted.") + ext + u')');
        });
    }

    void put(const QString &marked)
    {
        const qsizetype open = marked.indexOf(u'«');
        const qsizetype close = marked.indexOf(u'»');
        QString text = marked;
        text.remove(close, 1).remove(open, 1);
        view.setPlainText(text);
        buffer->select({open, close - open - 1});
    }
    // Drags `mime` into the shown view and drops it at `at`; whether the drop was taken.
    bool drop(const QMimeData &mime, QPoint at)
    {
        view.resize(300, 200);
        view.show();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &dropped);
        return dropped.isAccepted();
    }
    // Whether the shown view takes `mime` dragged over it at `at`: its enter and a move.
    bool takesDrag(const QMimeData &mime, QPoint at)
    {
        view.resize(300, 200);
        view.show();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        return enter.isAccepted() && move.isAccepted();
    }
    QString marked() const
    {
        const TextBuffer::Range selection = buffer->selection();
        return buffer->text().insert(selection.end(), u'»').insert(selection.location, u'«');
    }

    FakePasteboard pasteboard;
    QList<QByteArray> storedData;
    ManualScheduler scheduler;
    MarkdownTextView view;
    QtTextBuffer *buffer = new QtTextBuffer(view, scheduler);
};

TEST_F(MarkdownTextViewWidgetTest, KeysEditMarkdownAsAWriterExpects)
{
    struct Case {
        const char *name;
        QString before;
        std::variant<Qt::Key, QChar> key;
        QString after;
    };
    const std::vector<Case> cases{
        {"a task continues with an empty box", "- [x] done«»", Qt::Key_Return, "- [x] done\n- [ ] «»"},
        {"a bullet keeps its indentation", "  * a«»", Qt::Key_Return, "  * a\n  * «»"},
        {"an ordered item counts on with its delimiter", "3) c«»", Qt::Key_Return, "3) c\n4) «»"},
        {"the largest number continues with itself", "9223372036854775807. z«»", Qt::Key_Return,
         "9223372036854775807. z\n9223372036854775807. «»"},
        {"an empty item ends the list", "- a\n- «»", Qt::Key_Return, "- a\n«»"},
        {"a list line inside a fence is code", "```\n- a«»", Qt::Key_Return, "```\n- a\n«»"},
        {"a caret inside the item breaks the line", "- a«»b", Qt::Key_Return, "- a\n«»b"},
        {"Tab in plain text inserts two spaces", "ab«»", Qt::Key_Tab, "ab  «»"},
        {"Tab on a list item indents its line", "- a«»", Qt::Key_Tab, "  - a«»"},
        {"Tab indents every selected line", "«a\nb»", Qt::Key_Tab, "«  a\n  b»"},
        {"Tab re-aligns a table and selects the next cell", "| a«» | b |\n|--|:-:|\n| 中文 | x |", Qt::Key_Tab,
         "| a    | «b»   |\n| ---- | :-: |\n| 中文 | x   |"},
        {"Tab at a row's last cell goes to the next row", "| a | b«» |\n| c | d |", Qt::Key_Tab, "| a   | b   |\n| «»c   | d   |"},
        {"Shift+Tab at a row's first cell goes to its start", "| a | b |\n| c«» | d |", Qt::Key_Backtab, "| a   | b   |\n«»| c   | d   |"},
        {"an empty cell takes a caret before its pipe", "| a«» |  |", Qt::Key_Tab, "| a   |     «»|"},
        {"a row with an escaped pipe is no table", "| a\\|b«» | c |", Qt::Key_Tab, "| a\\|b  «» | c |"},
        {"a row with a pipe in code is no table", "| `a|b`«» | c |", Qt::Key_Tab, "| `a|b`  «» | c |"},
        {"Shift+Tab removes up to two spaces", "   a«»", Qt::Key_Backtab, " a«»"},
        {"Shift+Tab leaves a leading tab", "\ta«»", Qt::Key_Backtab, "\ta«»"},
        {"a star wraps the selection", "«word»", QChar(u'*'), "*«word»*"},
        {"a bracket wraps the selection", "«word»", QChar(u'['), "[«word»]"},
        {"a double quote wraps a selection", "«w»", QChar(u'"'), "\"«w»\""},
        {"a bracket closes itself at a space", "«» x", QChar(u'('), "(«») x"},
        {"a bracket before a letter does not", "«»x", QChar(u'('), "(«»x"},
        {"a double quote is never paired", "«»", QChar(u'"'), "\"«»"},
        {"a closer is typed over", "(a«»)", QChar(u')'), "(a)«»"},
        {"a double quote is typed over", "\"a«»\"", QChar(u'"'), "\"a\"«»"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        put(each.before);
        if (const auto *key = std::get_if<Qt::Key>(&each.key))
            QTest::keyClick(&view, *key, *key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        else
            QTest::keyClicks(&view, QString(std::get<QChar>(each.key)));
        EXPECT_EQ(marked(), each.after);
    }
}

TEST_F(MarkdownTextViewWidgetTest, PastesMakeLinksAndImages)
{
    struct Case {
        const char *name;
        QString before;
        FakePasteboard::Content clipboard;
        QString after;
    };
    const QByteArray files = "file:///tmp/a.png\r\nfile:///tmp/notes.txt\r\n";
    const std::vector<Case> cases{
        {"an address over a selection is a link", "see «docs»", {{"text/plain", "  https://x.org/a  \n"}}, "see [docs](https://x.org/a)«»"},
        {"a mail address too", "«me»", {{"text/plain", "mailto:a@b.c"}}, "[me](mailto:a@b.c)«»"},
        {"a capital scheme is plain text", "«docs»", {{"text/plain", "HTTPS://x.org"}}, "HTTPS://x.org«»"},
        {"an address with a space is plain text", "«docs»", {{"text/plain", "https://x.org/a b"}}, "https://x.org/a b«»"},
        {"without a selection an address is plain text", "«»", {{"text/plain", "https://x.org"}}, "https://x.org«»"},
        {"an image file is stored", "a «»", {{"text/uri-list", files}}, "a ![](attachments/a.png)«»"},
        {"a picture's PNG bytes are stored", "«»", {{"image/png", "\x89PNG-bytes"}}, "![](attachments/pasted.png)«»"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        put(each.before);
        pasteboard.copy(each.clipboard);
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(marked(), each.after);
    }
    EXPECT_EQ(storedData, QList<QByteArray>{"\x89PNG-bytes"}) << "the PNG bytes were changed";
}

// Qt's clipboard holds something else: the menu's Paste reads the clipboard service, as Ctrl+V does.
TEST_F(MarkdownTextViewWidgetTest, TheContextMenusPasteReadsTheClipboardService)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("from Qt"));
    const auto pasteItem = [this] {
        std::unique_ptr<QMenu> menu = view.contextMenu();
        QAction *item = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
        EXPECT_NE(item, nullptr);
        return std::pair(std::move(menu), item);
    };
    put("see «docs»");
    pasteboard.copyText(QStringLiteral("https://x.org/a"));
    auto [menu, item] = pasteItem();
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    EXPECT_EQ(marked(), QStringLiteral("see [docs](https://x.org/a)«»"));

    put("a «»b");
    pasteboard.copyText(QStringLiteral("plain"));
    auto [textMenu, textItem] = pasteItem();
    ASSERT_TRUE(textItem);
    textItem->trigger();
    EXPECT_EQ(marked(), QStringLiteral("a plain«»b"));

    pasteboard.clear();
    auto [emptyMenu, emptyItem] = pasteItem();
    ASSERT_TRUE(emptyItem);
    EXPECT_FALSE(emptyItem->isEnabled()) << "nothing on the clipboard service";
}

// A dropped text is the drop's, not what the clipboard holds.
TEST_F(MarkdownTextViewWidgetTest, ADroppedTextIsInsertedAsDropped)
{
    put("«»");
    pasteboard.copyText(QStringLiteral("clipboard"));
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    drop(mime, QPoint(1, 10));
    EXPECT_EQ(buffer->text(), QStringLiteral("dropped"));
}

// A long dropped text goes in a slice a turn, like a paste, so the window keeps answering.
TEST_F(MarkdownTextViewWidgetTest, ALongDroppedTextGoesInASliceATurn)
{
    put("«»");
    QString dropped;
    while (dropped.size() <= 3 * QtTextBuffer::fillSlice)
        dropped += QStringLiteral("a line of dropped text\n");
    QMimeData mime;
    mime.setText(dropped);
    drop(mime, QPoint(1, 10));
    EXPECT_TRUE(buffer->isFilling());
    EXPECT_LT(view.document()->characterCount(), dropped.size()) << "all of it in one turn";
    scheduler.runPending();
    EXPECT_FALSE(buffer->isFilling());
    EXPECT_EQ(view.toPlainText(), dropped);
}

TEST_F(MarkdownTextViewWidgetTest, DroppedImagesGoInAtTheSelectionOneALine)
{
    put("top «»\nbottom");
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/one.png\r\nfile:///tmp/two.PNG\r\n");
    EXPECT_TRUE(drop(mime, QPoint(1, 60)));
    EXPECT_EQ(marked(), QStringLiteral("top ![](attachments/one.png)\n![](attachments/two.PNG)\n«»\nbottom"));
}

// What another application's drag offers as a file list alone (text/uri-list and nothing else,
// as file managers do): Qt reads its text as empty.
class FileListAlone : public QMimeData {
public:
    explicit FileListAlone(QByteArray list) : m_list(std::move(list)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString &format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        return format == QLatin1String("text/uri-list") ? m_list : QByteArray("");
    }

private:
    QByteArray m_list;
};

// A dropped image file is an attachment however the drag offers it; a file list alone of no image
// is refused, as a drag with nothing to insert.
TEST_F(MarkdownTextViewWidgetTest, AnImageFileOfferedAsAFileListAloneIsAnAttachment)
{
    put("top «»\nbottom");
    QMimeData withText;
    withText.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.png"))});
    withText.setText(QStringLiteral("/tmp/one.png"));
    const FileListAlone alone("file:///tmp/one.png\r\n");
    for (const QMimeData *offer : std::initializer_list<const QMimeData *>{&withText, &alone}) {
        put("top «»\nbottom");
        EXPECT_TRUE(takesDrag(*offer, QPoint(1, 60))) << offer->formats().join(u',').toStdString();
        EXPECT_TRUE(drop(*offer, QPoint(1, 60)));
        EXPECT_EQ(marked(), QStringLiteral("top ![](attachments/one.png)\n«»\nbottom")) << offer->formats().join(u',').toStdString();
    }
    EXPECT_FALSE(takesDrag(FileListAlone("file:///tmp/notes.txt\r\n"), QPoint(1, 60)));
}

TEST_F(MarkdownTextViewWidgetTest, EachMarkdownEditIsOneUndoStep)
{
    put("- a«»");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(marked(), QStringLiteral("- a\n- «»"));
    view.undo();
    EXPECT_EQ(buffer->text(), QStringLiteral("- a"));
}

// A long selection deleted, cut or typed over goes out a slice a turn, and its undo comes back
// the same way; a key typed meanwhile waits and goes in once the text is whole again.
TEST_F(MarkdownTextViewWidgetTest, ALongSelectionGoesAndComesBackASliceATurn)
{
    QString lines;
    while (lines.size() <= 4 * QtTextBuffer::fillSlice)
        lines += QStringLiteral("a line of the document\n");
    const QString original = QStringLiteral("top\n") + lines + QStringLiteral("end");
    const auto key = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [this, key, modifiers] { QTest::keyClick(&view, key, modifiers); };
    };
    const auto menuItem = [this](const char *name) {
        return [this, name] {
            const std::unique_ptr<QMenu> menu = view.contextMenu();
            menu->findChild<QAction *>(QLatin1String(name))->trigger();
        };
    };
    const struct {
        const char *name;
        std::function<void()> act;
        QString left;
        bool copied = false;
    } cases[] = {
        {"Backspace", key(Qt::Key_Backspace, Qt::NoModifier), QStringLiteral("top\nend")},
        {"Delete", key(Qt::Key_Delete, Qt::NoModifier), QStringLiteral("top\nend")},
        {"Ctrl+Backspace", key(Qt::Key_Backspace, Qt::ControlModifier), QStringLiteral("top\nend")},
        {"Ctrl+X", key(Qt::Key_X, Qt::ControlModifier), QStringLiteral("top\nend"), true},
        {"a letter", key(Qt::Key_Q, Qt::NoModifier), QStringLiteral("top\nqend")},
        {"the menu's Cut", menuItem("edit-cut"), QStringLiteral("top\nend"), true},
        {"the menu's Delete", menuItem("edit-delete"), QStringLiteral("top\nend")},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        view.setPlainText(original);
        QGuiApplication::clipboard()->clear();
        buffer->select({4, lines.size()});
        each.act();
        EXPECT_TRUE(buffer->isFilling());
        EXPECT_EQ(buffer->text(), each.left);
        int turns = 0;
        while (scheduler.runNext())
            ++turns;
        EXPECT_GE(turns, 3) << "out in one turn";
        EXPECT_EQ(view.toPlainText(), each.left);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), each.copied ? lines : QString());

        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(buffer->text(), original);
        QTest::keyClicks(&view, QStringLiteral("w"));
        EXPECT_TRUE(buffer->isFilling());
        turns = 0;
        while (scheduler.runNext())
            ++turns;
        EXPECT_GE(turns, 3) << "back in one turn";
        QString text = view.toPlainText();
        const int caret = view.textCursor().position();
        ASSERT_GT(caret, 0);
        EXPECT_EQ(text.at(caret - 1), u'w');
        EXPECT_EQ(text.remove(caret - 1, 1), original);
    }
}

// A copy, and the selection X11 is offered at each change of it, is the selected text alone:
// no rich fragment of the document is built for it.
TEST_F(MarkdownTextViewWidgetTest, ACopyIsThePlainTextOfTheSelection)
{
    put(QStringLiteral("«# Title\na\u00A0b\n\n- item»\nafter"));
    view.copy();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(copied->text(), QStringLiteral("# Title\na b\n\n- item"));
}

TEST_F(MarkdownTextViewWidgetTest, CtrlUIsLeftForTheUnderline)
{
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_U, Qt::ControlModifier);
    QCoreApplication::sendEvent(&view, &override);
    EXPECT_FALSE(override.isAccepted());
}

} // namespace
} // namespace tavrix::test

namespace tavrix::test {

// A paste or drop past the bound is not taken and says which bound it would pass; the bound
// measures the lines the text makes with what surrounds the selection.
TEST_F(MarkdownTextViewWidgetTest, TextPastTheBoundIsNotPasted)
{
    std::vector<TextBound::Excess> refusals;
    view.setBound({20, 6}, [&](TextBound::Excess excess) { refusals.push_back(excess); });
    const struct {
        const char *name;
        QString before;
        QString pasted;
        QString after;
        std::optional<TextBound::Excess> refusal;
    } cases[] = {
        {"lines that fit", "ab«»", "cd\nefgh", "abcd\nefgh«»", std::nullopt},
        {"a line made too long", "abc«»def", "x", "abc«»def", TextBound::Excess::line},
        {"a selection replaced", "abc«def»", "xyz", "abcxyz«»", std::nullopt},
        {"a text made too long", "abcdef\nabcdef\n«»", "abcdef\nab", "abcdef\nabcdef\n«»", TextBound::Excess::length},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        refusals.clear();
        put(c.before);
        pasteboard.copy({{"text/plain", c.pasted.toUtf8()}});
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(marked(), c.after);
        EXPECT_EQ(refusals, c.refusal ? std::vector{*c.refusal} : std::vector<TextBound::Excess>());
    }

    refusals.clear();
    put(QStringLiteral("abcdef«»"));
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    drop(mime, QPoint(5, 5));
    EXPECT_EQ(buffer->text(), QStringLiteral("abcdef")) << "a drop is measured too";
    EXPECT_EQ(refusals, std::vector{TextBound::Excess::line});
}

} // namespace tavrix::test
