#include "DAVev/Markdown/MDPopover.h"
#include "DAVev/Markdown/MDStepper.h"
#include "DAVev/Markdown/MDTableForm.h"
#include "DAVev/Markdown/MDToolButton.h"
#include "DAVev/Markdown/MDHeadingList.h"
#include "DAVev/Markdown/MarkdownFindBar.h"
#include "DAVev/Markdown/MarkdownOutline.h"
#include "DAVev/Markdown/MarkdownSymbolPalette.h"
#include "DAVev/Markdown/MarkdownToolbar.h"
#include "tests/Markdown/MarkdownEditorFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

class MarkdownToolbarTest : public ::testing::Test, public test::MarkdownEditorFixture {
protected:
    MarkdownToolbarTest()
    {
        toolbar = new MarkdownToolbar(bridge, scroll, scheduler, [this] { ++images; });
        findBar = new MarkdownFindBar(scheduler);
        findBar->setTextEdit(edit, buffer);
        toolbar->setFindBar(findBar);
        column->addWidget(toolbar);
        column->addWidget(edit, 1);
        column->addWidget(findBar);
        window.show();
    }

    void press(const char *key)
    {
        MDToolButton *button = toolbar->button(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        button->click();
    }

    MarkdownToolbar *toolbar;
    MarkdownFindBar *findBar;
    int images = 0;
};

TEST_F(MarkdownToolbarTest, ThirtyItemsInTheirOrder)
{
    const QStringList expected{
        "md.fmt.bold", "md.fmt.italic", "md.fmt.underline", "md.fmt.strike", "md.fmt.highlight", "|", "md.fmt.heading",
        "md.fmt.sup", "md.fmt.sub", "md.fmt.quote", "|", "md.fmt.code", "md.fmt.codeblock", "md.fmt.link", "md.fmt.image",
        "md.fmt.table", "|", "md.fmt.ul", "md.fmt.ol", "md.fmt.task", "md.fmt.hr", "|", "md.fmt.math", "md.fmt.palette",
        "md.fmt.footnote", "md.fmt.mermaid", "md.fmt.toc", "|", "md.fmt.outline", "md.fmt.find"};
    QStringList actual;
    for (QWidget *item : toolbar->items())
        actual.append(item->objectName().isEmpty() ? QStringLiteral("|") : item->objectName());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(toolbar->items().size(), MarkdownToolbar::itemCount);
    for (QWidget *item : toolbar->items()) {
        if (!item->objectName().isEmpty()) {
            EXPECT_EQ(item->size(), QSize(26, 24)) << item->objectName().toStdString();
        }
    }
    test::Snapshot::of(*toolbar, QStringLiteral("md-toolbar"));
}

TEST_F(MarkdownToolbarTest, EachControlMakesItsEdit)
{
    struct Case {
        const char *key;
        const char16_t *before;
        const char16_t *after;
    };
    const Case cases[] = {
        {"md.fmt.bold", u"a «word» b", u"a **«word»** b"},
        {"md.fmt.bold", u"a «»b", u"a **«Bold»**b"},
        {"md.fmt.italic", u"«x»", u"*«x»*"},
        {"md.fmt.underline", u"«x»", u"++«x»++"},
        {"md.fmt.strike", u"«x»", u"~~«x»~~"},
        {"md.fmt.highlight", u"«x»", u"==«x»=="},
        {"md.fmt.sup", u"«x»", u"^«x»^"},
        {"md.fmt.sub", u"«x»", u"~«x»~"},
        {"md.fmt.code", u"«x»", u"`«x»`"},
        {"md.fmt.math", u"«x»", u"$«x»$"},
        {"md.fmt.link", u"see «site»", u"see [«site»](url)"},
        {"md.fmt.quote", u"«a\nb»", u"«> a\n> b»"},
        {"md.fmt.ul", u"«a\nb»", u"«- a\n- b»"},
        {"md.fmt.task", u"«a»", u"«- [ ] a»"},
        {"md.fmt.ol", u"«a\nb\nc»", u"«1. a\n2. b\n3. c»"},
        {"md.fmt.ol", u"«1. a\n2. b»", u"«1. 1. a\n2. 2. b»"},
        {"md.fmt.codeblock", u"«»", u"```\n«»\n```\n"},
        {"md.fmt.hr", u"ab«»", u"ab\n---\n«»"},
        {"md.fmt.mermaid", u"«»", u"```mermaid\nflowchart LR\n  A --> B\n```\n«»"},
        {"md.fmt.toc", u"a«»", u"a\n[[toc]]\n«»"},
        {"md.fmt.footnote", u"x«»", u"x[^1]«»\n\n[^1]: Footnote\n"},
    };
    for (const Case &c : cases) {
        put(QString::fromUtf16(c.before));
        press(c.key);
        EXPECT_EQ(marked(), QString::fromUtf16(c.after)) << c.key << " on " << QString::fromUtf16(c.before).toStdString();
    }
}

TEST_F(MarkdownToolbarTest, TheImageButtonRunsTheEditorsAction)
{
    press("md.fmt.image");
    EXPECT_EQ(images, 1);
}

TEST_F(MarkdownToolbarTest, CtrlBIUAndFPressTheirButtonsAndNothingElseHasAKey)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QStringList keys;
    for (QAction *action : toolbar->shortcutActions())
        keys.append(action->shortcut().toString(QKeySequence::PortableText));
    EXPECT_EQ(keys, QStringList({"Ctrl+B", "Ctrl+I", "Ctrl+U", "Ctrl+F"}));

    put(QStringLiteral("«w»"));
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(marked(), QStringLiteral("**«w»**"));
    QTest::keyClick(edit, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(marked(), QStringLiteral("***«w»***"));
    QTest::keyClick(edit, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(marked(), QStringLiteral("***++«w»++***"));
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(findBar->isVisible());
    EXPECT_TRUE(findBar->findField().hasFocus());
    findBar->dismiss();
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(MarkdownToolbarTest, TheHeadingMenuOffersSixLevels)
{
    const QList<QAction *> levels = toolbar->headingMenu().menu()->actions();
    QStringList titles;
    for (QAction *level : levels)
        titles.append(level->text());
    EXPECT_EQ(titles, QStringList({"H1", "H2", "H3", "H4", "H5", "H6"}));
    EXPECT_EQ(toolbar->headingMenu().popupMode(), QToolButton::InstantPopup);
    put(QStringLiteral("ti«»tle"));
    levels[2]->trigger();
    EXPECT_EQ(buffer->text(), QStringLiteral("### title"));
}

TEST_F(MarkdownToolbarTest, TheTablePopoverRemembersItsSizeWhileTheToolbarLives)
{
    put(QStringLiteral("«»"));
    press("md.fmt.table");
    MDPopover *popover = toolbar->tablePopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    auto *form = qobject_cast<MDTableForm *>(&popover->content());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->width(), MDTableForm::formWidth);
    EXPECT_EQ(form->rows(), 3);
    EXPECT_EQ(form->cols(), 3);
    form->rowsStepper().upButton().click();
    form->rowsStepper().upButton().click();
    form->colsStepper().upButton().click();
    EXPECT_EQ(form->rowsStepper().labelText(), QStringLiteral("Rows: 5"));
    form->insertButton().click();
    EXPECT_FALSE(popover->isVisible()) << "Insert closes it";
    EXPECT_TRUE(buffer->text().startsWith(QStringLiteral("| Header1 | Header2 | Header3 | Header4 |\n"))) << buffer->text().toStdString();
    EXPECT_EQ(buffer->text().count(u'\n'), 2 + 5) << "a header, a rule and five rows";

    press("md.fmt.table");
    auto *again = qobject_cast<MDTableForm *>(&toolbar->tablePopover()->content());
    EXPECT_EQ(again->rows(), 5);
    EXPECT_EQ(again->cols(), 4);
    toolbar->tablePopover()->close();

    MarkdownToolbar fresh(bridge, scroll, scheduler, [] {});
    fresh.button(QStringLiteral("md.fmt.table"))->click();
    auto *first = qobject_cast<MDTableForm *>(&fresh.tablePopover()->content());
    EXPECT_EQ(first->rows(), 3);
    EXPECT_EQ(first->cols(), 3);
}

TEST_F(MarkdownToolbarTest, TheTableSteppersStopAtTheirBoundsAndReturnInserts)
{
    press("md.fmt.table");
    auto *form = qobject_cast<MDTableForm *>(&toolbar->tablePopover()->content());
    for (int i = 0; i < 40; ++i) {
        form->rowsStepper().upButton().click();
        form->colsStepper().upButton().click();
    }
    EXPECT_EQ(form->rows(), 30);
    EXPECT_EQ(form->cols(), 12);
    EXPECT_FALSE(form->rowsStepper().upButton().isEnabled());
    EXPECT_FALSE(form->colsStepper().upButton().isEnabled());
    for (int i = 0; i < 40; ++i) {
        form->rowsStepper().downButton().click();
        form->colsStepper().downButton().click();
    }
    EXPECT_EQ(form->rows(), 1);
    EXPECT_EQ(form->cols(), 1);
    EXPECT_FALSE(form->rowsStepper().downButton().isEnabled());
    put(QStringLiteral("«»"));
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_EQ(buffer->text().count(u'|'), 6) << buffer->text().toStdString();
    EXPECT_FALSE(toolbar->tablePopover() && toolbar->tablePopover()->isVisible());
}

TEST_F(MarkdownToolbarTest, ThePaletteStaysOpenAcrossInsertions)
{
    put(QStringLiteral("«»"));
    press("md.fmt.palette");
    MDPopover *popover = toolbar->palettePopover();
    ASSERT_NE(popover, nullptr);
    auto *palette = qobject_cast<MarkdownSymbolPalette *>(&popover->content());
    ASSERT_NE(palette, nullptr);
    palette->cell(QStringLiteral("α"))->click();
    palette->cell(QStringLiteral("β"))->click();
    EXPECT_EQ(marked(), QStringLiteral("\\alpha\\beta«»"));
    EXPECT_TRUE(popover->isVisible());
    press("md.fmt.palette");
    EXPECT_FALSE(popover->isVisible()) << "its button closes it again";
}

TEST_F(MarkdownToolbarTest, TheOutlineJumpsAndClosesItsPopover)
{
    put(QStringLiteral("# A\nx\n## B«»"));
    press("md.fmt.outline");
    MDPopover *popover = toolbar->outlinePopover();
    ASSERT_NE(popover, nullptr);
    auto *outline = qobject_cast<MarkdownOutline *>(&popover->content());
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->list().rows().size(), 2);
    outline->list().rows()[1]->click();
    EXPECT_EQ(marked(), QStringLiteral("# A\nx\n«»## B"));
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(MarkdownToolbarTest, FindWithoutATextViewDoesNothing)
{
    MarkdownToolbar bare(bridge, scroll, scheduler, [] {});
    bare.button(QStringLiteral("md.fmt.find"))->click();
    MarkdownFindBar lonely(scheduler);
    bare.setFindBar(&lonely);
    bare.button(QStringLiteral("md.fmt.find"))->click();
    EXPECT_FALSE(lonely.isVisibleTo(nullptr));
    EXPECT_TRUE(lonely.isHidden());
}

TEST_F(MarkdownToolbarTest, ANarrowStripWrapsInOrderOntoARowFiveLower)
{
    const int width = 220;
    EXPECT_TRUE(toolbar->hasHeightForWidth());
    const int height = toolbar->heightForWidth(width);
    toolbar->layout()->setGeometry(QRect(0, 0, width, height));
    const QList<QWidget *> items = toolbar->items();
    EXPECT_EQ(items.first()->pos(), QPoint(10, 7));
    int rows = 1;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QRect before = items[i - 1]->geometry();
        const QRect here = items[i]->geometry();
        if (here.y() == before.y()) {
            EXPECT_EQ(here.x(), before.right() + 1 + 3) << "item " << i;
            continue;
        }
        ++rows;
        EXPECT_EQ(here.x(), 10) << "item " << i << " starts a row";
        EXPECT_LE(here.right(), width - 10);
        if (rows == 2) {
            EXPECT_EQ(here.y(), 7 + 24 + 5) << "item " << i;
        }
    }
    EXPECT_GT(rows, 2);
    EXPECT_EQ(height, 7 + rows * 24 + (rows - 1) * 5 + 7);
}

} // namespace
