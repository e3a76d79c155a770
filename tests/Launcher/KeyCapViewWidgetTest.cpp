#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Launcher/FeatureCatalog.h"
#include "DAVev/Launcher/KeyCapView.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelPop.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tavrix;
using tavrix::test::Snapshot;

namespace {

Binding binding(const QString &token, ActionRef action, const QString &label)
{
    return Binding{QUuid::createUuid(), KeyChord::optionOnly(token), std::move(action), label, true};
}

struct Calls {
    QList<Binding> runs;
    QStringList binds, rebinds, deletes;
    QList<QPair<QString, QString>> swaps;

    KeyCapView::Callbacks callbacks()
    {
        return {[this](const Binding &b) { runs << b; }, [this](const QString &t) { binds << t; }, [this](const QString &t) { rebinds << t; },
                [this](const QString &t) { deletes << t; }, [this](const QString &a, const QString &b) { swaps << qMakePair(a, b); }};
    }
};

// Caps live in a host, as in the keyboard: the hovered look is drawn by a sibling above them.
struct Host {
    QWidget widget;
    Calls calls;
    PanelPalette palette = PanelPalette::make(PanelTheme::spotlight);

    Host()
    {
        widget.resize(420, 220);
        QPalette dark;
        dark.setColor(QPalette::Window, palette.panelBottom);
        widget.setPalette(dark);
        widget.setAutoFillBackground(true);
    }

    KeyCapView &add(const QString &token, QSizeF size, std::optional<Binding> bound, QPoint at = {60, 80})
    {
        auto *cap = new KeyCapView(KeyCap{token}, size, palette, std::move(bound), calls.callbacks(), &widget);
        cap->move(at);
        cap->show();
        return *cap;
    }
};

QColor pixel(QWidget &widget, QPoint at)
{
    return widget.grab().toImage().pixelColor(at);
}

} // namespace

TEST(KeyCapView, CornerRadiusIsAShareOfTheShorterSideUpToSeventeen)
{
    EXPECT_DOUBLE_EQ(KeyCapView::cornerRadius({75, 75}), 17);
    EXPECT_DOUBLE_EQ(KeyCapView::cornerRadius({85, 85}), 17);
    EXPECT_DOUBLE_EQ(KeyCapView::cornerRadius({610, 75}), 17);
    EXPECT_NEAR(KeyCapView::cornerRadius({34, 34}), 7.718, 1e-9);
}

TEST(KeyCapView, HoverGrowsEveryCapBySixAndThreeQuarterPoints)
{
    Host host;
    KeyCapView &space = host.add("Space", {610, 75}, std::nullopt);
    EXPECT_EQ(space.hoverScale(), QSizeF(1, 1));
    space.setHovering(true);
    EXPECT_NEAR(space.hoverScale().width(), 1.011, 1e-3);
    EXPECT_NEAR(space.hoverScale().height(), 1.09, 1e-9);
}

TEST(KeyCapView, TheLiftFollowsThePointerOnASpring)
{
    Host host;
    test::ManualScheduler scheduler;
    KeyCapView &cap = host.add("Q", {75, 75}, binding("Q", ActionRef::feature("calendar"), "Calendar"));
    cap.setAnimationScheduler(&scheduler);
    cap.setHovering(true);
    EXPECT_EQ(cap.liftProgress(), 0);
    scheduler.advance(0.05);
    const double early = cap.liftProgress();
    EXPECT_GT(early, 0.1);
    EXPECT_LT(early, 1);
    scheduler.advance(0.1);
    EXPECT_GT(cap.liftProgress(), 1); // the spring overshoots
    scheduler.advance(1);
    EXPECT_EQ(cap.liftProgress(), 1);
    EXPECT_NEAR(cap.hoverScale().height(), 1.09, 1e-9);
    cap.setHovering(false);
    scheduler.advance(0.05);
    EXPECT_GT(cap.liftProgress(), 0);
    scheduler.advance(1);
    EXPECT_EQ(cap.liftProgress(), 0);
    EXPECT_EQ(cap.hoverScale(), QSizeF(1, 1));
}

namespace {

// The cap's shapes drawn live at its present lift, where the host shows it.
QImage liveLift(const KeyCapView &cap, QSize area, double ratio)
{
    QImage image((QSizeF(area) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(cap.pos(), QSizeF(cap.size()));
    const QSizeF scale = cap.hoverScale();
    painter.translate(rect.center());
    painter.scale(scale.width(), scale.height());
    painter.translate(-rect.center());
    cap.paintCap(painter, rect);
    return image;
}

struct LiftDifference {
    int compared = 0;
    int largest = 0;
    double mean = 0;
};

// Compares the host's pixels with the live shapes wherever those cover their pixel whole.
LiftDifference differenceOnOpaqueShapes(const QImage &host, const QImage &live)
{
    LiftDifference difference;
    double total = 0;
    const QImage shown = host.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < live.height(); ++y) {
        for (int x = 0; x < live.width(); ++x) {
            const QRgb expected = live.pixel(x, y);
            if (qAlpha(expected) != 255)
                continue;
            const QRgb got = shown.pixel(x, y);
            const int worst = std::max({std::abs(qRed(got) - qRed(expected)), std::abs(qGreen(got) - qGreen(expected)),
                                        std::abs(qBlue(got) - qBlue(expected))});
            difference.largest = std::max(difference.largest, worst);
            total += worst;
            ++difference.compared;
        }
    }
    difference.mean = difference.compared ? total / difference.compared : 0;
    return difference;
}

} // namespace

TEST(KeyCapView, ALiftedCapLandsOnItsShapesAndItsStepsStayCloseToThem)
{
    const std::vector<std::pair<const char *, Binding>> kinds = {
        {"a feature", binding("Q", ActionRef::feature("calendar"), "Calendar")},
        {"an address", binding("Q", ActionRef::openURL("https://example.com"), "example.com")},
        {"an unknown feature", binding("Q", ActionRef::feature(FeatureID::longScreenshot), "Long shot")},
    };
    for (const auto &[kind, bound] : kinds) {
        SCOPED_TRACE(kind);
        Host host;
        test::ManualScheduler scheduler;
        KeyCapView &cap = host.add("Q", {75, 75}, bound, {150, 90});
        cap.setAnimationScheduler(&scheduler);
        const double ratio = host.widget.devicePixelRatioF();
        cap.setHovering(true);
        for (const double step : {0.03, 0.05}) {
            scheduler.advance(step);
            const LiftDifference between = differenceOnOpaqueShapes(host.widget.grab().toImage(), liveLift(cap, host.widget.size(), ratio));
            EXPECT_GT(between.compared, 3000) << "at lift " << cap.liftProgress();
            EXPECT_LT(between.mean, 4) << "at lift " << cap.liftProgress();
        }
        scheduler.advance(1);
        ASSERT_EQ(cap.liftProgress(), 1);
        const LiftDifference lifted = differenceOnOpaqueShapes(host.widget.grab().toImage(), liveLift(cap, host.widget.size(), ratio));
        EXPECT_GT(lifted.compared, 4000);
        EXPECT_EQ(lifted.largest, 0);
        // Leaving, the steps shrink the cap in its resting look.
        cap.setHovering(false);
        scheduler.advance(0.05);
        ASSERT_GT(cap.liftProgress(), 0.2);
        const LiftDifference leaving = differenceOnOpaqueShapes(host.widget.grab().toImage(), liveLift(cap, host.widget.size(), ratio));
        EXPECT_GT(leaving.compared, 3000);
        EXPECT_LT(leaving.mean, 4);
    }
}

namespace {

// Counts the paints a widget receives.
class Paints : public QObject {
public:
    explicit Paints(QWidget &widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// Late in its spring a cap moves by a fraction of a pixel a frame: those frames repaint nothing,
// while the lift's first frames still do, going up and coming down, and so does its landing on
// the lifted picture.
TEST(KeyCapView, TheLiftRepaintsOnlyFramesThatShowItOtherwise)
{
    Host host;
    test::ManualScheduler scheduler;
    KeyCapView &cap = host.add("S", {75, 75}, binding("S", ActionRef::feature(FeatureID::record), "Record"), {150, 90});
    cap.setAnimationScheduler(&scheduler);
    host.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.widget));
    QCoreApplication::processEvents();
    for (const bool hovering : {true, false}) {
        SCOPED_TRACE(hovering ? "lifting" : "coming down");
        Paints painted(host.widget);
        cap.setHovering(hovering);
        QCoreApplication::processEvents();
        int ticks = 0;
        int beforeLanding = 0;
        const double rest = hovering ? 1 : 0;
        while (cap.liftProgress() != rest && ticks < 100) {
            beforeLanding = painted.count;
            scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
            ++ticks;
        }
        SCOPED_TRACE(testing::Message() << painted.count << " paints over " << ticks << " frames");
        EXPECT_GE(ticks, 25);
        EXPECT_GE(painted.count, 4) << "the spring's first frames";
        EXPECT_LE(painted.count, 11);
        if (hovering) {
            EXPECT_GT(painted.count, beforeLanding) << "the landing";
        }
    }
}

// The launcher puts its keys at rest as it goes: no spring, and nothing drawn once it is down.
TEST(KeyCapView, AKeyPutAtRestIsDownAtOnce)
{
    Host host;
    test::ManualScheduler scheduler;
    KeyCapView &cap = host.add("S", {75, 75}, binding("S", ActionRef::feature(FeatureID::record), "Record"), {150, 90});
    cap.setAnimationScheduler(&scheduler);
    const QImage rest = host.widget.grab().toImage();
    cap.setHovering(true);
    scheduler.advance(0.05);
    ASSERT_GT(cap.liftProgress(), 0);
    cap.putAtRest();
    EXPECT_FALSE(cap.hovering());
    EXPECT_EQ(cap.liftProgress(), 0);
    EXPECT_EQ(host.widget.grab().toImage(), rest);
    scheduler.advance(1);
    EXPECT_EQ(cap.liftProgress(), 0) << "the spring stopped";
}

TEST(KeyCapView, LabelsAndTheirSizes)
{
    EXPECT_EQ(KeyCapView::capLabel("Left"), QStringLiteral("←"));
    EXPECT_EQ(KeyCapView::capLabel("Q"), "Q");
    EXPECT_EQ(KeyCapView::capLabel("Space"), L10n::string("panel.key.space"));
    EXPECT_NEAR(KeyCapView::labelFontSize("Q", 75), 21.975, 1e-9);
    EXPECT_DOUBLE_EQ(KeyCapView::labelFontSize("1", 85), 22);
    EXPECT_NEAR(KeyCapView::labelFontSize(QStringLiteral("←"), 34), 9.962, 1e-9);
    EXPECT_DOUBLE_EQ(KeyCapView::labelFontSize("Space", 75), 18);
}

TEST(KeyCapView, AClickBindsAnEmptyKeyAndRunsABoundOne)
{
    Host host;
    KeyCapView &empty = host.add("Q", {75, 75}, std::nullopt, {10, 10});
    const Binding web = binding("W", ActionRef::openURL("https://example.com"), "example.com");
    KeyCapView &bound = host.add("W", {75, 75}, web, {100, 10});
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseClick(&bound, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(host.calls.binds, QStringList{"Q"});
    ASSERT_EQ(host.calls.runs.size(), 1);
    EXPECT_EQ(host.calls.runs[0], web);
}

TEST(KeyCapView, ContextMenusOfferBindOrRebindAndDelete)
{
    Host host;
    KeyCapView &empty = host.add("Q", {75, 75}, std::nullopt);
    auto menu = empty.makeContextMenu();
    EXPECT_NE(qobject_cast<PanelMenu *>(menu.get()), nullptr) << "the menu is in the panels' look, not the desktop's";
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), L10n::string("panel.menu.bind"));
    menu->actions()[0]->trigger();

    KeyCapView &bound = host.add("W", {75, 75}, binding("W", ActionRef::feature("calendar"), "Calendar"));
    menu = bound.makeContextMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), L10n::string("panel.menu.rebind"));
    EXPECT_EQ(menu->actions()[1]->text(), L10n::string("panel.menu.delete"));
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(host.calls.binds, QStringList{"Q"});
    EXPECT_EQ(host.calls.rebinds, QStringList{"W"});
    EXPECT_EQ(host.calls.deletes, QStringList{"W"});
    EXPECT_TRUE(host.calls.runs.isEmpty());
}

TEST(KeyCapView, DropsSwapWithTheDraggedTokenFirstAndRefuseTheirOwnToken)
{
    Host host;
    KeyCapView &b = host.add("B", {75, 75}, std::nullopt);
    EXPECT_EQ(b.dragPayload()->text(), "B");
    QMimeData own;
    own.setText("B");
    EXPECT_FALSE(b.acceptDrop(own));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/x")});
    EXPECT_FALSE(b.acceptDrop(files));
    EXPECT_TRUE(host.calls.swaps.isEmpty());
    QMimeData a;
    a.setText("A");
    EXPECT_TRUE(b.acceptDrop(a));
    ASSERT_EQ(host.calls.swaps.size(), 1);
    EXPECT_EQ(host.calls.swaps[0], qMakePair(QString("A"), QString("B")));
}

TEST(KeyCapView, DisplayNamesAndAccessibility)
{
    L10n::setStoredChoice(QStringLiteral("en"));
    Host host;
    KeyCapView &feature = host.add("C", {75, 75}, binding("C", ActionRef::feature("calendar"), "Stale label"));
    EXPECT_EQ(feature.displayName(), FeatureCatalog::descriptor("calendar")->name());
    EXPECT_EQ(feature.accessibilityText(), "C, " + *feature.displayName());
    KeyCapView &unknown = host.add("L", {75, 75}, binding("L", ActionRef::feature(FeatureID::longScreenshot), "Long shot"));
    EXPECT_EQ(unknown.displayName(), QString("Long shot"));
    KeyCapView &empty = host.add("Space", {610, 75}, std::nullopt);
    EXPECT_EQ(empty.displayName(), std::nullopt);
    EXPECT_EQ(empty.accessibilityText(), "Space");
    L10n::setStoredChoice(std::nullopt);
}

TEST(KeyCapView, AnUnknownFeatureIsDrawnOnTheFallbackGradient)
{
    Host host;
    KeyCapView &cap = host.add("L", {75, 75}, binding("L", ActionRef::feature(FeatureID::longScreenshot), "Long shot"), {0, 0});
    const QImage image = Snapshot::of(cap, "keycap-unknown-feature");
    const QColor topLeft = image.pixelColor(QPoint(int(8 * image.devicePixelRatio()), int(8 * image.devicePixelRatio())));
    const QColor bottomRight = image.pixelColor(QPoint(int(66 * image.devicePixelRatio()), int(50 * image.devicePixelRatio())));
    EXPECT_NEAR(topLeft.blueF(), 0.99, 0.03);
    EXPECT_LT(topLeft.redF(), 0.05);
    EXPECT_NEAR(bottomRight.blueF(), 0.8, 0.06);
    EXPECT_LT(bottomRight.greenF(), topLeft.greenF());
}

TEST(KeyCapView, ADragRingsABoundTileButNotAnEmptyCap)
{
    Host host;
    KeyCapView &empty = host.add("Q", {75, 75}, std::nullopt, {10, 10});
    KeyCapView &bound = host.add("W", {75, 75}, binding("W", ActionRef::openURL("https://example.com"), "example.com"), {100, 10});
    const QImage emptyBefore = empty.grab().toImage();
    const QColor edgeBefore = pixel(bound, {37, 2});

    QMimeData data;
    data.setText("A");
    for (KeyCapView *cap : {&empty, &bound}) {
        QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(cap, &enter);
        EXPECT_TRUE(cap->dropTargeted());
    }
    EXPECT_EQ(empty.grab().toImage(), emptyBefore);
    const QColor ring = host.palette.ring;
    const QColor edge = pixel(bound, {37, 2});
    EXPECT_NE(edge, edgeBefore);
    EXPECT_NEAR(edge.redF(), ring.redF(), 0.05);
    EXPECT_NEAR(edge.blueF(), ring.blueF(), 0.05);
    Snapshot::of(host.widget, "keycap-drop-target");

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&bound, &leave);
    EXPECT_FALSE(bound.dropTargeted());
}

TEST(KeyCapView, TheBubbleShowsOnlyOverAHoveredBoundCap)
{
    Host host;
    KeyCapView &empty = host.add("Q", {75, 75}, std::nullopt, {40, 100});
    KeyCapView &bound = host.add("W", {75, 75}, binding("W", ActionRef::feature("calendar"), "Calendar"), {240, 100});
    const QImage rest = host.widget.grab().toImage();
    const auto bubbleArea = [&](const QImage &image, const KeyCapView &cap) {
        const double ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int((cap.x() + 37) * ratio), int((cap.y() - 25) * ratio)));
    };
    empty.setHovering(true);
    bound.setHovering(true);
    const QImage hovered = Snapshot::of(host.widget, "keycap-hovered");
    EXPECT_NEAR(bubbleArea(hovered, empty).lightnessF(), bubbleArea(rest, empty).lightnessF(), 0.03); // at most a trace of shadow
    const QColor bubble = bubbleArea(hovered, bound);
    EXPECT_NE(bubble, bubbleArea(rest, bound));
    EXPECT_GT(bubble.lightnessF(), 0.8); // spotlight's bubble is white
    bound.setHovering(false);
    EXPECT_LT(bubbleArea(host.widget.grab().toImage(), bound).lightnessF(), 0.2);
}

TEST(KeyCapView, RendersEveryKindInEveryTheme)
{
    for (PanelTheme theme : panel_theme::allCases()) {
        QWidget host;
        host.resize(760, 260);
        host.setAutoFillBackground(true);
        const PanelPalette palette = PanelPalette::make(theme);
        QPalette background;
        background.setColor(QPalette::Window, palette.panelBottom);
        host.setPalette(background);
        Calls calls;
        const std::vector<std::pair<QString, std::optional<Binding>>> caps{
            {"Q", std::nullopt},
            {"S", binding("S", ActionRef::feature(FeatureID::screenshot), "Screenshot")},
            {"W", binding("W", ActionRef::openURL("https://example.com"), "example.com")},
            {"D", binding("D", ActionRef::openFolder("~/Downloads"), "Downloads")},
            {"F", binding("F", ActionRef::openFile("/etc/hostname"), "hostname")},
            {"A", binding("A", ActionRef::launchApp("/usr/share/applications/none.desktop"), "None")},
        };
        int x = 20;
        for (const auto &[token, bound] : caps) {
            auto *cap = new KeyCapView(KeyCap{token}, {85, 85}, palette, bound, calls.callbacks(), &host);
            cap->move(x, 60);
            x += 99;
        }
        auto *space = new KeyCapView(KeyCap{"Space"}, {610, 75}, palette, std::nullopt, calls.callbacks(), &host);
        space->move(20, 160);
        auto *left = new KeyCapView(KeyCap{"Left"}, {34, 34}, palette, std::nullopt, calls.callbacks(), &host);
        left->move(660, 180);
        const QImage image = Snapshot::of(host, "keycaps-" + panel_theme::rawValue(theme));
        EXPECT_FALSE(image.isNull());
    }
}
