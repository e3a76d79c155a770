#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Launcher/KeyCapView.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelGlass.h"
#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Panel/CardWindow.h"
#include "tests/Panel/LauncherStores.h"
#include "tests/Support/PaintWatch.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Snapshot.h"

#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::LauncherStores;
using tavrix::test::ManualScheduler;
using tavrix::test::PaintedRegion;
using tavrix::test::Snapshot;
using tavrix::test::TreePaints;

namespace {

struct Card {
    ManualScheduler scheduler;
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    PanelPresentation presentation;
    int clicks = 0;
    PanelPrimaryButton *button;
    PanelCardView *view;
    QWidget window;

    explicit Card(bool reduceMotion = false)
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 100, 0, 0);
        button = new PanelPrimaryButton(QStringLiteral("Continue"), std::nullopt, PanelInk::accent(), Qt::white, [this] { ++clicks; }, scheduler);
        layout->addWidget(button, 0, Qt::AlignHCenter | Qt::AlignTop);
        layout->addStretch();
        view = new PanelCardView(themeStore, presentation, scheduler, content, {QSize(200, 150), 18, [reduceMotion] { return reduceMotion; }},
                                 &window);
        test::fillCardWindow(window, view, QSize(264, 214));
    }

    // The scene applies item changes on its next turn of the event loop.
    QImage shot(const QString &name)
    {
        QCoreApplication::processEvents();
        return Snapshot::of(window, name);
    }

    void popIn()
    {
        presentation.setVisible(true);
        scheduler.advance(1);
    }
};

} // namespace

TEST(PanelCardView, GlassCarriesTheThemeTintAndAHairlineInsideTheEdge)
{
    Card card;
    card.popIn();
    const QImage spotlight = card.shot(QStringLiteral("card-spotlight"));
    // Inside the card, away from content: dark fill with the blue spotlight tint.
    const QColor glass = spotlight.pixelColor(132, 60);
    // Translucent, though its fill is raised until the text of windows behind stays faint.
    EXPECT_GT(glass.alpha(), 180);
    EXPECT_LT(glass.alpha(), 250);
    EXPECT_GT(glass.blue(), glass.red());
    // The hairline on the top edge is lighter than the glass just below it.
    const QColor edge = spotlight.pixelColor(132, 32);
    EXPECT_GT(edge.lightness(), spotlight.pixelColor(132, 36).lightness());
    // Outside the card only the soft shadow shows, darker below than above.
    EXPECT_LT(spotlight.pixelColor(132, 2).alpha(), spotlight.pixelColor(132, 211).alpha());

    card.themeStore.setTheme(PanelTheme::sunset);
    const QImage sunset = card.shot(QStringLiteral("card-sunset"));
    const QColor warm = sunset.pixelColor(132, 60);
    EXPECT_GT(warm.red(), warm.blue());
    EXPECT_EQ(card.view->glass()->tint(), panel_theme::tint(PanelTheme::sunset));
    EXPECT_EQ(card.window.size(), QSize(264, 214));
}

// A compositing manager shows the window's margin: a shadow still dark at the window's edge is
// cut there into a grey rectangle around the panel.
TEST(PanelCardView, TheShadowFadesOutWithinTheWindowsMargin)
{
    Card card;
    card.popIn();
    const QImage image = card.shot(QStringLiteral("card-shadow-edge"));
    const QPoint edges[] = {{132, 0}, {132, image.height() - 1}, {0, 107}, {image.width() - 1, 107}};
    for (const QPoint &edge : edges)
        EXPECT_LE(image.pixelColor(edge).alpha(), 8) << edge.x() << "," << edge.y();
    EXPECT_GT(image.pixelColor(132, 190).alpha(), 40) << "the shadow under the card";
}

TEST(PanelCardView, HiddenCardIsSmallAndTransparentAndPopsIn)
{
    Card card;
    card.window.show();
    EXPECT_EQ(card.view->card()->opacity(), 0);
    EXPECT_EQ(card.view->card()->scale(), 0.9);
    EXPECT_EQ(card.shot(QStringLiteral("card-hidden")).pixelColor(132, 60).alpha(), 0);
    card.popIn();
    EXPECT_EQ(card.view->card()->scale(), 1.0);
    EXPECT_EQ(card.view->card()->opacity(), 1.0);
}

TEST(PanelCardView, PanelScaleShrinksTheCardAboutItsCentreAndClicksLandWhereItIsDrawn)
{
    Card card;
    card.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window));
    card.popIn();
    card.themeStore.setPanelScale(0.5);
    EXPECT_EQ(card.view->card()->scale(), 0.5);
    const QImage half = card.shot(QStringLiteral("card-half-scale"));
    EXPECT_GT(half.pixelColor(132, 95).alpha(), 100);
    EXPECT_LT(half.pixelColor(40, 40).alpha(), 100); // the full-size card's corner is now outside

    // The button sits 100 points down the card; at half scale that is 50 below the card top.
    const QPoint target = card.view->mapFromScene(card.view->card()->mapToScene(QPointF(100, 112)));
    QTest::mouseClick(card.view->viewport(), Qt::LeftButton, {}, target);
    EXPECT_EQ(card.clicks, 1);
}

TEST(PanelCardView, WithoutGlassTheContentSizesAndDrawsItself)
{
    ManualScheduler scheduler;
    Preferences preferences(Preferences::defaultPath());
    ThemeStore themeStore(preferences);
    PanelPresentation presentation;
    auto *content = new PanelGlass(nullptr, QSize(120, 90), PanelInk::accent(), 16);
    PanelCardView view(themeStore, presentation, scheduler, content, {std::nullopt, 16, [] { return false; }});
    view.resize(184, 154);
    presentation.setVisible(true);
    scheduler.advance(1);
    EXPECT_EQ(view.glass(), nullptr);
    EXPECT_EQ(view.card()->size(), QSizeF(120, 90));
    QCoreApplication::processEvents();
    const QImage image = Snapshot::of(view, QStringLiteral("card-self-glassed"));
    const QColor inside = image.pixelColor(92, 77);
    EXPECT_GT(inside.blue(), inside.red());
}

TEST(PanelCardView, APopInFrameFromTheStillMatchesTheLiveCardAtTheSameScaleAndOpacity)
{
    Card live;
    live.window.show();
    live.popIn();
    const QImage resting = live.shot(QStringLiteral("card-live-resting"));
    ASSERT_FALSE(live.view->drawsStill());

    Card still;
    still.window.show();
    still.presentation.setVisible(true);
    still.scheduler.advance(0.15);
    ASSERT_TRUE(still.view->drawsStill());
    const double scale = still.view->pop().scale();
    const double opacity = still.view->pop().opacity();
    ASSERT_GT(scale, 0.9);
    ASSERT_LT(opacity, 1.0);
    const QImage fromStill = still.shot(QStringLiteral("card-pop-still"));

    // The live card at rest, shadow included, drawn at the frame's scale and opacity about its centre.
    QImage expected(resting.size(), QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(resting.devicePixelRatio());
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity);
        const QPointF centre(132, 107);
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.drawImage(QRectF(QPointF(0, 0), resting.deviceIndependentSize()), resting);
    }
    // Glass, button, hairline, the shadow below, and the clear corner outside the card.
    for (const QPoint at : {QPoint(132, 60), QPoint(132, 144), QPoint(132, 34), QPoint(132, 198), QPoint(2, 2), QPoint(40, 100)})
        EXPECT_LE(test::channelDistance(fromStill.pixel(at), expected.pixel(at)), 10) << at.x() << "," << at.y();

    // A press hands the card to the live widgets for the rest of the animation.
    QTest::mousePress(still.view->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(still.view->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(still.view->drawsStill());
}

TEST(PanelCardView, ContentChangedDuringThePopInShowsInTheNextFrame)
{
    Card card;
    auto *patch = new QWidget(card.view->glass());
    patch->setGeometry(20, 20, 40, 40);
    patch->setAutoFillBackground(true);
    patch->setPalette(QPalette(Qt::red));
    patch->show();
    card.window.show();
    card.presentation.setVisible(true);
    card.scheduler.advance(0.3);
    ASSERT_TRUE(card.view->drawsStill());
    const QPoint inPatch = card.view->mapFromScene(card.view->card()->mapToScene(QPointF(40, 40)));
    QColor before = card.shot(QStringLiteral("card-pop-before-change")).pixelColor(inPatch);
    EXPECT_GT(before.red(), 2 * before.blue());

    patch->setPalette(QPalette(Qt::blue));
    QCoreApplication::processEvents();
    card.scheduler.advance(PanelPop::frameInterval);
    ASSERT_TRUE(card.view->drawsStill());
    const QColor after = card.shot(QStringLiteral("card-pop-after-change")).pixelColor(inPatch);
    EXPECT_GT(after.blue(), 2 * after.red());
}

TEST(PanelCardView, NothingTicksAndTheLiveCardDrawsOnceThePopInAndTheFadeAreOver)
{
    Card card;
    card.window.show();
    card.presentation.setVisible(true);
    card.scheduler.advance(PanelPop::frameInterval);
    EXPECT_TRUE(card.view->drawsStill());
    card.scheduler.advance(1);
    card.shot(QStringLiteral("card-after-pop"));
    EXPECT_FALSE(card.view->drawsStill());
    EXPECT_EQ(card.scheduler.pendingCount(), 0u);

    card.presentation.setVisible(false);
    card.scheduler.advance(PanelPop::frameInterval);
    EXPECT_TRUE(card.view->drawsStill());
    card.scheduler.advance(1);
    EXPECT_EQ(card.shot(QStringLiteral("card-after-fade")).pixelColor(132, 60).alpha(), 0);
    EXPECT_FALSE(card.view->drawsStill());
    EXPECT_EQ(card.scheduler.pendingCount(), 0u);
}

namespace {

// A patch of the content that counts how often it is drawn.
class CountedPatch : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::red);
    }
};

} // namespace

// The content repaints itself as a panel is shown (its layer is set again), just before the
// pop-in takes its still; neither that nor the hand-over to the live card at the end may draw
// the content a second time.
TEST(PanelCardView, APopInDrawsItsContentOnce)
{
    Card card;
    // Inside one band of the still's rendering, so that each rendering paints it once.
    auto *patch = new CountedPatch(card.view->glass());
    patch->setGeometry(20, 70, 30, 20);
    patch->show();
    card.window.show();
    QCoreApplication::processEvents();
    patch->paints = 0;

    patch->update();
    card.presentation.setVisible(true);
    for (double at = 0; at < 1; at += PanelPop::frameInterval) {
        card.scheduler.advance(PanelPop::frameInterval);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(card.view->drawsStill());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(patch->paints, 1);
}

// The last frame of the pop-in is the first one at or past the spring's settle time, and the
// live card takes over in it, not a frame later.
TEST(PanelCardView, TheStillsLastFrameAtRestIsTheLiveCardsPicture)
{
    Card live;
    live.window.show();
    live.popIn();
    const QImage resting = live.shot(QStringLiteral("card-live-resting"));

    // The frame that reaches the settle time is the still's, drawn from the card and its shadow.
    Card still;
    still.window.show();
    still.presentation.setVisible(true);
    still.scheduler.advance(PanelPop::springSettleTime() + PanelPop::timeTolerance);
    ASSERT_FALSE(still.view->pop().isAnimating());
    ASSERT_TRUE(still.view->drawsStill());
    const QImage handedOver = still.window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(still.view->drawsStill());

    ASSERT_EQ(handedOver.size(), resting.size());
    EXPECT_LE(test::worstChannelDistance(handedOver, resting), 2);
}

TEST(PanelCardView, TheLiveCardTakesOverInTheFrameThatReachesTheSettleTime)
{
    Card card;
    card.window.show();
    card.presentation.setVisible(true);
    const int frames = int(std::ceil(PanelPop::springSettleTime() / PanelPop::frameInterval));
    for (int frame = 1; frame < frames; ++frame)
        card.scheduler.advance(PanelPop::frameInterval);
    QCoreApplication::processEvents();
    EXPECT_TRUE(card.view->pop().isAnimating());
    EXPECT_TRUE(card.view->drawsStill());

    card.scheduler.advance(PanelPop::frameInterval);
    QCoreApplication::processEvents();
    EXPECT_FALSE(card.view->pop().isAnimating());
    EXPECT_FALSE(card.view->drawsStill());
    EXPECT_EQ(card.scheduler.pendingCount(), 0u);
}

TEST(PanelCardView, AThemeChangeEmptiesTheImageCache)
{
    Card card;
    SymbolIcon::render(QStringLiteral("globe"), 20, Qt::white);
    ASSERT_GT(PanelImageCache::shared().count(), 0);
    card.themeStore.setTheme(PanelTheme::clay);
    EXPECT_EQ(PanelImageCache::shared().count(), 0);
}

// The gate card's kind of button: its hover fade repaints the button and its glow, not the card
// around them.
TEST(PanelCardView, AHoveredButtonRepaintsItsOwnPlaceNotTheCard)
{
    Card card;
    card.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window));
    card.popIn();
    QCoreApplication::processEvents();
    ASSERT_FALSE(card.view->drawsStill());

    PaintedRegion painted(*card.view->viewport());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(card.button, &enter);
    for (int frame = 0; frame < 20; ++frame) {
        card.scheduler.advance(PanelPop::frameInterval);
        QCoreApplication::processEvents();
    }
    const QRect buttonInView =
        card.view->mapFromScene(card.view->card()->mapToScene(QRectF(card.button->mapTo(card.view->glass(), QPoint(0, 0)), card.button->size())))
            .boundingRect();
    ASSERT_FALSE(painted.region.isEmpty());
    const int spread = PanelGlow::spread + 2;
    EXPECT_TRUE(buttonInView.adjusted(-spread, -spread, spread, spread).contains(painted.region.boundingRect()))
        << "painted " << painted.region.boundingRect().x() << "," << painted.region.boundingRect().y() << " "
        << painted.region.boundingRect().width() << "x" << painted.region.boundingRect().height();
}

namespace {

// A launcher-sized card in a floating window, with or without a compositing manager.
struct FloatingCard {
    ManualScheduler scheduler;
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    PanelPresentation presentation;
    platform::FloatingWindow window{{platform::FloatingWindow::Level::normal, false, true, false}};
    PanelCardView *view;

    explicit FloatingCard(QSize windowSize)
    {
        view = new PanelCardView(themeStore, presentation, scheduler, new QWidget, {QSize(1200, 600), 18, [] { return false; }}, &window);
        auto *fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
        window.resize(windowSize);
        window.show();
    }
};

// Restores the compositing manager the other tests expect.
struct CompositorPresence {
    explicit CompositorPresence(bool present) { platform::CompositorWatch::shared().setPresent(present); }
    ~CompositorPresence() { platform::CompositorWatch::shared().setPresent(true); }
};

} // namespace

// Late in the spring the card's edges move by less than a pixel a frame: such frames are not
// drawn, nor is the window cut anew for them. A frame repaints where the card was and is, not
// the whole window.
TEST(PanelCardView, APopInDrawsOnlyFramesThatMoveTheCardAPixelAndOnlyWhereItIs)
{
    struct Case {
        const char *name;
        bool compositor;
        QSize window;
    };
    for (const Case &setting : {Case{"without a compositing manager", false, QSize(1200, 600)}, Case{"composited", true, QSize(1264, 664)}}) {
        SCOPED_TRACE(setting.name);
        CompositorPresence presence(setting.compositor);
        FloatingCard card(setting.window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window));
        ASSERT_EQ(card.window.drawsOpaque(), !setting.compositor);
        QCoreApplication::processEvents();

        PaintedRegion viewport(*card.view->viewport());
        PaintedRegion window(card.window);
        card.presentation.setVisible(true);
        int ticks = 0, drawn = 0, cuts = 0;
        QRegion early;
        QRegion mask = card.window.mask();
        while (card.view->pop().isAnimating() || ticks == 0) {
            viewport.region = window.region = QRegion();
            card.scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
            ++ticks;
            drawn += !viewport.region.isEmpty();
            cuts += card.window.mask() != mask;
            mask = card.window.mask();
            // After the first frame, while the card is well inside its resting size.
            if (ticks > 1 && card.view->pop().scale() < 0.95)
                early += window.region;
        }
        SCOPED_TRACE(testing::Message() << drawn << " of " << ticks << " frames drawn");
        EXPECT_GE(ticks, 50);
        EXPECT_LE(drawn, ticks / 2);
        EXPECT_GE(drawn, 15);
        EXPECT_LE(cuts, drawn);
        ASSERT_FALSE(early.isEmpty());
        EXPECT_FALSE(early.contains(QPoint(2, 2))) << "the window's corner, outside the card";
        EXPECT_FALSE(card.view->drawsStill());
    }
}

// Without a compositing manager the fade-out runs as scale alone: when it ends, the window shows
// its last frame until it goes, not the bare ground in the card's outline.
TEST(PanelCardView, AnOpaqueCardFadedOutKeepsItsLastFrameUntilTheWindowGoes)
{
    CompositorPresence presence(false);
    FloatingCard card(QSize(1200, 600));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window));
    ASSERT_TRUE(card.window.drawsOpaque());
    const auto run = [&card] {
        for (int ticks = 0; card.view->pop().isAnimating() || ticks == 0; ++ticks) {
            card.scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
    };
    card.presentation.setVisible(true);
    run();

    card.presentation.setVisible(false);
    QImage last;
    while (card.view->pop().isAnimating()) {
        last = card.window.grab().toImage();
        card.scheduler.advance(PanelPop::frameInterval);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(card.view->pop().opacity(), 0);
    EXPECT_EQ(card.window.grab().toImage(), last) << "the faded card's place shows the ground alone";
}

namespace {

// `shown` and `live` differ at a pixel the window lets through.
std::optional<QPoint> firstDifference(const QImage &shown, const QImage &live, const QRegion &through)
{
    for (const QRect &rect : through)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (shown.pixel(x, y) != live.pixel(x, y))
                    return QPoint(x, y);
    return std::nullopt;
}

// The launcher's keyboard, or a glass card with a labelled button, in a floating window.
struct ShownCard : LauncherStores {
    ManualScheduler scheduler;
    PanelPresentation presentation;
    platform::FloatingWindow window{{platform::FloatingWindow::Level::normal, false, true, false}};
    QWidget *content;
    PanelCardView *view;

    explicit ShownCard(bool launcher)
    {
        std::optional<QSize> glass;
        if (launcher) {
            content = new KeyboardPanelView(session, themeStore, scheduler, {});
        } else {
            content = new QWidget;
            auto *layout = new QVBoxLayout(content);
            layout->setContentsMargins(0, 30, 0, 0);
            // Text right on the glass, as a panel's header has it, and a button's.
            auto *title = new QLabel(QStringLiteral("Authenticator"));
            QFont font;
            font.setFamilies({QStringLiteral("Inter")});
            font.setPixelSize(15);
            title->setFont(font);
            title->setPalette(QPalette(Qt::white, Qt::white, Qt::white, Qt::white, Qt::white, Qt::white, Qt::white));
            layout->addWidget(title, 0, Qt::AlignHCenter | Qt::AlignTop);
            layout->addWidget(new PanelPrimaryButton(QStringLiteral("Continue"), std::nullopt, PanelInk::accent(), Qt::white, [] {}, scheduler), 0,
                              Qt::AlignHCenter | Qt::AlignTop);
            layout->addStretch();
            glass = QSize(320, 200);
        }
        view = new PanelCardView(themeStore, presentation, scheduler, content, {glass, 18, [] { return false; }}, &window);
        auto *fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
        window.resize((launcher ? content->size() : *glass) + QSize(64, 64));
        window.show();
    }
};

} // namespace

// The pop-in ends on its still, and the live widgets take over without drawing: the still is
// the very picture they draw at rest, so a part they repaint later (a hovered key) fits in.
TEST(PanelCardView, AShowEndsOnTheStillWithoutDrawingTheContentAndTheStillIsTheLiveContentsPicture)
{
    struct Case {
        const char *name;
        bool launcher;
        bool compositor;
    };
    for (const Case &setting : {Case{"launcher, bare", true, false}, Case{"launcher, composited", true, true},
                                Case{"glass card, bare", false, false}, Case{"glass card, composited", false, true}}) {
        SCOPED_TRACE(setting.name);
        CompositorPresence presence(setting.compositor);
        ShownCard card(setting.launcher);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window));
        ASSERT_EQ(card.window.drawsOpaque(), !setting.compositor);
        QCoreApplication::processEvents();

        card.presentation.setVisible(true);
        card.scheduler.advance(PanelPop::frameInterval);
        QCoreApplication::processEvents();
        ASSERT_TRUE(card.view->drawsStill());
        TreePaints content(*card.content);
        while (card.view->pop().isAnimating()) {
            card.scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(card.view->drawsStill());
        EXPECT_EQ(content.paints, 0) << "the live content drew again at the end of the show";

        const QImage live = card.window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

        // Shown again, the last frame of the pop-in is drawn from the still kept.
        card.presentation.setVisible(false);
        while (card.view->pop().isAnimating()) {
            card.scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
        card.presentation.setVisible(true);
        do {
            card.scheduler.advance(PanelPop::frameInterval);
            if (card.view->pop().isAnimating())
                QCoreApplication::processEvents();
        } while (card.view->pop().isAnimating());
        ASSERT_TRUE(card.view->drawsStill());
        const QImage still = card.window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(card.view->drawsStill());
        const QString name = QString::fromLatin1(setting.name).replace(QStringLiteral(", "), QStringLiteral("-")).replace(' ', '-');
        Snapshot::keep(still, QStringLiteral("card-rest-still-") + name);
        Snapshot::keep(live, QStringLiteral("card-rest-live-") + name);
        const QRegion through = card.window.mask().isEmpty() ? QRegion(card.window.rect()) : card.window.mask();
        const std::optional<QPoint> at = firstDifference(still, live, through);
        EXPECT_FALSE(at) << "first at " << at->x() << "," << at->y() << ": still " << std::hex << still.pixel(*at) << ", live " << live.pixel(*at);
    }
}

// The windows a panel's widgets open themselves, Qt's edit menus above all, show over the
// desktop: drawn inside the scene they would be cut off at the card's edge.
TEST(PanelCardView, AMenuOneOfItsWidgetsOpensIsAWindowOfItsOwn)
{
    ManualScheduler scheduler;
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    PanelPresentation presentation;
    auto *content = new QWidget;
    auto *field = new QLineEdit(content);
    QWidget window;
    auto *view = new PanelCardView(themeStore, presentation, scheduler, content, {QSize(200, 150), 18, [] { return true; }}, &window);
    test::fillCardWindow(window, view, QSize(264, 214));
    window.show();
    const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    menu->popup(window.mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(menu->graphicsProxyWidget(), nullptr);
    EXPECT_TRUE(menu->isVisible());
}
