#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Launcher/KeyCapView.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/ThemeStore.h"
#include "tests/Panel/LauncherStores.h"
#include "tests/Support/PaintWatch.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Support/ManualScheduler.h"

#include <QDir>
#include <QKeyEvent>
#include <QSet>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace tavrix;
using tavrix::test::LauncherStores;
using tavrix::test::ManualScheduler;
using tavrix::test::PaintedRegion;
using tavrix::test::TreePaints;

namespace {

// The real launcher keyboard, with both Option layers, on a shown card.
struct PanelCardLauncher : ::testing::Test, LauncherStores {
    ManualScheduler scheduler;
    PanelPresentation presentation;
    KeyboardPanelView *keyboard = new KeyboardPanelView(session, themeStore, scheduler, {});
    PanelCardView view{themeStore, presentation, scheduler, keyboard, {std::nullopt, KeyboardPanelView::cornerRadius, [] { return false; }, true}};

    PanelCardLauncher()
    {
        view.resize(keyboard->size() + QSize(64, 64));
        view.show();
    }

    // `count` frames of the pop's clock, each drawn.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
    }

    // The pop-in's frames to its end; the frame that reaches the settle time is not drawn yet.
    void endPopIn()
    {
        for (int frame = 0; view.pop().isAnimating() || frame == 0; ++frame) {
            scheduler.advance(PanelPop::frameInterval);
            if (view.pop().isAnimating())
                QCoreApplication::processEvents();
        }
    }

    // The last frame of the still is what the live widgets that take over draw.
    void expectLiveDrawsTheLastFrame()
    {
        ASSERT_TRUE(view.drawsStill());
        const QImage handedOver = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(view.drawsStill());
        QCoreApplication::processEvents();
        const QImage live = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_LE(test::worstChannelDistance(handedOver, live), 2);
    }
};

// The ids of this process's threads; threads of earlier tests may end meanwhile.
QSet<QString> processThreads()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace

TEST_F(PanelCardLauncher, AHoveredKeyCapRepaintsItsOwnPlaceNotTheCard)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    presentation.setVisible(true);
    scheduler.advance(1);
    QCoreApplication::processEvents();
    ASSERT_FALSE(view.drawsStill());

    for (const QString &token : {QStringLiteral("Q"), QStringLiteral("Space")}) {
        SCOPED_TRACE(token.toStdString());
        KeyCapView *cap = keyboard->cap(token);
        QCoreApplication::processEvents();
        PaintedRegion painted(*view.viewport());
        cap->setHovering(true);
        scheduler.advance(0.1);
        QCoreApplication::processEvents();
        scheduler.advance(1);
        QCoreApplication::processEvents();
        cap->setHovering(false);
        scheduler.advance(1);
        QCoreApplication::processEvents();
        // The cap with its lift shadow, and its name bubble above (wider than a small cap).
        const QRect capInView = view.mapFromScene(view.card()->mapToScene(QRectF(cap->mapTo(keyboard, QPoint(0, 0)), cap->size()))).boundingRect();
        const QRect allowed = capInView.adjusted(-120, -48 - int(KeyCapView::bubbleRise), 120, 48);
        ASSERT_FALSE(painted.region.isEmpty());
        EXPECT_TRUE(allowed.contains(painted.region.boundingRect())) << "painted " << painted.region.boundingRect().x() << ","
                                                                       << painted.region.boundingRect().y() << " "
                                                                       << painted.region.boundingRect().width() << "x"
                                                                       << painted.region.boundingRect().height();
    }
}

// Qt's raster painter hands large blends to its thread pool, whose threads linger for half a
// minute after every show: the launcher's still, key caps and all, is drawn on this thread.
TEST_F(PanelCardLauncher, TheLaunchersStillIsDrawnWithoutStartingAThread)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();

    // Nothing drawn before, and no pool thread left to lend.
    PanelImageCache::shared().clear();
    QThreadPool::globalInstance()->waitForDone();
    const QSet<QString> before = processThreads();
    presentation.setVisible(true);
    scheduler.advance(PanelPop::frameInterval);
    ASSERT_TRUE(view.drawsStill());
    EXPECT_EQ((processThreads() - before).size(), 0) << "threads started by the still";
}

// The pointer moves over the keys as the launcher pops in: their lifts are laid over the still,
// which is not drawn anew at all, and the pop-in still lands on the live card's very picture.
TEST_F(PanelCardLauncher, KeysHoveredAsTheLauncherPopsInLeaveTheKeyboardUndrawn)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    presentation.setVisible(true);
    frames(3);
    ASSERT_TRUE(view.drawsStill());
    PaintedRegion painted(*keyboard);
    KeyCapView *from = keyboard->cap(QStringLiteral("S"));
    KeyCapView *to = keyboard->cap(QStringLiteral("H"));
    from->setHovering(true);
    frames(8);
    from->setHovering(false);
    to->setHovering(true);
    frames(25);
    ASSERT_TRUE(view.drawsStill()) << "the pop-in ended too soon for this test";
    EXPECT_TRUE(painted.region.isEmpty()) << "the keyboard was drawn anew in " << painted.region.boundingRect().width() << "x"
                                          << painted.region.boundingRect().height();

    while (view.pop().isAnimating())
        frames(1);
    // The frame that reaches the settle time still shows the still, which the live card takes over.
    presentation.setVisible(false);
    frames(60);
    presentation.setVisible(true);
    from->setHovering(true);
    ASSERT_NO_FATAL_FAILURE(endPopIn());
    expectLiveDrawsTheLastFrame();
}

// The launcher sets its layer again at every show; with nothing changed since the last show,
// its pop-in only draws frames of the still it kept, not the keyboard anew.
TEST_F(PanelCardLauncher, ALauncherShownAgainDrawsNoKeyAnew)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto turn = [&](bool visible) {
        if (visible)
            session.setCurrent(session.current());
        presentation.setVisible(visible);
        for (double at = 0; at < 1; at += PanelPop::frameInterval) {
            scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
    };
    turn(true);
    turn(false);

    TreePaints content(*keyboard);
    turn(true);
    ASSERT_FALSE(view.drawsStill());
    EXPECT_EQ(content.paints, 0);

    // What changes while the launcher is away is in its next show.
    const std::vector<std::pair<const char *, std::function<void()>>> changes{
        {"layer", [&] { session.setCurrent(LauncherModifier::rightOption); }},
        {"theme", [&] { themeStore.setTheme(PanelTheme::clay); }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        turn(false);
        change();
        content.paints = 0;
        turn(true);
        EXPECT_GT(content.paints, 0);
    }
}

// The key that hides the launcher (the second tap of a double tap) reaches it as its fade-out
// begins. The fade-out stays a still's frames, also after input took over during the pop-in:
// drawn live, each frame drew the whole keyboard anew at its passing scale.
TEST_F(PanelCardLauncher, AKeyPressedAsTheCardFadesOutLeavesItDrawnFromItsStill)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto press = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(&view, &key);
    };
    for (const bool interruptedPopIn : {false, true}) {
        SCOPED_TRACE(interruptedPopIn ? "pop-in interrupted" : "pop-in ended");
        presentation.setVisible(true);
        frames(interruptedPopIn ? 2 : 60);
        if (interruptedPopIn) {
            press();
            ASSERT_FALSE(view.drawsStill());
        }
        presentation.setVisible(false);
        frames(1);
        press();
        TreePaints content(*keyboard);
        frames(1);
        EXPECT_TRUE(view.drawsStill());
        frames(60);
        EXPECT_EQ(content.paints, 0);
    }
}

// The pointer leaves a hovered key as the card fades out: the key's hover fades under it. The
// fade-out goes on from the picture it began with, and the next show takes the card anew.
TEST_F(PanelCardLauncher, ContentChangingAsTheCardFadesOutIsDrawnOnlyByTheNextShow)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    KeyCapView *cap = keyboard->cap(QStringLiteral("Q"));
    ASSERT_NE(cap, nullptr);
    presentation.setVisible(true);
    frames(60);
    const QImage rest = view.grab().toImage();
    cap->setHovering(true);
    frames(30);
    ASSERT_FALSE(view.drawsStill());

    presentation.setVisible(false);
    frames(1);
    ASSERT_TRUE(view.drawsStill());
    cap->setHovering(false);
    {
        TreePaints content(*keyboard);
        frames(60);
        EXPECT_EQ(content.paints, 0) << "the card was taken anew while it faded out";
    }

    TreePaints content(*keyboard);
    presentation.setVisible(true);
    frames(1);
    EXPECT_GT(content.paints, 0) << "the next show popped in the card as it faded out, hovered";
    frames(60);
    EXPECT_EQ(view.grab().toImage(), rest);
}

// A key lifted after the pop-in is put at rest as the launcher goes: the still holds every key at
// rest already, so the fade-out draws nothing anew, and the next show pops in from that picture
// without drawing any key.
TEST_F(PanelCardLauncher, KeysPutAtRestAfterThePopInLeaveTheKeyboardUndrawnAsTheCardFadesOut)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    presentation.setVisible(true);
    frames(60);
    ASSERT_FALSE(view.drawsStill());
    KeyCapView *cap = keyboard->cap(QStringLiteral("H"));
    cap->setHovering(true);
    frames(40);
    ASSERT_EQ(cap->liftProgress(), 1);

    keyboard->putKeysAtRest();
    PaintedRegion painted(*keyboard);
    presentation.setVisible(false);
    frames(1);
    ASSERT_TRUE(view.drawsStill());
    EXPECT_TRUE(painted.region.isEmpty()) << "the keyboard was drawn anew in " << painted.region.boundingRect().width() << "x"
                                          << painted.region.boundingRect().height();
    frames(60);

    TreePaints content(*keyboard);
    presentation.setVisible(true);
    ASSERT_NO_FATAL_FAILURE(endPopIn());
    EXPECT_EQ(content.paints, 0);
    expectLiveDrawsTheLastFrame();
}

// Input during a pop-in has the live widgets draw its remaining frames, each at its own scale;
// the card's picture is kept once, at rest, and scaled for them.
TEST_F(PanelCardLauncher, APopInDrawnLiveKeepsOnePictureOfTheCard)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    themeStore.setTheme(PanelTheme::spotlight);
    const auto show = [&](bool interrupted) {
        presentation.setVisible(true);
        scheduler.advance(PanelPop::frameInterval);
        QCoreApplication::processEvents();
        if (interrupted) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
            QCoreApplication::sendEvent(&view, &key);
            ASSERT_FALSE(view.drawsStill());
        }
        for (double at = 0; at < 1; at += PanelPop::frameInterval) {
            scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
        presentation.setVisible(false);
        scheduler.advance(1);
        QCoreApplication::processEvents();
    };
    show(false);
    const qsizetype atRest = PanelImageCache::shared().bytes();
    show(true);
    const QSizeF card = QSizeF(keyboard->size()) * themeStore.panelScale() * view.devicePixelRatioF();
    const qsizetype picture = qsizetype(card.width() * card.height() * 4);
    EXPECT_LT(PanelImageCache::shared().bytes() - atRest, picture / 4);
    EXPECT_EQ(keyboard->heldBackdrop().sizeInBytes(), picture) << "one picture under the keys, at the resting scale";
}

// Keys hovered as the launcher pops in are in its still also when no turn of the event loop comes
// between its frames (a busy main thread): what the card cannot tell changed, it draws whole.
TEST_F(PanelCardLauncher, KeysHoveredBetweenFramesWithoutATurnOfTheEventLoopAreInTheStill)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    presentation.setVisible(true);
    keyboard->cap(QStringLiteral("S"))->setHovering(true);
    scheduler.advance(PanelPop::springSettleTime() + PanelPop::timeTolerance);
    expectLiveDrawsTheLastFrame();
}

// A key lifts as the launcher pops in, the card's ground (a picture of its whole size) having been
// given back while it was hidden: the lift is laid over the still over the piece of the ground
// kept under its cap, and the whole ground is not made again for it.
TEST_F(PanelCardLauncher, AKeyLiftedAsTheLauncherPopsInDoesNotMakeItsWholeGroundAgain)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    presentation.setVisible(true);
    frames(60);
    presentation.setVisible(false);
    frames(30);
    keyboard->releaseBackdrop();

    presentation.setVisible(true);
    frames(3);
    ASSERT_TRUE(view.drawsStill());
    keyboard->cap(QStringLiteral("G"))->setHovering(true);
    frames(20);
    ASSERT_TRUE(view.drawsStill());
    EXPECT_TRUE(keyboard->heldBackdrop().isNull()) << "the whole ground was made again";

    ASSERT_NO_FATAL_FAILURE(endPopIn());
    expectLiveDrawsTheLastFrame();
}

// A header button hovered as the launcher pops in is drawn anew in its still a few points around
// it: with the card's ground given back, that is drawn from the piece of the ground kept there,
// the very pixels, without making the whole ground again.
TEST_F(PanelCardLauncher, ARepaintAroundAHeaderButtonIsDrawnFromTheGroundKeptThere)
{
    const QRect around(24, 32, 68, 68);
    const auto draw = [&] {
        QImage image(around.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        keyboard->render(&image, QPoint(), QRegion(around));
        return image;
    };
    const QImage whole = draw();
    ASSERT_FALSE(keyboard->heldBackdrop().isNull());
    keyboard->releaseBackdrop();
    const QImage fromPiece = draw();
    EXPECT_TRUE(keyboard->heldBackdrop().isNull()) << "the whole ground was made again";
    EXPECT_EQ(fromPiece, whole);
}
