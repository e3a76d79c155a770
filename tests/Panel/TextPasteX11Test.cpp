#include "DAVev/Core/L10n.h"
#include "DAVev/Core/TextBound.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelTextEdit.h"
#include "DAVev/Panel/TextPaste.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/Patience.h"
#include "tests/Support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace tavrix;
using tavrix::platform::Pasteboard;
using tavrix::test::FakePasteboard;
using tavrix::test::patienceMs;

namespace {

// One kind of text widget: how to make it, read its text, and where its clicks land.
struct Kind {
    const char *name;
    std::function<QWidget *()> make;
    std::function<QString(QWidget &)> text;
    std::function<QWidget &(QWidget &)> clicked;
};

const Kind kinds[] = {
    {"QLineEdit", [] { return new QLineEdit; }, [](QWidget &w) { return static_cast<QLineEdit &>(w).text(); },
     [](QWidget &w) -> QWidget & { return w; }},
    {"QPlainTextEdit", [] { return new QPlainTextEdit; }, [](QWidget &w) { return static_cast<QPlainTextEdit &>(w).toPlainText(); },
     [](QWidget &w) -> QWidget & { return *static_cast<QPlainTextEdit &>(w).viewport(); }},
    {"QTextEdit", [] { return new QTextEdit; }, [](QWidget &w) { return static_cast<QTextEdit &>(w).toPlainText(); },
     [](QWidget &w) -> QWidget & { return *static_cast<QTextEdit &>(w).viewport(); }},
    {"WrapTextEdit", [] { return new WrapTextEdit; }, [](QWidget &w) { return static_cast<WrapTextEdit &>(w).text(); },
     [](QWidget &w) -> QWidget & { return *static_cast<WrapTextEdit &>(w).viewport(); }},
};

class TextPasteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasteboard.holdReads = true;
        pasteboard.copyText(QStringLiteral("copied"));
        pasteboard.select({{Pasteboard::plainText, "selected"}});
    }

    std::unique_ptr<QWidget> shown(const Kind &kind)
    {
        std::unique_ptr<QWidget> widget(kind.make());
        widget->resize(300, 120);
        widget->show();
        widget->activateWindow();
        widget->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get(), patienceMs));
        return widget;
    }

    FakePasteboard pasteboard;
    QStringList notices;
    TextPaste paste{pasteboard, [this](const QString &text) { notices << text; }};
};

} // namespace

// Ctrl+V, Shift+Insert and the middle click each ask the owner and go on at once; the text
// goes in when it answers, the clipboard's for the keys and the selection's for the click.
TEST_F(TextPasteTest, EveryPasteOfEveryTextWidgetWaitsForTheAnswerWithoutHoldingTheEventLoop)
{
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto widget = shown(kind);
        QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(kind.text(*widget), QString()) << "went in before the owner answered";
        ASSERT_EQ(pasteboard.pendingReads(), 1);
        pasteboard.answer();
        EXPECT_EQ(kind.text(*widget), QStringLiteral("copied"));

        QTest::keyClick(widget.get(), Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_EQ(pasteboard.pendingReads(), 1);
        pasteboard.answer();
        EXPECT_EQ(kind.text(*widget), QStringLiteral("copiedcopied"));

        QWidget &target = kind.clicked(*widget);
        QTest::mouseClick(&target, Qt::MiddleButton, Qt::NoModifier, QPoint(1, 6));
        ASSERT_EQ(pasteboard.pendingReads(), 1);
        pasteboard.answer();
        EXPECT_EQ(kind.text(*widget), QStringLiteral("selectedcopiedcopied")) << "the selection goes where the click landed";
    }
}

TEST_F(TextPasteTest, AnOwnerThatDoesNotAnswerIsSaidAndInsertsNothing)
{
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        notices.clear();
        const auto widget = shown(kind);
        QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
        pasteboard.leaveUnanswered();
        EXPECT_EQ(kind.text(*widget), QString());
        EXPECT_EQ(notices, QStringList{QStringLiteral("The clipboard's owner did not answer")});
    }
}

// Qt's own menu asks the owner whether it holds text before it opens; this one asks the display
// server whether anyone offers anything, and its Paste reads when chosen.
TEST_F(TextPasteTest, TheEditMenuOpensWithoutAskingTheOwnerAndItsPasteReads)
{
    for (const Kind &kind : kinds) {
        if (qobject_cast<WrapTextEdit *>(kind.make()))
            continue;
        SCOPED_TRACE(kind.name);
        const auto widget = shown(kind);
        std::unique_ptr<QMenu> menu = TextPaste::editMenu(*widget);
        QAction *item = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(pasteboard.pendingReads(), 0);
        item->trigger();
        ASSERT_EQ(pasteboard.pendingReads(), 1);
        pasteboard.answer();
        EXPECT_EQ(kind.text(*widget), QStringLiteral("copied"));

        pasteboard.clear();
        EXPECT_FALSE(TextPaste::editMenu(*widget)->findChild<QAction *>(QStringLiteral("edit-paste"))->isEnabled()) << "nothing offered";
        pasteboard.copyText(QStringLiteral("copied"));
    }
}

TEST_F(TextPasteTest, AReadOnlyFieldTakesNoPaste)
{
    QLineEdit field(QStringLiteral("fixed"));
    field.setReadOnly(true);
    field.show();
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    while (pasteboard.pendingReads() > 0)
        pasteboard.answer();
    EXPECT_EQ(field.text(), QStringLiteral("fixed"));
    EXPECT_EQ(TextPaste::editMenu(field)->findChild<QAction *>(QStringLiteral("edit-paste")), nullptr);
}

// What the reader brings meets the same bound a paste through Qt met: a one-line field keeps the
// bound's first characters and says so, an editor with a bound refuses the whole text and says
// which bound, and the long-text editor asks its check.
TEST_F(TextPasteTest, APasteTheOwnerAnsweredKeepsTheFieldsBound)
{
    const TextBound bound = TextBound::plainTextField;
    const QString line = QStringLiteral("{\"key\":12345},").repeated(int(bound.lineLength / 7));
    pasteboard.copyText(line);
    std::optional<TextBound::Excess> refused;
    QStringList checked;
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        std::function<QString(QWidget &)> text;
        QString kept;
        std::function<bool()> said;
    };
    const Case cases[] = {
        {"a one-line field",
         [] {
             auto *field = new QLineEdit;
             LineFieldBound::apply(*field);
             return field;
         },
         [](QWidget &w) { return static_cast<QLineEdit &>(w).text(); }, line.left(bound.lineLength),
         [&] { return QToolTip::isVisible() && QToolTip::text() == Lp("editor.cut", bound.lineLength); }},
        {"a bounded editor",
         [&] {
             auto *edit = new PanelTextEdit;
             edit->setBound(bound, [&](TextBound::Excess excess) { refused = excess; });
             return edit;
         },
         [](QWidget &w) { return static_cast<PanelTextEdit &>(w).toPlainText(); }, QString(),
         [&] { return refused == TextBound::Excess::line; }},
        {"the long-text editor",
         [&] {
             auto *edit = new WrapTextEdit;
             edit->setInsertionCheck([&](qsizetype, qsizetype, const QString &inserted) {
                 checked << inserted;
                 return false;
             });
             return edit;
         },
         [](QWidget &w) { return static_cast<WrapTextEdit &>(w).text(); }, QString(),
         [&] { return checked == QStringList{line}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto widget = shown({c.name, c.make, c.text, {}});
        QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(pasteboard.pendingReads(), 1);
        pasteboard.answer();
        EXPECT_EQ(c.text(*widget), c.kept);
        EXPECT_TRUE(c.said()) << "the bound was not said";
        QToolTip::hideText();
    }
}
