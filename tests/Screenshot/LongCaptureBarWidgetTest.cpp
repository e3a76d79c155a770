#include "DAVev/Panel/PanelText.h"
#include "DAVev/Screenshot/LongCaptureBar.h"
#include "tests/Support/ManualScheduler.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

using namespace tavrix;

TEST(LongCaptureBarTest, LaysOutHintCancelAndDoneOnAPaddedCapsule)
{
    test::ManualScheduler scheduler;
    int done = 0;
    int cancelled = 0;
    LongCaptureBar bar([&done] { ++done; }, [&cancelled] { ++cancelled; }, scheduler);
    bar.adjustSize();

    // Symbol, hint, divider, Cancel, Done from left to right, 12 apart, inside 14 × 10 of padding.
    std::vector<QWidget *> items;
    for (int i = 0; i < bar.layout()->count(); ++i)
        items.push_back(bar.layout()->itemAt(i)->widget());
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->x(), 14);
    EXPECT_EQ(items[4]->geometry().right() + 1, bar.width() - 14);
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_EQ(items[i]->x() - (items[i - 1]->geometry().right() + 1), 12) << i;
    EXPECT_EQ(items[2]->size(), QSize(1, 18));
    EXPECT_EQ(items[3], bar.cancelButton());
    EXPECT_EQ(items[4], bar.doneButton());
    int tallest = 0;
    for (QWidget *item : items)
        tallest = std::max(tallest, item->height());
    EXPECT_EQ(bar.height(), tallest + 20);
    EXPECT_EQ(qobject_cast<QLabel *>(items[1])->font(), PanelText::font(13, QFont::Normal));

    // A capsule: the corners stay clear, the middle is the dark fill.
    const QImage drawn = bar.grab().toImage();
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(drawn.pixel(drawn.width() - 1, drawn.height() - 1)), 0);
    EXPECT_GT(qAlpha(drawn.pixel(drawn.width() / 2, 3)), 200);

    bar.cancelButton()->click();
    bar.doneButton()->click();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(done, 1);
}
