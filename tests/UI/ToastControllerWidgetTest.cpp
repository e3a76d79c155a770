#include "DAVev/Panel/GlassContrast.h"
#include "DAVev/UI/ToastController.h"
#include "DAVev/UI/ToastView.h"
#include "Platform/Desktop/CompositorWatch.h"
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
    EXPECT_NEAR(image.pixelColor(8, image.height() / 2).alpha(), 255 * tavrix::ToastView::layerOpacity(t.toast.view()->seesThrough()), 4);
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

// Where a compositing manager shows the windows behind, black text on a white page behind the
// toast hardly shows through it, and the toast's own text keeps its contrast over both.
TEST(ToastController, UnderACompositorTheWindowsBehindHardlyShowThrough)
{
    tavrix::platform::CompositorWatch &compositor = tavrix::platform::CompositorWatch::shared();
    const bool present = compositor.isPresent();
    compositor.setPresent(true);
    Toast t;
    t.toast.show(QStringLiteral("The drop shelf could not be saved"), QStringLiteral("exclamationmark.triangle.fill"));
    ASSERT_TRUE(t.toast.view()->seesThrough());
    const QImage face = t.toast.view()->grab().toImage();
    const auto groundOver = [&face](Qt::GlobalColor behind) {
        QImage composed(face.size(), QImage::Format_RGB32);
        composed.fill(behind);
        QPainter(&composed).drawImage(0, 0, face);
        return composed.pixelColor(10, composed.height() / 2);
    };
    const QColor overWhite = groundOver(Qt::white);
    const QColor overBlack = groundOver(Qt::black);
    EXPECT_LE(tavrix::GlassContrast::contrast(overWhite, overBlack), tavrix::GlassContrast::showThroughMaximum)
        << qPrintable(overWhite.name()) << " over white, " << qPrintable(overBlack.name()) << " over black";
    EXPECT_GE(tavrix::GlassContrast::contrast(Qt::white, overWhite), tavrix::GlassContrast::primaryMinimum);
    EXPECT_GT(tavrix::ToastView::layerOpacity(true), 0.85);
    EXPECT_LT(tavrix::ToastView::layerOpacity(false), tavrix::ToastView::layerOpacity(true));
    compositor.setPresent(present);
}

// A failure notice stays as long as its words take to read; a confirmation 1.3 s.
TEST(ToastController, AFailureStaysLongEnoughForItsWords)
{
    const struct {
        const char *text;
        double seconds;
    } cases[] = {
        {"", 1.3},
        {"Failed", 1 + 1 / 3.0},
        {"Could not save", 2},
        {"The drop shelf could not be saved: No space left on device. Free disk space or check the Tavrix data folder.", 1 + 21 / 3.0},
        {"保存できませんでした保存できませんでした保存できませんでした", 1 + 30 / 9.0},
    };
    for (const auto &each : cases)
        EXPECT_NEAR(ToastController::readingTime(QString::fromUtf8(each.text)), each.seconds, 0.01) << each.text;
}

// A failure is never replaced unread: what comes meanwhile waits its turn, in order, and words
// already on screen or waiting are not said twice. A failure replaces a confirmation at once.
TEST(ToastController, AFailureIsNotReplacedUnreadAndWhatComesMeanwhileWaits)
{
    Toast t;
    const QString warning = ToastController::failureSymbol;
    const QString shelf = QStringLiteral("The drop shelf could not be saved: No space left on device.");
    const QString history = QStringLiteral("The clipboard history could not be saved: No space left on device.");
    t.toast.show(QStringLiteral("Copied"), QStringLiteral("checkmark.circle.fill"));
    t.toast.show(shelf, warning);
    EXPECT_EQ(t.toast.view()->text(), shelf) << "a failure waits for no confirmation";
    t.scheduler.advance(0.01);
    t.toast.show(history, warning);
    t.toast.show(shelf, warning);
    t.toast.show(QStringLiteral("Stashed"), QStringLiteral("checkmark.circle.fill"));
    t.toast.show(history, warning);

    t.scheduler.advance(ToastController::readingTime(shelf) - 0.02);
    EXPECT_EQ(t.toast.view()->text(), shelf) << "replaced before it could be read";
    t.scheduler.advance(0.02);
    EXPECT_EQ(t.toast.view()->text(), history);
    t.scheduler.advance(ToastController::readingTime(history));
    EXPECT_EQ(t.toast.view()->text(), QStringLiteral("Stashed"));
    t.scheduler.advance(ToastController::displayDuration + ToastController::fadeOutDuration);
    t.scheduler.runPending();
    EXPECT_FALSE(t.toast.window()->isVisible()) << "a notice was said twice";
    EXPECT_EQ(t.toast.view(), nullptr);
}
