#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/Loupe.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "DAVev/Screenshot/ResizableTextBox.h"

#include <QPlainTextEdit>
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

QImage flatGrey(QSize size, double ratio)
{
    QImage still(size * ratio, QImage::Format_RGB32);
    still.fill(qRgb(128, 128, 128));
    still.setDevicePixelRatio(ratio);
    return still;
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class InlineCaptureViewTest : public ::testing::Test {
protected:
    // Canvas point → widget point, for a canvas 300 points high.
    static QPoint at(double x, double y) { return QPoint(int(x), int(300 - y)); }

    static void drag(InlineCaptureView &target, QPointF from, QPointF to)
    {
        QTest::mousePress(&target, Qt::LeftButton, {}, at(from.x(), from.y()));
        QMouseEvent move(QEvent::MouseMove, at(to.x(), to.y()), target.mapToGlobal(at(to.x(), to.y())), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &move);
        QTest::mouseRelease(&target, Qt::LeftButton, {}, at(to.x(), to.y()));
    }

    QRgb pixel(const QImage &image, double x, double y) const { return image.pixel(int(x), int(300 - y)); }

    test::ManualScheduler scheduler;
    InlineCaptureView view{flatGrey(QSize(400, 300), 1), scheduler};
};

} // namespace

TEST_F(InlineCaptureViewTest, DimmingBeforeAndAroundTheRegion)
{
    EXPECT_EQ(qRed(pixel(view.grab().toImage(), 50, 50)), 128) << "no dimming unless asked";
    view.dimsBeforeSelection = true;
    EXPECT_EQ(qRed(pixel(view.grab().toImage(), 50, 50)), 92);

    drag(view, {100, 100}, {200, 150});
    ASSERT_TRUE(view.hasSelection());
    const QImage image = view.grab().toImage();
    EXPECT_EQ(qRed(pixel(image, 50, 50)), 70) << "outside the region";
    EXPECT_EQ(qRed(pixel(image, 150, 125)), 128) << "inside the region";
}

TEST_F(InlineCaptureViewTest, AHoveredWindowShowsUndimmedWithAnAccentFrame)
{
    view.dimsBeforeSelection = true;
    view.setPickableWindows({{5, QRectF(100, 100, 100, 80)}});
    QMouseEvent move(QEvent::MouseMove, at(150, 140), view.mapToGlobal(at(150, 140)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(qRed(pixel(image, 130, 110)), 128);
    EXPECT_EQ(qRed(pixel(image, 50, 50)), 92);
    EXPECT_EQ(pixel(image, 101.5, 140), PanelInk::accent().rgb()) << "3 wide, inset 1.5";
}

TEST_F(InlineCaptureViewTest, ReleasingARegionCommitsAndReportsItInGlobalPoints)
{
    auto *canvas = new InlineCaptureView(flatGrey(QSize(400, 300), 1), scheduler);
    OverlayWindow overlay(canvas, QRect(0, 0, 400, 300));
    InlineCaptureView &view = *canvas;
    QStringList calls;
    view.onSelectionRectChanged = [&](const QRectF &r) {
        calls << QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    view.onSelectionCommitted = [&] { calls << QStringLiteral("committed"); };
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(view.cursor().hotSpot(), QPoint(15, 15));
    drag(view, {100, 100}, {200, 150});
    EXPECT_TRUE(view.isAnnotating());
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    // The primary screen of the offscreen platform is the flip's reference.
    const double bottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
    EXPECT_EQ(calls, (QStringList{QStringLiteral("100,%1,100,50").arg(bottom - 300 + 100), QStringLiteral("committed")}));
}

TEST_F(InlineCaptureViewTest, ImageModeReportsOnTheNextTurnOnlyWhileTheCanvasLives)
{
    int commits = 0;
    auto *canvas = new InlineCaptureView(flatGrey(QSize(400, 300), 2), scheduler);
    canvas->onSelectionCommitted = [&] { ++commits; };
    canvas->enterImageMode();
    EXPECT_EQ(canvas->selection(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(commits, 0);
    scheduler.runPending();
    EXPECT_EQ(commits, 1);

    canvas->enterImageMode();
    delete canvas;
    scheduler.runPending();
    EXPECT_EQ(commits, 1);
}

TEST_F(InlineCaptureViewTest, EscapeLeavesADrawingToolFirstThenCancels)
{
    int cancels = 0;
    int moveRequests = 0;
    view.onCancel = [&] { ++cancels; };
    view.onRequestMoveTool = [&] { ++moveRequests; };
    view.setTool(CaptureTool::pen);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.tool(), CaptureTool::move);
    EXPECT_EQ((std::pair{cancels, moveRequests}), (std::pair{0, 1}));
    EXPECT_TRUE(view.handleEscape());
    EXPECT_EQ(cancels, 1);
}

TEST_F(InlineCaptureViewTest, TheSameCountdownTwiceRepaintsOnce)
{
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.show();
    QCoreApplication::processEvents();
    const int before = counter.paints;
    view.setCountdown(3);
    QCoreApplication::processEvents();
    view.setCountdown(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, before + 1);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(qRed(pixel(image, 200, 150 - 50)), 64) << "a disc of black at 0.5 around the bounds' centre";
    EXPECT_EQ(qRed(pixel(image, 200, 150 - 60)), 128);
}

TEST_F(InlineCaptureViewTest, AStillAtRatioTwoPaintsOneToOne)
{
    QImage still(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            still.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    still.setDevicePixelRatio(2);
    InlineCaptureView sharp(still, scheduler);
    EXPECT_EQ(sharp.size(), QSize(400, 300));
    EXPECT_EQ(sharp.pixelScale(), 2);
    QPixmap target(800, 600);
    target.setDevicePixelRatio(2);
    sharp.render(&target);
    EXPECT_EQ(target.toImage().convertToFormat(QImage::Format_RGB32), still.convertToFormat(QImage::Format_RGB32));
}

namespace {

QImage patterned(QSize size, double ratio)
{
    QImage still(size * ratio, QImage::Format_RGB32);
    for (int y = 0; y < still.height(); ++y)
        for (int x = 0; x < still.width(); ++x)
            still.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    still.setDevicePixelRatio(ratio);
    return still;
}

} // namespace

TEST_F(InlineCaptureViewTest, TheSavedImageIsWhatTheCanvasShows)
{
    InlineCaptureView canvas(patterned(QSize(400, 300), 2), scheduler);
    canvas.onRequestMoveTool = [&] { canvas.setTool(CaptureTool::move); };
    canvas.commitSelection(QRectF(50, 50, 300, 200));
    const auto drawWith = [&](CaptureTool tool, QPointF from, QPointF to) {
        canvas.setTool(tool);
        drag(canvas, from, to);
    };
    canvas.setStrokeColor(RGBAColor::orange);
    drawWith(CaptureTool::spotlight, {60, 60}, {200, 160});
    drawWith(CaptureTool::mosaic, {220, 60}, {330, 120});
    drawWith(CaptureTool::rectangle, {70, 70}, {150, 130});
    canvas.setFillMode(true);
    drawWith(CaptureTool::ellipse, {160, 70}, {210, 110});
    drawWith(CaptureTool::arrow, {80, 200}, {180, 160});
    canvas.setTool(CaptureTool::pen);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, at(230, 200));
    for (const QPointF step : {QPointF(250, 220), QPointF(270, 190), QPointF(300, 230)}) {
        QMouseEvent move(QEvent::MouseMove, at(step.x(), step.y()), canvas.mapToGlobal(at(step.x(), step.y())), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &move);
    }
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, at(300, 230));
    drawWith(CaptureTool::callout, {230, 130}, {300, 150});
    ASSERT_NE(canvas.editBox(), nullptr);
    QTest::keyClicks(canvas.editBox()->textView(), QStringLiteral("Hi"));
    QTest::keyClick(canvas.editBox()->textView(), Qt::Key_Escape);
    canvas.setTool(CaptureTool::text);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, at(70, 245));
    QTest::keyClicks(canvas.editBox()->textView(), QStringLiteral("Tavrix"));
    canvas.setTool(CaptureTool::rectangle); // commits; no handles on screen
    ASSERT_EQ(canvas.annotations().objects().size(), 8u);

    QPixmap screen(800, 600);
    screen.setDevicePixelRatio(2);
    canvas.render(&screen);
    const QImage shown = screen.toImage().convertToFormat(QImage::Format_RGB32);
    const std::optional<QImage> saved = canvas.renderResult();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), QSize(600, 400));
    const QImage result = saved->convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 2; y < 398; ++y)
        for (int x = 2; x < 598; ++x)
            differing += result.pixel(x, y) != shown.pixel(100 + x, 100 + y);
    EXPECT_EQ(differing, 0);
}

TEST_F(InlineCaptureViewTest, RenderingRoundsTheRegionAndCommitsTheEditorFirst)
{
    InlineCaptureView canvas(flatGrey(QSize(400, 300), 2), scheduler);
    canvas.commitSelection(QRectF(10.3, 10.3, 10.2, 10.2));
    EXPECT_EQ(canvas.renderResult()->size(), QSize(20, 20));
    EXPECT_EQ(canvas.renderBaseSelection()->size(), QSize(21, 21)) << "expanded outwards to whole pixels";
    canvas.commitSelection(QRectF(0, 0, 10.25, 10.25));
    EXPECT_EQ(canvas.renderResult()->size(), QSize(21, 21)) << "halves away from zero";
    canvas.commitSelection(QRectF(0, 0, 2, 50));
    EXPECT_FALSE(canvas.renderResult());
    EXPECT_FALSE(canvas.renderBaseSelection());

    canvas.commitSelection(QRectF(50, 50, 300, 200));
    canvas.setTool(CaptureTool::text);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, at(100, 200));
    QTest::keyClicks(canvas.editBox()->textView(), QStringLiteral("abc"));
    EXPECT_TRUE(canvas.renderBaseSelection());
    EXPECT_NE(canvas.editBox(), nullptr) << "the plain crop leaves the editor open";
    canvas.renderResult();
    EXPECT_EQ(canvas.editBox(), nullptr);
    EXPECT_EQ(canvas.annotations().objects().back().text, QStringLiteral("abc"));
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, at(100, 120));
    ASSERT_NE(canvas.editBox(), nullptr);
    canvas.renderResult();
    EXPECT_EQ(canvas.annotations().objects().size(), 1u) << "an empty new text is dropped";
}

TEST_F(InlineCaptureViewTest, HandlesShowWithTheMoveToolAndASelectionIsMarked)
{
    view.commitSelection(QRectF(100, 100, 200, 150));
    const QColor white(Qt::white);
    EXPECT_EQ(view.grab().toImage().pixelColor(at(100, 100)), white) << "handle 0";
    view.setTool(CaptureTool::rectangle);
    EXPECT_NE(view.grab().toImage().pixelColor(at(100, 100)), white);
    drag(view, {150, 150}, {200, 200});
    view.setTool(CaptureTool::move);
    QTest::mouseClick(&view, Qt::LeftButton, {}, at(150, 175));
    ASSERT_TRUE(view.annotations().selectedID());
    const QImage image = view.grab().toImage();
    int accent = 0;
    for (int x = 148; x < 202; ++x) {
        const QColor mark = image.pixelColor(at(x, 203));
        accent += mark.blue() - mark.red() > 30;
    }
    EXPECT_GT(accent, 20) << "dashes of the mark 3 outside the record";
    EXPECT_LT(accent, 40) << "with gaps";

    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(view.annotations().objects().empty());
    view.undoLast();
    EXPECT_EQ(view.annotations().objects().size(), 1u);
}

TEST_F(InlineCaptureViewTest, TypedTextEndsWithEscapeInTheMoveTool)
{
    int cancels = 0;
    view.onCancel = [&] { ++cancels; };
    view.onRequestMoveTool = [&] { view.setTool(CaptureTool::move); };
    view.show();
    view.commitSelection(QRectF(50, 50, 300, 200));
    view.setTool(CaptureTool::text);
    QTest::mouseClick(&view, Qt::LeftButton, {}, at(100, 200));
    ASSERT_NE(view.editBox(), nullptr);
    EXPECT_EQ(view.editBox()->textFrame(), QRectF(100, 140, 220, 60));
    QTest::keyClicks(view.editBox()->textView(), QStringLiteral("Tavrix"));
    QTest::keyClick(view.editBox()->textView(), Qt::Key_Escape);
    EXPECT_EQ(view.editBox(), nullptr);
    EXPECT_EQ(view.tool(), CaptureTool::move);
    EXPECT_EQ(view.annotations().objects().back().text, QStringLiteral("Tavrix"));
    EXPECT_EQ(cancels, 0);
    view.handleEscape();
    EXPECT_EQ(cancels, 1);
}

TEST_F(InlineCaptureViewTest, TheLoupesEdgeShowsOverWhite)
{
    QImage white(QSize(400, 300), QImage::Format_RGB32);
    white.fill(Qt::white);
    InlineCaptureView canvas(white, scheduler);
    QMouseEvent move(QEvent::MouseMove, at(100, 100), canvas.mapToGlobal(at(100, 100)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    const QImage image = canvas.grab().toImage();
    // The lens sits 18 above and right of the pointer.
    const QRectF lens(QPointF(118, 118), QSizeF(Loupe::side, Loupe::side));
    const auto darkNear = [&](QPointF point) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (qGray(pixel(image, point.x() + dx, point.y() + dy)) < 200)
                    return true;
        return false;
    };
    for (const QPointF edge : {QPointF(lens.left() - 1, lens.center().y()), QPointF(lens.right() + 1, lens.center().y()),
                               QPointF(lens.center().x(), lens.top() - 1), QPointF(lens.center().x(), lens.bottom() + 1)})
        EXPECT_TRUE(darkNear(edge)) << "the loupe's edge at " << edge.x() << "," << edge.y() << " is white on white";
}
