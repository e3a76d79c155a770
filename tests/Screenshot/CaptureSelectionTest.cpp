#include "DAVev/Screenshot/CaptureSelection.h"
#include "DAVev/Screenshot/Loupe.h"
#include "DAVev/Screenshot/SizeReadout.h"

#include <gtest/gtest.h>

using namespace tavrix;
using Drag = CaptureSelection::DragKind;

namespace {

struct Recorder {
    explicit Recorder(CaptureSelection &selection)
    {
        selection.onSelectionRectChanged = [this](const QRectF &rect) { calls << QStringLiteral("rect %1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()); };
        selection.onSelectionCommitted = [this] { calls << QStringLiteral("committed"); };
        selection.onDoubleClickCopy = [this] { calls << QStringLiteral("copy"); };
        selection.onWindowPicked = [this](const PickableWindow &window) { calls << QStringLiteral("picked %1").arg(window.id); };
    }
    QStringList calls;
};

void dragOut(CaptureSelection &selection, QPointF from, QPointF to)
{
    selection.mouseDown(from, 1, true);
    selection.mouseDragged((from + to) / 2);
    selection.mouseDragged(to);
    selection.mouseUp(to);
}

} // namespace

TEST(CaptureSelection, ADraggedRegionIsNormalisedAndReportedOnceOnRelease)
{
    CaptureSelection selection;
    Recorder recorder(selection);
    selection.mouseDown({300, 200}, 1, true);
    selection.mouseDragged({100, 50});
    EXPECT_EQ(selection.selection(), QRectF(100, 50, 200, 150));
    EXPECT_TRUE(recorder.calls.isEmpty()) << "nothing is reported while drawing";
    selection.mouseUp({100, 50});
    EXPECT_EQ(selection.mode(), CaptureSelection::Mode::annotating);
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("rect 100,50,200,150"), QStringLiteral("committed")}));
}

TEST(CaptureSelection, TwoPointsOrLessInEitherDirectionStaysSelecting)
{
    for (const QPointF to : {QPointF(102, 300), QPointF(300, 102), QPointF(102, 102)}) {
        CaptureSelection selection;
        Recorder recorder(selection);
        dragOut(selection, {100, 100}, to);
        EXPECT_EQ(selection.mode(), CaptureSelection::Mode::selecting);
        EXPECT_TRUE(recorder.calls.isEmpty());
    }
    CaptureSelection justAbove;
    dragOut(justAbove, {100, 100}, {102.5, 102.5});
    EXPECT_EQ(justAbove.mode(), CaptureSelection::Mode::annotating);
}

TEST(CaptureSelection, WindowPicking)
{
    const PickableWindow front{1, QRectF(100, 100, 200, 200)};
    const PickableWindow back{2, QRectF(50, 50, 400, 400)};
    CaptureSelection selection;
    Recorder recorder(selection);
    selection.pickableWindows = {front, back};

    selection.mouseMoved({150, 150});
    EXPECT_EQ(selection.hoverWindow(), front);
    selection.mouseMoved({60, 60});
    EXPECT_EQ(selection.hoverWindow(), back);
    selection.mouseMoved({10, 10});
    EXPECT_EQ(selection.hoverWindow(), std::nullopt);

    // A click that moves less than 4 points picks the front-most window under it.
    selection.mouseDown({150, 150}, 1, true);
    EXPECT_FALSE(selection.mouseUp({152, 152}));
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("picked 1")});
    selection.mouseDown({10, 10}, 1, true);
    EXPECT_TRUE(selection.mouseUp({10, 11}));
    EXPECT_EQ(recorder.calls.size(), 1) << "outside every window nothing is picked";
    selection.mouseDown({150, 150}, 1, true);
    selection.mouseDragged({150, 154});
    selection.mouseUp({150, 154});
    EXPECT_EQ(recorder.calls.size(), 1) << "4 points or more is not a click";
    EXPECT_EQ(selection.mode(), CaptureSelection::Mode::selecting);

    // After a tiny drag the selection is no longer zero: no hover until the next press.
    selection.mouseMoved({150, 150});
    EXPECT_EQ(selection.hoverWindow(), std::nullopt);
    selection.mouseDown({150, 150}, 1, true);
    selection.mouseMoved({150, 150});
    EXPECT_EQ(selection.hoverWindow(), front);
}

TEST(CaptureSelection, HandlesMoveTheirOwnEdges)
{
    const QRectF region(100, 100, 200, 100);
    EXPECT_EQ(CaptureSelection::handlePositions(region),
              (std::array<QPointF, 8>{{{100, 100}, {200, 100}, {300, 100}, {100, 150}, {300, 150}, {100, 200}, {200, 200}, {300, 200}}}));
    const QPointF to(120, 90);
    const QRectF expected[] = {
        {120, 90, 180, 110}, {100, 90, 200, 110}, {100, 90, 20, 110}, {120, 100, 180, 100},
        {100, 100, 20, 100}, {120, 90, 180, 10},  {100, 90, 200, 10}, {100, 90, 20, 10},
    };
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(CaptureSelection::resized(region, n, to), expected[n]) << "handle " << n;
}

TEST(CaptureSelection, ResizeMoveAndDoubleClickOnACommittedRegion)
{
    CaptureSelection selection;
    Recorder recorder(selection);
    selection.commitSelection(QRectF(100, 100, 200, 100));
    recorder.calls.clear();

    // Within 7 points of handle 7 only; dragged past handle 0 the region flips.
    selection.mouseDown({304, 205}, 1, true);
    EXPECT_EQ(selection.drag().kind, Drag::regionResize);
    EXPECT_EQ(selection.drag().handle, 7);
    selection.mouseDragged({50, 60});
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("rect 50,60,50,40"));
    selection.mouseUp({50, 60});
    EXPECT_EQ(selection.selection(), QRectF(50, 60, 50, 40));

    // A move is not clamped to the canvas.
    selection.mouseDown({70, 80}, 1, true);
    EXPECT_EQ(selection.drag().kind, Drag::region);
    selection.mouseDragged({10, 0});
    EXPECT_EQ(selection.selection(), QRectF(-10, -20, 50, 40));
    selection.mouseUp({10, 0});

    recorder.calls.clear();
    selection.mouseDown({0, 0}, 2, true);
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("copy")});
    EXPECT_EQ(selection.drag().kind, Drag::none);
    selection.mouseDown({200, 200}, 2, true);
    EXPECT_EQ(recorder.calls.size(), 1) << "outside the region a double click is an ordinary press";
}

TEST(SizeReadout, TextAndPlacement)
{
    EXPECT_EQ(SizeReadout::text(QRectF(0, 0, 100.6, 50.4), 2, 2), QStringLiteral("201 \u00D7 100"));
    const QRectF bounds(0, 0, 800, 500);
    const QSizeF text(60, 14);
    EXPECT_EQ(SizeReadout::textOrigin(QRectF(100, 100, 200, 100), text, bounds), QPointF(100, 206));
    // 481 + 14 + 6 > 500: below the region.
    EXPECT_EQ(SizeReadout::textOrigin(QRectF(100, 280, 200, 195), text, bounds), QPointF(100, 256));
}

TEST(Loupe, ReadingOfThePixelUnderThePointer)
{
    QImage still(1600, 1000, QImage::Format_RGB32);
    still.fill(qRgb(0, 0, 0));
    still.setPixel(812, 340, qRgb(255, 128, 0));
    still.setPixel(1599, 0, qRgb(1, 2, 3));
    const QSizeF canvas(800, 500);
    const QSizeF pixels(1600, 1000);
    EXPECT_EQ(Loupe::read({406, 330}, canvas, pixels, still).text, QStringLiteral("812,340  R255 G128 B0"));
    // Printed unclamped, sampled clamped.
    EXPECT_EQ(Loupe::read({805, 502}, canvas, pixels, still).text, QStringLiteral("1610,-4  R1 G2 B3"));
    const Loupe::Reading none = Loupe::read({406, 330}, canvas, pixels, QImage());
    EXPECT_EQ(none.text, QStringLiteral("812,340  \u2014"));
    EXPECT_EQ(none.swatch, QColor(Qt::black));
}

TEST(Loupe, Placement)
{
    const QRectF bounds(0, 0, 800, 500);
    const double w = Loupe::stripWidth(100); // 132
    EXPECT_EQ(Loupe::stripWidth(60), 124);
    const struct {
        const char *name;
        QPointF mouse;
        QPointF origin;
    } cases[] = {
        {"right of and above the pointer", {100, 100}, {118, 118}},
        {"flips left when mx > maxX - w - 22", {800 - w - 21, 100}, {800 - w - 21 - w - 18, 118}},
        {"stays right at the limit", {800 - w - 22, 100}, {800 - w - 4, 118}},
        {"flips below when my > maxY - 146", {100, 355}, {118, 213}},
        {"pushed up near the bottom", {100, 2}, {118, 24}},
        {"near the left edge", {2, 100}, {20, 118}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Loupe::origin(c.mouse, w, bounds), c.origin) << c.name;
    EXPECT_EQ(Loupe::origin({100, 100}, 900, bounds), QPointF(800 - 900 - 4, 118)) << "too wide: the maxX clamp wins";
}
