#include "DAVev/Markdown/FlowLayout.h"
#include "DAVev/Markdown/InstantTooltip.h"
#include "DAVev/Markdown/MDPopover.h"
#include "DAVev/Markdown/MDToolButton.h"
#include "DAVev/Markdown/ToolHover.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

using namespace tavrix;

namespace {

void enter(QWidget &widget)
{
    const QPointF inside(widget.width() / 2.0, widget.height() / 2.0);
    QEnterEvent event(inside, inside, widget.mapToGlobal(inside));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

TEST(FlowLayout, WrapsItemsAtTheirIdealSizes)
{
    struct Case {
        const char *name;
        std::vector<QSize> items;
        std::optional<int> width;
        QSize fits;
        std::vector<QPoint> placed;
    };
    const Case cases[] = {
        {"three 26-px items fill 84 of 100; the fourth would end at 113",
         {{26, 24}, {26, 24}, {26, 24}, {26, 24}}, 100, {84, 53}, {{0, 0}, {29, 0}, {58, 0}, {0, 29}}},
        {"an item wider than the width has a row of its own, the width reported is the available one",
         {{26, 24}, {150, 24}, {26, 24}}, 100, {100, 82}, {{0, 0}, {0, 29}, {0, 58}}},
        {"rows are top-aligned and the next starts 5 below the tallest",
         {{26, 10}, {26, 30}, {26, 20}}, 60, {55, 55}, {{0, 0}, {29, 0}, {0, 35}}},
        {"an open proposal gives one row without trailing spacing",
         {{26, 24}, {1, 15}, {26, 24}}, std::nullopt, {59, 24}, {{0, 0}, {29, 0}, {33, 0}}},
        {"no items", {}, 100, {0, 0}, {}},
    };
    for (const Case &c : cases) {
        QWidget host;
        auto *flow = new FlowLayout(3, 5, &host);
        std::vector<QWidget *> widgets;
        for (const QSize &size : c.items) {
            auto *item = new QWidget(&host);
            item->setFixedSize(size);
            flow->addWidget(item);
            widgets.push_back(item);
        }
        EXPECT_EQ(flow->sizeThatFits(c.width), c.fits) << c.name;
        flow->setGeometry(QRect(0, 0, c.width.value_or(10000), 400));
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            EXPECT_EQ(widgets[i]->pos(), c.placed[i]) << c.name << " item " << i;
            EXPECT_EQ(widgets[i]->size(), c.items[i]) << c.name << " item " << i << " keeps its size";
        }
    }
}

TEST(FlowLayout, AskedForAHeightItAnswersTheWrappedOne)
{
    QWidget host;
    auto *flow = new FlowLayout(3, 5, &host);
    for (int i = 0; i < 4; ++i) {
        auto *item = new QWidget(&host);
        item->setFixedSize(26, 24);
        flow->addWidget(item);
    }
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(200), 24);
    EXPECT_EQ(flow->heightForWidth(100), 53);
}

// A button in a plain host, so that its grab shows only what it draws.
struct ButtonBench {
    explicit ButtonBench(bool active = false)
    {
        button = new MDToolButton({26, 24, 7, active}, QStringLiteral("bold"), scheduler, &host);
        host.resize(40, 40);
        host.show();
    }
    // The body's alpha and colour beside the symbol, after the looks have settled.
    QColor body(const QString &name, QPoint at = {3, 12})
    {
        scheduler.advance(0.5);
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        test::Snapshot::keepOnDark(image, name);
        return image.pixelColor(at);
    }
    test::ManualScheduler scheduler;
    QWidget host;
    MDToolButton *button;
};

TEST(MDToolButton, ADisabledButtonIgnoresTheHover)
{
    ButtonBench bench;
    bench.button->setEnabled(false);
    enter(*bench.button);
    EXPECT_FALSE(bench.button->isHovering());
    EXPECT_EQ(bench.body(QStringLiteral("md-button-disabled-hover")).alpha(), 0);

    bench.button->setEnabled(true);
    enter(*bench.button);
    EXPECT_NEAR(bench.body(QStringLiteral("md-button-hover")).alpha(), 0.07 * 255, 2);
}

TEST(MDToolButton, ADialogTakingTheWindowsPointerEndsTheHover)
{
    ButtonBench bench;
    enter(*bench.button);
    ASSERT_TRUE(bench.button->isHovering());
    // What the button's window hears when a dialog it opened comes up: no Leave follows.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(bench.button, &deactivate);
    EXPECT_FALSE(bench.button->isHovering());
    EXPECT_EQ(bench.body(QStringLiteral("md-button-after-dialog")).alpha(), 0);
}

TEST(MDToolButton, APressedButtonShrinksOnTheBrighterBody)
{
    ButtonBench bench;
    enter(*bench.button);
    EXPECT_NEAR(bench.body(QStringLiteral("md-button-rest"), {0, 12}).alpha(), 0.07 * 255, 2) << "the edge is body at rest";
    QTest::mousePress(bench.button, Qt::LeftButton, {}, QPoint(13, 12));
    EXPECT_TRUE(bench.button->isAnimating());
    EXPECT_NEAR(bench.body(QStringLiteral("md-button-pressed")).alpha(), 0.12 * 255, 2);
    EXPECT_FALSE(bench.button->isAnimating()) << "nothing ticks once the look settled";
    EXPECT_LT(bench.body(QStringLiteral("md-button-pressed"), {0, 12}).alpha(), 4) << "scaled to 0.92, the edge column is empty";
    QTest::mouseRelease(bench.button, Qt::LeftButton, {}, QPoint(13, 12));
    EXPECT_NEAR(bench.body(QStringLiteral("md-button-released"), {0, 12}).alpha(), 0.07 * 255, 2);
}

TEST(MDToolButton, AnActiveButtonKeepsTheAccentWhilePressed)
{
    ButtonBench bench(true);
    QTest::mousePress(bench.button, Qt::LeftButton, {}, QPoint(13, 12));
    const QColor pressed = bench.body(QStringLiteral("md-button-active-pressed"));
    EXPECT_NEAR(pressed.alpha(), 0.16 * 255, 2);
    EXPECT_GT(pressed.blue(), pressed.red() + 60) << "the accent, not white";
    QTest::mouseRelease(bench.button, Qt::LeftButton, {}, QPoint(13, 12));
}

TEST(MDToolButton, ACornerOutsideTheRoundedBodyIsNoHit)
{
    ButtonBench bench;
    QSignalSpy clicked(bench.button, &QAbstractButton::clicked);
    QTest::mouseClick(bench.button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(bench.button, Qt::LeftButton, {}, QPoint(2, 12));
    EXPECT_EQ(clicked.count(), 1) << "where nothing is drawn still counts";
}

TEST(ToolHover, LightsTheControlWhileThePointerIsOverIt)
{
    test::ManualScheduler scheduler;
    QWidget host;
    auto *menuButton = new QToolButton(&host);
    menuButton->setFixedSize(26, 24);
    menuButton->setAutoRaise(true);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    new ToolHover(*menuButton, 7, scheduler);
    host.show();
    enter(*menuButton);
    scheduler.advance(0.5);
    EXPECT_NEAR(test::Snapshot::of(*menuButton, QStringLiteral("md-toolhover")).pixelColor(13, 12).alpha(), 0.07 * 255, 2);
    leave(*menuButton);
    scheduler.advance(0.5);
    EXPECT_EQ(menuButton->grab().toImage().pixelColor(13, 12).alpha(), 0);
}

struct TooltipBench {
    explicit TooltipBench(const QString &text, QPoint at = {100, 100})
    {
        window.setGeometry(QRect(at, QSize(120, 60)));
        control = new QPushButton(QStringLiteral("B"), &window);
        control->setGeometry(10, 10, 26, 24);
        tooltip = new InstantTooltip(*control, text);
        window.show();
    }
    QWidget window;
    QPushButton *control;
    InstantTooltip *tooltip;
};

TEST(InstantTooltip, ShowsAtOnceUnderTheControlAndGoesOnLeave)
{
    TooltipBench bench(QStringLiteral("Bold"));
    enter(*bench.control);
    QWidget *label = bench.tooltip->label();
    ASSERT_NE(label, nullptr) << "no delay";
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->windowFlags().testFlag(Qt::ToolTip));
    EXPECT_TRUE(label->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect control(bench.control->mapToGlobal(QPoint()), bench.control->size());
    EXPECT_EQ(label->y(), control.bottom() + 1 + InstantTooltip::gap);
    EXPECT_LE(std::abs(label->geometry().center().x() - control.center().x()), 1);
    const QImage image = test::Snapshot::of(*label, QStringLiteral("md-tooltip"));
    EXPECT_NEAR(image.pixelColor(image.width() / 2, 1).alpha(), 0.97 * 255, 2);
    leave(*bench.control);
    EXPECT_EQ(bench.tooltip->label(), nullptr);
}

TEST(InstantTooltip, AnyMenuOpeningHidesIt)
{
    TooltipBench bench(QStringLiteral("Heading"));
    enter(*bench.control);
    ASSERT_NE(bench.tooltip->label(), nullptr);
    QMenu menu;
    menu.addAction(QStringLiteral("H1"));
    menu.popup(QPoint(10, 10));
    EXPECT_EQ(bench.tooltip->label(), nullptr);
    menu.close();
}

TEST(InstantTooltip, AClickPassesThroughToTheControl)
{
    TooltipBench bench(QStringLiteral("Bold"));
    QSignalSpy clicked(bench.control, &QAbstractButton::clicked);
    enter(*bench.control);
    ASSERT_NE(bench.tooltip->label(), nullptr);
    EXPECT_TRUE(bench.tooltip->label()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(bench.control, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_NE(bench.tooltip->label(), nullptr) << "stays while the pointer stays inside";
}

TEST(InstantTooltip, EmptyTextNeverShows)
{
    TooltipBench bench{QString()};
    enter(*bench.control);
    EXPECT_EQ(bench.tooltip->label(), nullptr);
}

TEST(InstantTooltip, TheWindowHidingHidesIt)
{
    TooltipBench bench(QStringLiteral("Bold"));
    enter(*bench.control);
    ASSERT_NE(bench.tooltip->label(), nullptr);
    bench.window.hide();
    EXPECT_EQ(bench.tooltip->label(), nullptr);
}

TEST(InstantTooltip, StaysCentredUnderTheControlAtAScreenEdge)
{
    const QRect screen = QApplication::primaryScreen()->geometry();
    TooltipBench bench(QStringLiteral("A rather long help text"), {screen.right() - 40, screen.bottom() - 40});
    enter(*bench.control);
    QWidget *label = bench.tooltip->label();
    ASSERT_NE(label, nullptr);
    const QRect control(bench.control->mapToGlobal(QPoint()), bench.control->size());
    EXPECT_EQ(label->y(), control.bottom() + 1 + InstantTooltip::gap);
    EXPECT_LE(std::abs(label->geometry().center().x() - control.center().x()), 1);
    EXPECT_GT(label->geometry().right(), screen.right()) << "not moved back onto the screen";
}

TEST(MDPopover, HangsUnderItsAnchorAndEscapeClosesIt)
{
    QWidget window;
    window.setGeometry(100, 100, 200, 100);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(50, 20, 26, 24);
    window.show();
    auto *content = new QWidget;
    content->setFixedSize(220, 120);
    auto *popover = new MDPopover(content, &window);
    QSignalSpy dismissed(popover, &PanelPopover::dismissed);
    popover->popUpUnder(*anchor);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->x() + popover->width() / 2, anchor->mapToGlobal(QPoint(13, 0)).x());
    EXPECT_EQ(popover->y(), anchor->mapToGlobal(QPoint(0, 24)).y());
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}

} // namespace
