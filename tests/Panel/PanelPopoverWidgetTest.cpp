#include "DAVev/Panel/PanelPopover.h"
#include "tests/Support/QtPrinters.h"

#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using tavrix::PanelPopover;

namespace {

class Popover : public PanelPopover {
public:
    Popover()
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(contentMargins(10));
        auto *content = new QWidget;
        content->setFixedSize(100, 40);
        stack->addWidget(content);
        fitToContent();
    }
};

} // namespace

TEST(PanelPopover, HangsUnderItsAnchorArrowFirst)
{
    Popover popover;
    EXPECT_EQ(popover.size(), QSize(120, 60 + PanelPopover::arrowHeight));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    popover.popUp({300, 200});
    EXPECT_EQ(popover.pos(), QPoint(240, 200));
    // The arrow's tip is in the window, the corners beside it are cut away.
    const QRegion mask = popover.mask();
    EXPECT_TRUE(mask.contains(QPoint(60, 1)));
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_TRUE(mask.contains(QPoint(60, 30)));
}

TEST(PanelPopover, SaysWhenItCloses)
{
    Popover popover;
    QSignalSpy dismissed(&popover, &PanelPopover::dismissed);
    popover.popUp({100, 100});
    EXPECT_EQ(dismissed.count(), 0);
    popover.close();
    EXPECT_EQ(dismissed.count(), 1);
}
