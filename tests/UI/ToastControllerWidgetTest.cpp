#include "DAVev/Panel/GlassContrast.h"
#include "DAVev/UI/ToastController.h"
#include "DAVev/UI/ToastView.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Snapshot.h"

#include <QPainter>

#include <gtest/gtest.h>

using tavrix::ToastController;
using tavrix::test::FakeScreens;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

struct Toast {
    ManualScheduler scheduler;
    FakeScreens screens;
    ToastController toast{scheduler, screens};

    Toast()
    {
        screens.all = {{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}, {QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1080)}};
        screens.main = screens.all.front();
        screens.pointerAt = QPoint(100, 100);
    }
};

} // namespace

TEST(ToastController, FadesInStaysAndFadesOut)
{
    Toast t;
    t.toast.show(QStringLiteral("Copied"), QStringLiteral("checkmark.circle.fill"));
    auto *window = t.toast.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowOpacity(), 0);
    EXPECT_TRUE(t.toast.lifecycle().isActive());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents) || window->windowFlags().testFlag(Qt::WindowTransparentForInput));

    t.scheduler.advance(0.16);
    EXPECT_EQ(window->windowOpacity(), 1);
    t.scheduler.advance(1.3 - 0.16 - 0.01);
    EXPECT_TRUE(t.toast.lifecycle().isActive());
    t.scheduler.advance(0.01);
    EXPECT_FALSE(t.toast.lifecycle().isActive());
    EXPECT_TRUE(window->isVisible());
    t.scheduler.advance(0.22);
    t.scheduler.runPending();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(t.toast.view(), nullptr);
    EXPECT_EQ(t.toast.window(), window); // kept for the next toast
}

TEST(ToastController, ASecondToastReplacesTheFirstAndRestartsTheClock)
{
    Toast t;
    t.toast.show(QStringLiteral("First"), QStringLiteral("eye"));
    t.scheduler.advance(0.5);
    t.toast.show(QStringLiteral("Second"), QStringLiteral("eye.slash"));
    EXPECT_EQ(t.toast.view()->text(), QStringLiteral("Second"));
    EXPECT_EQ(t.toast.window()->windowOpacity(), 0);
    t.scheduler.advance(1.0);
    EXPECT_TRUE(t.toast.lifecycle().isActive()); // the first expiry never fires
    t.scheduler.advance(0.3);
    EXPECT_FALSE(t.toast.lifecycle().isActive());
}

TEST(ToastController, AToastShownDuringTheFadeOutStays)
{
    Toast t;
    t.toast.show(QStringLiteral("Saved"), QStringLiteral("checkmark.circle.fill"));
    t.scheduler.advance(1.3 + 0.1);
    t.toast.show(QStringLiteral("Saved again"), QStringLiteral("checkmark.circle.fill"));
    t.scheduler.advance(0.5);
    EXPECT_TRUE(t.toast.window()->isVisible());
    EXPECT_EQ(t.toast.view()->text(), QStringLiteral("Saved again"));
    EXPECT_EQ(t.toast.window()->windowOpacity(), 1);
}

TEST(ToastController, SitsLowAndCentredOnTheScreenUnderThePointer)
{
    Toast t;
    t.screens.pointerAt = QPoint(2000, 300);
    t.toast.show(QStringLiteral("Hidden files shown"), QStringLiteral("eye"));
    const QRect frame = t.toast.window()->geometry();
    EXPECT_NEAR(frame.center().x(), 1440 + 960, 1);
    EXPECT_EQ(frame.bottom() + 1, 1080 - 216);

    t.screens.pointerAt = QPoint(-10, -10);
    t.toast.show(QStringLiteral("Hidden files shown"), QStringLiteral("eye"));
    const QRect onMain = t.toast.window()->geometry();
    EXPECT_NEAR(onMain.center().x(), 720, 1);
    EXPECT_EQ(onMain.bottom() + 1, 25 + 875 - 175);
}

TEST(ToastController, LongTextMakesOneWideLine)
{
    Toast t;
    t.toast.show(QStringLiteral("Short"), QStringLiteral("eye"));
    const int shortWidth = t.toast.window()->width();
    const QString longText = QStringLiteral("Could not save the screenshot to the Desktop because the disk is full");
    t.toast.show(longText, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_GT(t.toast.window()->width(), shortWidth * 4);
    EXPECT_EQ(t.toast.window()->height(), t.toast.view()->sizeHint().height());
    const QImage image = Snapshot::of(*t.toast.view(), QStringLiteral("toast-long"));
    // Dark capsule at the middle of the left end, its faint edge at the top.
    EXPECT_NEAR(image.pixelColor(8, image.height() / 2).alpha(), 255 * tavrix::ToastView::layerOpacity(), 4);
    EXPECT_GT(image.pixelColor(image.width() / 2, 0).lightness(), image.pixelColor(image.width() / 2, 3).lightness());
}

// No blur lies behind the toast on X11: over a white window its text keeps 4.5:1.
TEST(ToastController, OverAWhiteWindowTheTextKeepsItsContrast)
{
    Toast t;
    t.toast.show(QStringLiteral("Couldn't change the hidden-files setting"), QStringLiteral("exclamationmark.triangle.fill"));
    const QImage face = t.toast.view()->grab().toImage();
    QImage overWhite(face.size(), QImage::Format_RGB32);
    overWhite.fill(Qt::white);
    QPainter(&overWhite).drawImage(0, 0, face);
    Snapshot::keep(overWhite, QStringLiteral("toast-over-white"));
    const QColor ground = overWhite.pixelColor(10, overWhite.height() / 2);
    EXPECT_GE(tavrix::GlassContrast::contrast(Qt::white, ground), tavrix::GlassContrast::primaryMinimum) << qPrintable(ground.name());
}
