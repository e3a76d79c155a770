#include "DAVev/Clipboard/ClipboardHistoryModel.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "tests/Clipboard/ClipboardFixtures.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::ManualScheduler;

namespace {

class ClipboardHistoryModelTest : public ::testing::Test {
protected:
    // Texts added oldest first, so the last one is on top.
    void add(const QStringList &texts)
    {
        for (const QString &text : texts)
            store.addText(text);
    }
    QString selectedText() const
    {
        const auto item = model.currentItem();
        return item ? item->preview : QStringLiteral("none");
    }
    QUuid idOf(const QString &text) const
    {
        for (const ClipboardItem &item : store.items())
            if (item.preview == text)
                return item.id;
        return {};
    }

    ManualScheduler scheduler;
    ClipboardStore store{20, true, scheduler};
    ClipboardHistoryModel model{store};
};

} // namespace

TEST_F(ClipboardHistoryModelTest, AnEmptyHistoryKeepsNoSelection)
{
    model.selectFirst();
    for (const int delta : {+1, -1}) {
        model.move(delta);
        EXPECT_FALSE(model.selectedID());
    }
    EXPECT_FALSE(model.currentItem());
}

TEST_F(ClipboardHistoryModelTest, MovesStopAtTheEndsAndNoSelectionCountsAsTheFirstRow)
{
    add({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    struct Step {
        int delta;
        QString selected;
    };
    const Step steps[] = {{+1, QStringLiteral("b")}, {+1, QStringLiteral("c")}, {+1, QStringLiteral("c")},
                          {-1, QStringLiteral("b")}, {-5, QStringLiteral("a")}, {-1, QStringLiteral("a")}};
    for (const Step &step : steps) {
        model.move(step.delta);
        EXPECT_EQ(selectedText(), step.selected) << step.delta;
    }
    model.setSelectedID(std::nullopt);
    model.move(+1);
    EXPECT_EQ(selectedText(), QStringLiteral("b")) << "down from no selection lands on the second row";
}

TEST_F(ClipboardHistoryModelTest, CategoriesCycleBothWaysAndSelectTheFirstOfTheirRecords)
{
    add({QStringLiteral("words")});
    store.addImage(tavrix::test::clipboard::png(QSize(4, 4)));
    struct Step {
        int step;
        ClipCategory category;
        QString selected;
    };
    const Step steps[] = {{-1, ClipCategory::image, QStringLiteral("Image 4 × 4")},
                          {+1, ClipCategory::all, QStringLiteral("Image 4 × 4")},
                          {+1, ClipCategory::text, QStringLiteral("words")}};
    for (const Step &step : steps) {
        model.cycleCategory(step.step);
        EXPECT_EQ(model.category(), step.category);
        EXPECT_EQ(selectedText(), step.selected);
    }
    model.move(+1);
    model.setCategory(ClipCategory::text);
    EXPECT_EQ(selectedText(), QStringLiteral("words")) << "the same category again leaves the selection";
    EXPECT_EQ(clipCategory(QStringLiteral("image")), ClipCategory::image);
    EXPECT_EQ(clipCategory(QStringLiteral("Image")), std::nullopt);
}

TEST_F(ClipboardHistoryModelTest, PinnedRecordsComeFirstAndAreSelectedFirst)
{
    add({QStringLiteral("old"), QStringLiteral("pinned"), QStringLiteral("new")});
    store.togglePin(idOf(QStringLiteral("pinned")));
    model.selectFirst();
    EXPECT_EQ(selectedText(), QStringLiteral("pinned"));
    EXPECT_EQ(model.pinnedItems().size(), 1);
    EXPECT_EQ(model.recentItems().front().preview, QStringLiteral("new"));
    model.move(+1);
    EXPECT_EQ(selectedText(), QStringLiteral("new"));
}

TEST_F(ClipboardHistoryModelTest, DeletingMovesTheSelectionToANeighbour)
{
    struct Case {
        QString selected;
        QString deleted;
        QString after;
    };
    const Case cases[] = {
        {QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("b")}, // the last of three: the one before
        {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}, // another record: the selection stays
    };
    for (const Case &c : cases) {
        store.clearUnpinned();
        add({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
        model.setSelectedID(idOf(c.selected));
        model.remove(idOf(c.deleted));
        EXPECT_EQ(selectedText(), c.after) << c.deleted.toStdString();
    }
    store.clearUnpinned();
    add({QStringLiteral("only")});
    model.selectFirst();
    model.remove(idOf(QStringLiteral("only")));
    EXPECT_FALSE(model.selectedID());
}

TEST_F(ClipboardHistoryModelTest, ADanglingSelectionShowsNothingAndDeleteSelectsTheFirst)
{
    add({QStringLiteral("b"), QStringLiteral("a")});
    model.setSelectedID(QUuid::createUuid());
    EXPECT_FALSE(model.currentItem());
    model.remove(*model.selectedID());
    EXPECT_EQ(selectedText(), QStringLiteral("a"));
}
