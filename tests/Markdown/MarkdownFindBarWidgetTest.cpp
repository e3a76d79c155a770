#include "DAVev/Markdown/MarkdownFindBar.h"
#include "tests/Markdown/MarkdownEditorFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

class MarkdownFindBarTest : public ::testing::Test, public test::MarkdownEditorFixture {
protected:
    MarkdownFindBarTest()
    {
        bar = new MarkdownFindBar(scheduler);
        bar->setTextEdit(edit);
        column->addWidget(edit, 1);
        column->addWidget(bar);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    void find(const QString &query)
    {
        bar->open();
        QTest::keyClicks(&bar->findField(), query);
    }
    MarkdownFindBar *bar;
    bool active = false;
};

TEST_F(MarkdownFindBarTest, MarksEveryMatchAndSelectsTheFirstAfterTheCaret)
{
    put(QStringLiteral("cat dog «»Cat cAT"));
    find(QStringLiteral("cat"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->matches().size(), 3);
    EXPECT_EQ(edit->extraSelections().size(), 3);
    EXPECT_EQ(bar->countLabel().text(), QStringLiteral("3 found"));
    EXPECT_EQ(marked(), QStringLiteral("cat dog «Cat» cAT"));
    test::Snapshot::of(*bar, QStringLiteral("md-find-bar"));
}

TEST_F(MarkdownFindBarTest, StepsBothWaysWithWrapAround)
{
    ASSERT_TRUE(active);
    put(QStringLiteral("«»a x a x a"));
    find(QStringLiteral("a"));
    EXPECT_EQ(marked(), QStringLiteral("«a» x a x a"));
    QTest::keyClick(&bar->findField(), Qt::Key_Return);
    EXPECT_EQ(marked(), QStringLiteral("a x «a» x a"));
    bar->next();
    EXPECT_EQ(marked(), QStringLiteral("a x a x «a»"));
    bar->next();
    EXPECT_EQ(marked(), QStringLiteral("«a» x a x a")) << "wraps from the last to the first";
    QTest::keyClick(&bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(marked(), QStringLiteral("a x a x «a»")) << "and back";
    QTest::keyClick(&bar->findField(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(marked(), QStringLiteral("a x «a» x a"));
}

TEST_F(MarkdownFindBarTest, ReplaceAllIsOneUndoStep)
{
    put(QStringLiteral("one two one two one«»"));
    find(QStringLiteral("ONE"));
    bar->replaceField().setText(QStringLiteral("1"));
    bar->replaceAllButton().click();
    EXPECT_EQ(buffer->text(), QStringLiteral("1 two 1 two 1"));
    EXPECT_TRUE(bar->matches().isEmpty());
    EXPECT_EQ(bar->countLabel().text(), QStringLiteral("Not found"));
    edit->undo();
    EXPECT_EQ(buffer->text(), QStringLiteral("one two one two one"));
}

TEST_F(MarkdownFindBarTest, ReplaceChangesTheSelectedMatchAndMovesOn)
{
    put(QStringLiteral("«»ab ab ab"));
    find(QStringLiteral("ab"));
    bar->replaceField().setText(QStringLiteral("X"));
    bar->replaceButton().click();
    EXPECT_EQ(marked(), QStringLiteral("X «ab» ab"));
    bar->replaceButton().click();
    EXPECT_EQ(marked(), QStringLiteral("X X «ab»"));
    edit->undo();
    EXPECT_EQ(buffer->text(), QStringLiteral("X ab ab"));
}

TEST_F(MarkdownFindBarTest, EscapeAndDoneHideItAndHandBackTheText)
{
    ASSERT_TRUE(active);
    put(QStringLiteral("word«»"));
    for (const bool byEscape : {true, false}) {
        find(QStringLiteral("w"));
        ASSERT_TRUE(bar->findField().hasFocus());
        if (byEscape)
            QTest::keyClick(&bar->findField(), Qt::Key_Escape);
        else
            bar->doneButton().click();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(edit->extraSelections().isEmpty());
        EXPECT_TRUE(edit->hasFocus());
    }
}

TEST_F(MarkdownFindBarTest, AReadOnlyTextOffersNoReplace)
{
    edit->setReadOnly(true);
    bar->open();
    EXPECT_FALSE(bar->replaceField().isVisible());
}

} // namespace
