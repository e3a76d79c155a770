#include "DAVev/Markdown/MDHeadingList.h"
#include "DAVev/Markdown/MarkdownOutline.h"
#include "DAVev/Markdown/MarkdownTOCSidebar.h"
#include "DAVev/Panel/PanelInk.h"
#include "tests/Markdown/MarkdownEditorFixture.h"
#include "tests/Markdown/MarkdownFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QFontInfo>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;

namespace {

MDHeading headingOn(qint64 line, qint64 level = 1)
{
    MDHeading heading;
    heading.line = line;
    heading.level = level;
    heading.title = QStringLiteral("H") + QString::number(line);
    return heading;
}

TEST(MDHeadingList, TheCurrentHeadingIsTheLastOnOrAboveTheRoundedLine)
{
    const QList<MDHeading> spaced{headingOn(0), headingOn(10), headingOn(20)};
    const QList<MDHeading> neighbours{headingOn(3), headingOn(4)};
    struct Case {
        const QList<MDHeading> *headings;
        double line;
        std::optional<qsizetype> current;
    };
    const Case cases[] = {
        {&spaced, 9.5, 1},
        {&spaced, 9.4, 0},
        {&spaced, 25, 2},
        {&spaced, -1, std::nullopt},
        {&spaced, -0.4, 0},
        {&spaced, std::nan(""), std::nullopt},
        {&spaced, std::numeric_limits<double>::infinity(), std::nullopt},
        {&neighbours, 4, 1},
        {&neighbours, 2.6, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MDHeadingList::currentIndex(*c.headings, c.line), c.current) << c.line;
    EXPECT_EQ(MDHeadingList::currentIndex({}, 5), std::nullopt);
}

TEST(MDHeadingRow, OutlineAndSidebarRowsHaveTheirOwnFontsAndIndents)
{
    struct Case {
        MDHeadingRow::Place place;
        qint64 level;
        bool current;
        int pixelSize;
        QFont::Weight weight;
        int indent;
    };
    const Case cases[] = {
        {MDHeadingRow::Place::outline, 1, false, 13, QFont::DemiBold, 0},
        {MDHeadingRow::Place::outline, 3, false, 12, QFont::Normal, 28},
        {MDHeadingRow::Place::outline, 3, true, 12, QFont::DemiBold, 28},
        {MDHeadingRow::Place::sidebar, 1, false, 12, QFont::Normal, 0},
        {MDHeadingRow::Place::sidebar, 3, false, 12, QFont::Normal, 24},
        {MDHeadingRow::Place::sidebar, 1, true, 12, QFont::DemiBold, 0},
    };
    for (const Case &c : cases) {
        MDHeadingRow row(headingOn(0, c.level), c.place);
        row.setCurrent(c.current);
        EXPECT_DOUBLE_EQ(row.labelFont().pointSizeF() * 96 / 72, c.pixelSize) << c.level;
        EXPECT_EQ(row.labelFont().weight(), c.weight) << c.level;
        EXPECT_EQ(row.indent(), c.indent) << c.level;
        EXPECT_EQ(row.labelColour() == PanelInk::accent(), c.current);
    }
}

class MDHeadingListTest : public ::testing::Test {
protected:
    MDHeadingListTest()
    {
        list.resize(200, 300);
        list.show();
    }
    void show(const char *text) { list.setHeadings(mdParseHeadings(QString::fromUtf8(text))); }
    QStringList titles() const
    {
        QStringList all;
        for (MDHeadingRow *row : list.rows())
            all.append(row->text());
        return all;
    }
    std::optional<qsizetype> marked() const
    {
        std::optional<qsizetype> current;
        for (qsizetype i = 0; i < list.rows().size(); ++i) {
            if (list.rows()[i]->isCurrent()) {
                EXPECT_FALSE(current) << "a second current row: " << i;
                current = i;
            }
        }
        return current;
    }

    test::ChosenLanguage english{QStringLiteral("en")};
    MDLineChannel scroll{0};
    QList<MDHeading> picked;
    MDHeadingList list{MDHeadingRow::Place::sidebar, scroll, [this](const MDHeading &heading) { picked.append(heading); }};
};

TEST_F(MDHeadingListTest, AnotherScanOfTheSameHeadingsKeepsEveryRow)
{
    show("# A\n## B\n# C");
    const QList<MDHeadingRow *> rows = list.rows();
    show("# A\ntyped\n## B\n# C");
    ASSERT_EQ(list.rows(), rows);
    EXPECT_EQ(titles(), QStringList({"A", "B", "C"}));
    rows[1]->click();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].line, 2) << "the heading of the last scan";
    EXPECT_EQ(picked[0].id, list.headings()[1].id);

    show("# A\ntyped\n### B\n# C");
    ASSERT_EQ(list.rows(), rows) << "a new level is shown by the same row";
    EXPECT_EQ(rows[1]->indent(), 24);
}

TEST_F(MDHeadingListTest, ARowRepaintsOnlyWhenItsTitleOrLevelChanges)
{
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    show("# A\n# B");
    QCoreApplication::processEvents();
    PaintCount count;
    list.rows()[1]->installEventFilter(&count);
    show("# A\nmoved down\n# B");
    QCoreApplication::processEvents();
    EXPECT_EQ(count.paints, 0) << "a new line alone";
    show("# A\nmoved down\n## B");
    QCoreApplication::processEvents();
    EXPECT_EQ(count.paints, 1);
    show("# A\nmoved down\n## C");
    QCoreApplication::processEvents();
    EXPECT_EQ(count.paints, 2);
}

TEST_F(MDHeadingListTest, AHeadingAddedAtTheTopGetsARowAndEveryClickReportsTheHeadingShown)
{
    show("# A\n# B\n# C");
    const QList<MDHeadingRow *> rows = list.rows();
    show("# New\n# A\n# B\n# C");
    ASSERT_EQ(titles(), QStringList({"New", "A", "B", "C"}));
    EXPECT_EQ(list.rows().mid(1), rows) << "only the new heading gets a row";
    for (qsizetype i = 0; i < 4; ++i) {
        list.rows()[i]->click();
        EXPECT_EQ(picked.last(), list.headings()[i]) << i;
        EXPECT_EQ(picked.last().line, i);
    }
}

TEST_F(MDHeadingListTest, RowsGoWithTheirHeadings)
{
    show("# A\n# B\n# C\n# D");
    const QList<MDHeadingRow *> rows = list.rows();
    const QPointer<MDHeadingRow> b = rows[1];
    const QPointer<MDHeadingRow> c = rows[2];
    show("# A\n# D");
    EXPECT_EQ(list.rows(), QList<MDHeadingRow *>({rows[0], rows[3]}));
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
    list.rows()[1]->click();
    EXPECT_EQ(picked.last().line, 1);

    show("text");
    EXPECT_TRUE(list.rows().isEmpty());
    EXPECT_TRUE(list.showsEmptyText());
    EXPECT_TRUE(list.findChildren<MDHeadingRow *>().isEmpty());
}

TEST_F(MDHeadingListTest, TheMarkFollowsTheHeadingsAsTheyChange)
{
    scroll.setLine(2);
    show("# A\n\n# B\n\n# C");
    EXPECT_EQ(marked(), 1);
    show("# New\n# A\n# B\n# C");
    EXPECT_EQ(marked(), 2);
    show("# New\n# A\n# C");
    EXPECT_EQ(marked(), 2);
    show("# C\n\n\n# D");
    EXPECT_EQ(marked(), 0);
    show("x\n\n\n# D");
    EXPECT_EQ(marked(), std::nullopt);
}

TEST_F(MDHeadingListTest, TheScrollPositionStaysAcrossAnUpdate)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("# Heading %1\n").arg(i);
    list.setHeadings(mdParseHeadings(text));
    QCoreApplication::processEvents();
    QScrollBar *bar = list.findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    list.setHeadings(mdParseHeadings(QStringLiteral("# New\n") + text));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 200);
}

QString longText(int headings, qint64 firstLevel = 1)
{
    QString text;
    for (int i = 0; i < headings; ++i)
        text += QString(int(firstLevel + i % 3), u'#') + QStringLiteral(" Heading %1\n").arg(i);
    return text;
}

TEST_F(MDHeadingListTest, ALongListMakesTheRowsNearTheViewAndKeepsRoomForTheRest)
{
    for (const MDHeadingRow::Place place : {MDHeadingRow::Place::sidebar, MDHeadingRow::Place::outline}) {
        MDHeadingList longList(place, scroll, [this](const MDHeading &heading) { picked.append(heading); });
        longList.resize(200, 300);
        longList.show();
        longList.setHeadings(mdParseHeadings(longText(1000)));
        QCoreApplication::processEvents();
        EXPECT_EQ(longList.rows().size(), MDHeadingList::madeAtOnce);
        QScrollBar *bar = longList.findChild<QScrollArea *>()->verticalScrollBar();
        const int range = bar->maximum();
        bar->setValue(range);
        QCoreApplication::processEvents();
        ASSERT_EQ(longList.rows().size(), 1000);
        EXPECT_EQ(bar->maximum(), range) << "the room kept was the rows' height";
        EXPECT_EQ(bar->value(), range);
        longList.rows().last()->click();
        EXPECT_EQ(picked.last(), longList.headings().last());
    }
}

TEST_F(MDHeadingListTest, ChangesOfALongListReachTheRowsMadeLater)
{
    list.setHeadings(mdParseHeadings(longText(1000)));
    list.setHeadings(mdParseHeadings(QStringLiteral("# New\n") + longText(1000)));
    ASSERT_EQ(list.rows().size(), MDHeadingList::madeAtOnce + 1);
    EXPECT_EQ(list.rows()[1]->text(), QStringLiteral("Heading 0"));
    list.setHeadings(mdParseHeadings(QStringLiteral("# New\n") + longText(600) + QStringLiteral("# Last\n")));
    EXPECT_EQ(list.rows().size(), MDHeadingList::madeAtOnce + 1);
    QCoreApplication::processEvents();
    QScrollBar *bar = list.findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    ASSERT_EQ(list.rows().size(), 602);
    EXPECT_EQ(list.rows()[600]->text(), QStringLiteral("Heading 599"));
    list.rows().last()->click();
    EXPECT_EQ(picked.last(), list.headings().last());
    EXPECT_EQ(picked.last().title, QStringLiteral("Last"));

    list.setHeadings(mdParseHeadings(longText(10)));
    EXPECT_EQ(list.rows().size(), 10);
    EXPECT_EQ(list.findChildren<MDHeadingRow *>().size(), 10);
}

class MarkdownOutlineTest : public ::testing::Test, public test::MarkdownEditorFixture {};

TEST_F(MarkdownOutlineTest, ListsTheHeadingsWhenItOpensAndJumpsOnAClick)
{
    put(QStringLiteral("# One\ntext\n### Three\n«»"));
    column->addWidget(edit);
    window.show();
    int closed = 0;
    scroll.setLine(1.4);
    MarkdownOutline outline(bridge, scroll, [&] { ++closed; });
    EXPECT_EQ(outline.size(), QSize(280, 360));
    const QList<MDHeadingRow *> rows = outline.list().rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->text(), QStringLiteral("Three"));
    EXPECT_TRUE(rows[0]->isCurrent());
    scroll.setLine(1.5);
    EXPECT_TRUE(rows[1]->isCurrent()) << "the mark follows the channel";
    EXPECT_FALSE(rows[0]->isCurrent());
    test::Snapshot::onDark(outline, QStringLiteral("md-outline"));

    put(QStringLiteral("«»# Other"));
    EXPECT_EQ(outline.list().rows().size(), 2) << "no refresh while open";
    put(QStringLiteral("# One\ntext\n### Three\n«»"));
    rows[1]->click();
    EXPECT_EQ(marked(), QStringLiteral("# One\ntext\n«»### Three\n"));
    EXPECT_EQ(closed, 1);
}

TEST_F(MarkdownOutlineTest, WithoutHeadingsOrViewItShowsTheEmptyText)
{
    put(QStringLiteral("plain«»"));
    MarkdownOutline outline(bridge, scroll, [] {});
    EXPECT_TRUE(outline.list().showsEmptyText());
    MDEditingBridge noView;
    MarkdownOutline viewless(noView, scroll, [] {});
    EXPECT_TRUE(viewless.list().showsEmptyText());
}

class MarkdownTOCSidebarTest : public test::MarkdownFixture {
protected:
    MarkdownTOCSidebarTest()
    {
        buffer = new QtTextBuffer(edit, scheduler);
        bridge.setTextBuffer(buffer);
        bridge.setModel(model.get());
    }
    QStringList titles() const
    {
        QStringList all;
        for (MDHeadingRow *row : sidebar->list().rows())
            all.append(row->text());
        return all;
    }

    test::ChosenLanguage english{QStringLiteral("en")};
    QPlainTextEdit edit;
    QtTextBuffer *buffer;
    MDEditingBridge bridge;
    MDLineChannel scroll{0};
    std::unique_ptr<MarkdownTOCSidebar> sidebar;
};

TEST_F(MarkdownTOCSidebarTest, FollowsTheRenderCopyAfterItsPause)
{
    sidebar = std::make_unique<MarkdownTOCSidebar>(*model, scroll, bridge);
    EXPECT_TRUE(sidebar->list().showsEmptyText());
    EXPECT_EQ(sidebar->sizeHint().width(), 200);
    EXPECT_EQ(sidebar->minimumWidth(), 150);
    EXPECT_EQ(sidebar->maximumWidth(), 300);
    model->setText(QStringLiteral("intro\n# New\n"));
    scheduler.advance(0.24);
    EXPECT_EQ(titles(), QStringList());
    scheduler.advance(0.02);
    EXPECT_EQ(titles(), QStringList({"New"}));
    EXPECT_FALSE(sidebar->list().showsEmptyText());

    QList<MDHeadingRow *> before = sidebar->list().rows();
    model->setText(QStringLiteral("intro\n# New\n"));
    scheduler.advance(1);
    EXPECT_EQ(sidebar->list().rows(), before) << "an equal text changes nothing";

    model->setText(QStringLiteral("```\nintro\n# New\n"));
    scheduler.advance(0.3);
    EXPECT_EQ(titles(), QStringList()) << "an open fence hides what follows";
    model->setText(QStringLiteral("```\nintro\n```\n# New\n"));
    scheduler.advance(0.3);
    EXPECT_EQ(titles(), QStringList({"New"}));
}

TEST_F(MarkdownTOCSidebarTest, AClickJumpsAndTheSidebarStays)
{
    model->setText(QStringLiteral("# A\nx\n## B\n"));
    edit.setPlainText(model->text());
    scheduler.advance(0.3);
    sidebar = std::make_unique<MarkdownTOCSidebar>(*model, scroll, bridge);
    sidebar->resize(200, 300);
    sidebar->show();
    ASSERT_EQ(titles(), QStringList({"A", "B"}));
    sidebar->list().rows()[1]->click();
    EXPECT_EQ(buffer->selection(), (TextBuffer::Range{6, 0}));
    EXPECT_TRUE(sidebar->isVisible());
    const QImage image = test::Snapshot::of(*sidebar, QStringLiteral("md-toc-sidebar"));
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), qRgb(26, 26, 26));
}

} // namespace
