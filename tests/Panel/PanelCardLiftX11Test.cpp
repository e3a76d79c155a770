#include "DAVev/Launcher/KeyCapView.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "tests/Panel/LauncherStores.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Panel/WindowPixels.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintWatch.h"
#include "tests/Support/Patience.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <utility>

using namespace tavrix;
using tavrix::test::LauncherStores;
using tavrix::test::ManualScheduler;
using tavrix::test::onScreen;
using tavrix::test::patienceMs;

namespace {

// The launcher keyboard on a card in a panel window of its own, and the same keyboard drawn live
// in a plain window beside it (on the same clock), the picture the card's frames must show.
struct LiftOnCard : LauncherStores {
    ManualScheduler scheduler;
    PanelPresentation presentation;
    platform::FloatingWindow window{{platform::FloatingWindow::Level::normal, false, true, false}};
    KeyboardPanelView *keyboard = new KeyboardPanelView(session, themeStore, scheduler, {});
    PanelCardView *view = new PanelCardView(themeStore, presentation, scheduler, keyboard,
                                            {std::nullopt, KeyboardPanelView::cornerRadius, [] { return false; }, true}, &window);
    KeyboardPanelView live{session, themeStore, scheduler, {}};

    LiftOnCard()
    {
        auto *fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
        window.resize(keyboard->size() + QSize(80, 80));
    }

    bool showBoth()
    {
        window.show();
        // Shown, so that its lifts draw, but never on screen over the card.
        live.setAttribute(Qt::WA_DontShowOnScreen);
        live.show();
        return QTest::qWaitForWindowExposed(&window, patienceMs);
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
    }

    // What the window shows once the window manager and the server have handled all this frame
    // brings (a grown outline is drawn at its expose): the same picture twice in a row.
    QImage settledPicture()
    {
        QImage shown = onScreen(window);
        const bool settled = QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return std::exchange(shown, onScreen(window)) == shown;
            },
            patienceMs);
        return settled ? shown : QImage();
    }

    void hover(const QString &token, bool hovering)
    {
        keyboard->cap(token)->setHovering(hovering);
        live.cap(token)->setHovering(hovering);
    }

    // The card at rest in the window.
    QRectF restingCard() const
    {
        return QRectF(view->viewport()->mapTo(&window, view->mapFromScene(view->card()->mapToScene(QPointF(0, 0)))), keyboard->size());
    }

    // What a frame at `scale` and `opacity` shows: the live keyboard's picture scaled about the
    // card's centre at rest.
    QImage expectedFrame(double scale, double opacity)
    {
        QImage card(live.size(), QImage::Format_ARGB32_Premultiplied);
        card.fill(Qt::transparent);
        live.render(&card, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity);
        const QRectF resting = restingCard();
        painter.translate(resting.center());
        painter.scale(scale, scale);
        painter.translate(-resting.center());
        painter.drawImage(resting, card);
        return frame;
    }

    // Where `token`'s lift reaches in a frame at `scale`, inside the card.
    QRect liftInFrame(const QString &token, double scale) const
    {
        const QRectF resting = restingCard();
        const QRectF reach = QRectF(keyboard->cap(token)->geometry()).adjusted(-40, -40 - KeyCapView::bubbleRise, 40, 40).translated(resting.topLeft());
        const QPointF centre = resting.center();
        return QRectF(centre + (reach.topLeft() - centre) * scale, reach.size() * scale).toAlignedRect().adjusted(2, 2, -2, -2);
    }
};

// Pixels of `area` in which the two pictures differ by more than `tolerance` in a channel.
int pixelsApart(const QImage &a, const QImage &b, const QRect &area, int tolerance)
{
    int apart = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            apart += test::channelDistance(a.pixel(x, y), b.pixel(x, y)) > tolerance;
    }
    return apart;
}

// `check` on a launcher card whose pop-in has begun, composited and without a compositing manager.
void onPoppingCardInBothModes(int framesIn, const std::function<void(LiftOnCard &, bool compositor)> &check)
{
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "composited" : "without a compositing manager");
        platform::CompositorWatch::shared().setPresent(compositor);
        LiftOnCard card;
        ASSERT_TRUE(card.showBoth());
        card.presentation.setVisible(true);
        card.frames(framesIn);
        ASSERT_TRUE(card.view->drawsStill());
        check(card, compositor);
    }
    platform::CompositorWatch::shared().setPresent(true);
}

} // namespace

// Keys lift under the pointer as the launcher pops in: each lift is laid over the card's still in
// the server's frames, and the keyboard is not drawn anew for it (nothing of the still is sent
// again); every frame shows what the live keyboard draws, scaled and faded as the frame is.
TEST(PanelCardLiftX11, LiftsAsTheCardPopsInAreLaidOverTheStillAndShowTheLiveKeys)
{
    onPoppingCardInBothModes(2, [](LiftOnCard &card, bool compositor) {
        test::TreePaints drawn(*card.keyboard);
        int compared = 0;
        for (const QString &token : {QStringLiteral("S"), QStringLiteral("G")}) {
            card.hover(token, true);
            for (int frame = 0; frame < 6; ++frame) {
                card.frames(1);
                ASSERT_TRUE(card.view->drawsStill());
                const double scale = card.view->pop().scale();
                // Without a compositing manager the card pops in unfaded.
                const double opacity = compositor ? card.view->pop().opacity() : 1.0;
                const QRect area = card.liftInFrame(token, scale);
                const QImage shown = card.settledPicture();
                ASSERT_FALSE(shown.isNull());
                const QImage expected = card.expectedFrame(scale, opacity);
                // The server's bilinear filter weighs to 7 bits, Qt's to 8: edges come out a few
                // levels apart.
                EXPECT_LE(pixelsApart(shown, expected, area, 24), area.width() * area.height() / 200)
                    << token.toStdString() << " at scale " << scale << ", lift " << card.keyboard->cap(token)->liftProgress();
                ++compared;
            }
            card.hover(token, false);
        }
        EXPECT_EQ(compared, 12);
        EXPECT_EQ(drawn.paints, 0) << "the keyboard was drawn anew for its lifts";
    });
}

// The pop-in ends with a key lifted and its name shown: the live widgets take over from the last
// frame without a pixel changing, and the still is not drawn anew for them.
TEST(PanelCardLiftX11, TheLiveKeyboardTakesOverALiftedKeyWithTheFramesPixels)
{
    onPoppingCardInBothModes(3, [](LiftOnCard &card, bool) {
        card.hover(QStringLiteral("H"), true);
        while (card.view->drawsStill())
            card.frames(1);
        EXPECT_EQ(card.keyboard->cap(QStringLiteral("H"))->liftProgress(), 1);
        const QImage handedOver = card.settledPicture();
        ASSERT_FALSE(handedOver.isNull());
        test::TreePaints drawn(*card.keyboard);
        card.frames(30);
        EXPECT_EQ(drawn.paints, 0) << "the live keyboard drew again after taking over";
        card.view->viewport()->repaint();
        const QImage live = card.settledPicture();
        // Inside the card: beyond its outline a window cut to it shows nothing defined.
        const double radius = KeyboardPanelView::cornerRadius;
        const QRect inside = card.restingCard().adjusted(radius, radius, -radius, -radius).toAlignedRect();
        EXPECT_LE(test::worstChannelDistance(handedOver.copy(inside), live.copy(inside)), 2);
    });
}
