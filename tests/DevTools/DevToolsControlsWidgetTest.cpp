#include "DAVev/DevTools/IconButton.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/Snapshot.h"

#include <QEnterEvent>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::devtools;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

void hover(QWidget &widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&widget, &enter);
}

QColor centreFill(QWidget &widget, const QString &name)
{
    const QImage image = Snapshot::onDark(widget, name);
    return image.pixelColor(2 * image.devicePixelRatio(), image.height() / 2);
}

} // namespace

TEST(DevToolsControls, EveryPointOfAPillOrIconButtonClicksOnceAlsoMidFade)
{
    ManualScheduler scheduler;
    int runs = 0;
    Pill pill(QStringLiteral("Format"), true, false, [&] { ++runs; }, scheduler);
    IconButton icon(QStringLiteral("die.face.5"), QStringLiteral("Random"), [&] { ++runs; }, scheduler);
    pill.resize(pill.sizeHint());
    EXPECT_EQ(icon.size(), QSize(30, 30));
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Random"));
    struct Case {
        QAbstractButton *button;
        QPoint at;
    };
    const QSize size = pill.size();
    const Case cases[] = {
        {&pill, {1, size.height() / 2}}, {&pill, {size.width() - 2, size.height() / 2}}, {&pill, {size.width() / 2, 1}},
        {&icon, {1, 15}}, {&icon, {28, 28}}, {&icon, {15, 15}},
    };
    for (const Case &c : cases) {
        hover(*c.button);
        scheduler.advance(0.05); // the hover fade is half way
        const int before = runs;
        tavrix::test::devtools::click(*c.button, c.at);
        EXPECT_EQ(runs, before + 1) << c.at.x() << "," << c.at.y();
    }
    EXPECT_TRUE(pill.isHovering());
    EXPECT_FALSE(pill.focusPolicy() & Qt::TabFocus) << "controls take no keyboard focus";
}

TEST(DevToolsControls, PrimaryAndDimLooksPrimaryAndHoverBrightens)
{
    ManualScheduler scheduler;
    Pill primary(QStringLiteral("Copy"), true, false, {}, scheduler);
    Pill both(QStringLiteral("Copy"), true, true, {}, scheduler);
    Pill plain(QStringLiteral("Copy"), false, false, {}, scheduler);
    for (Pill *pill : {&primary, &both, &plain})
        pill->resize(primary.sizeHint());
    EXPECT_TRUE(Snapshot::of(primary, QStringLiteral("devtools-pill-primary")) == Snapshot::of(both, QStringLiteral("devtools-pill-both")));
    const QColor rest = centreFill(plain, QStringLiteral("devtools-pill-plain"));
    hover(plain);
    scheduler.advance(0.12);
    plain.setTitle(QStringLiteral("Copied"));
    EXPECT_TRUE(plain.isHovering()) << "a new title keeps the hover";
    EXPECT_GT(centreFill(plain, QStringLiteral("devtools-pill-hovered")).alpha(), rest.alpha());
}

TEST(DevToolsControls, TheSelectedSegmentClickedAgainReportsNothing)
{
    QStringList picks;
    SegmentedBar bar({QStringLiteral("Generate"), QStringLiteral("Read")}, [&](int index) { picks << QString::number(index); });
    bar.resize(300, bar.sizeHint().height());
    bar.show();
    bar.setSelected(0);
    tavrix::test::devtools::click(bar.chip(0));
    EXPECT_TRUE(picks.isEmpty());
    tavrix::test::devtools::click(bar.chip(1));
    EXPECT_EQ(picks, QStringList{QStringLiteral("1")});
    EXPECT_EQ(bar.chip(0).width(), bar.chip(1).width()) << "segments share the width";
}
