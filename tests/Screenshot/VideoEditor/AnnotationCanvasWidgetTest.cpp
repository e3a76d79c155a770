#include "DAVev/Screenshot/VideoEditor/AnnotationCanvas.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"
#include "tests/Support/LogCapture.h"
#include "tests/Screenshot/VideoEditor/PaintedOnBlack.h"
#include "tests/Support/QtPrinters.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using Kind = VideoAnnotation::Kind;

namespace {

constexpr QSize canvasSize{812, 457};

class AnnotationCanvasTest : public testing::Test {
protected:
    AnnotationCanvasTest()
    {
        canvas.resize(canvasSize);
        canvas.show();
    }

    QPoint at(QPointF normalised) const
    {
        return QPoint(int(std::lround(normalised.x() * canvasSize.width())), int(std::lround(normalised.y() * canvasSize.height())));
    }
    // A left-button drag through points in canvas coordinates.
    void drag(QPoint from, std::vector<QPoint> path)
    {
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        for (const QPoint point : path)
            QTest::mouseMove(&canvas, point);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, path.empty() ? from : path.back());
    }
    // Presses, moves and releases at fractional positions, as a pointer between pixels reports.
    void dragExactly(QPointF from, std::vector<QPointF> path)
    {
        const auto send = [this](QEvent::Type type, QPointF position, Qt::MouseButtons buttons) {
            QMouseEvent event(type, position, canvas.mapToGlobal(position), Qt::LeftButton, buttons, {});
            QApplication::sendEvent(&canvas, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (const QPointF point : path)
            send(QEvent::MouseMove, point, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, path.empty() ? from : path.back(), Qt::NoButton);
    }
    QPointF exactly(QPointF normalised) const
    {
        return {normalised.x() * canvasSize.width(), normalised.y() * canvasSize.height()};
    }
    VideoAnnotation &add(Kind kind, std::vector<QPointF> points)
    {
        VideoAnnotation annotation;
        annotation.kind = kind;
        annotation.points = std::move(points);
        state.annotations.push_back(annotation);
        return state.annotations.back();
    }
    QImage picture() { return test::paintedOnBlack(canvas); }

    VideoEditorState state;
    AnnotationCanvas canvas{state};
};

} // namespace

TEST_F(AnnotationCanvasTest, ShapesAreCommittedOnlyWhenLargeEnough)
{
    struct Case {
        VideoTool tool;
        QPoint from;
        std::vector<QPoint> path;
        std::size_t committed;
    };
    // 0.006 × 0.005 of the canvas is 4.872 × 2.285 points: drawn from a fractional press through
    // the canvas's own handler, the sizes are checked at the normalised level below.
    const std::vector<Case> cases{
        {VideoTool::rectangle, {100, 100}, {}, 0},
        {VideoTool::arrow, {100, 100}, {}, 0},
        {VideoTool::mosaic, {100, 100}, {}, 0},
        {VideoTool::pen, {100, 100}, {{100, 100}}, 1},
        {VideoTool::rectangle, {100, 100}, {{300, 200}}, 1},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(int(row.tool));
        state = VideoEditorState{};
        state.tool = row.tool;
        test::LogCapture log;
        drag(row.from, row.path);
        EXPECT_EQ(state.annotations.size(), row.committed);
        EXPECT_EQ(log.events().size(), row.committed);
    }
    EXPECT_EQ(state.annotations.back().kind, Kind::rectangle);
}

TEST_F(AnnotationCanvasTest, TheSmallestShapeThatCountsIsOneHundredthAcrossAndDown)
{
    canvas.resize(1000, 1000);
    state.tool = VideoTool::rectangle;
    drag({100, 100}, {{105, 105}});
    EXPECT_TRUE(state.annotations.empty()) << "0.005 × 0.005";
    drag({100, 100}, {{106, 105}});
    ASSERT_EQ(state.annotations.size(), 1u) << "0.006 × 0.005";
    EXPECT_EQ(state.selectedID, state.annotations.front().id);
}

TEST_F(AnnotationCanvasTest, APenStillAtItsPressCommitsTwoPoints)
{
    state.tool = VideoTool::pen;
    drag({200, 150}, {});
    ASSERT_EQ(state.annotations.size(), 1u);
    EXPECT_EQ(state.annotations.front().points.size(), 3u);
    for (const QPointF &point : state.annotations.front().points)
        EXPECT_EQ(point, state.annotations.front().points.front());
}

TEST_F(AnnotationCanvasTest, ACommittedArrowIsLogged)
{
    state.tool = VideoTool::arrow;
    test::LogCapture log;
    dragExactly(exactly({0.12, 0.3}), {exactly({0.3, 0.4}), exactly({0.45, 0.52})});
    ASSERT_EQ(log.events().size(), 1);
    EXPECT_EQ(log.events().front(), QStringLiteral("videoedit: committed kind=arrow pts=0.120,0.300 0.450,0.520 canvas=812x457"));
}

TEST_F(AnnotationCanvasTest, ATextClickPlacesAFieldThatReturnCommits)
{
    state.tool = VideoTool::text;
    state.thickness = StrokeThickness::medium;
    drag({100, 100}, {{103, 102}});
    EXPECT_TRUE(state.annotations.empty()) << "moved 3 and 2: no text";
    drag({100, 100}, {{103, 101}});
    ASSERT_EQ(state.annotations.size(), 1u);
    const VideoAnnotation text = state.annotations.front();
    EXPECT_EQ(text.kind, Kind::text);
    EXPECT_EQ(state.editingTextID, text.id);
    QLineEdit *field = canvas.textField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(canvas.window()->focusWidget(), field);
    EXPECT_EQ(field->geometry().topLeft(), QPoint(100, 100));
    const double fontSize = VideoAnnotationRenderer::fontSize(StrokeThickness::medium, canvasSize.height());
    EXPECT_EQ(field->width(), qRound(std::max(0.4 * canvasSize.width(), 140.0)));
    EXPECT_EQ(field->height(), int(std::ceil(1.3 * fontSize)));
    EXPECT_TRUE(canvas.renderList().empty()) << "the box being typed is not drawn";
    QTest::keyClicks(field, QStringLiteral("Hi"));
    EXPECT_EQ(state.annotations.front().text, QStringLiteral("Hi"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(state.editingTextID);
    EXPECT_EQ(state.selectedID, text.id);
    EXPECT_FALSE(field->isVisible());
    ASSERT_EQ(canvas.renderList().size(), 1u);
}

TEST_F(AnnotationCanvasTest, AnEmptyTextIsRemovedOnReturnAndASecondClickMovesTheTyping)
{
    state.tool = VideoTool::text;
    drag({100, 100}, {});
    const QUuid first = state.annotations.front().id;
    drag({400, 300}, {});
    ASSERT_EQ(state.annotations.size(), 2u);
    EXPECT_EQ(state.annotations.front().id, first);
    EXPECT_EQ(state.editingTextID, state.annotations.back().id);
    QTest::keyClick(canvas.textField(), Qt::Key_Return);
    ASSERT_EQ(state.annotations.size(), 1u);
    EXPECT_EQ(state.annotations.front().id, first);
}

TEST_F(AnnotationCanvasTest, SelectHitsWithinTheToleranceAndTheLaterAnnotationWins)
{
    const QUuid lower = add(Kind::rectangle, {{0.2, 0.2}, {0.4, 0.4}}).id;
    const QUuid upper = add(Kind::rectangle, {{0.3, 0.3}, {0.5, 0.5}}).id;
    EXPECT_EQ(canvas.topHit({0.35, 0.35}), upper);
    EXPECT_EQ(canvas.topHit({0.185, 0.25}), lower) << "0.015 outside";
    EXPECT_EQ(canvas.topHit({0.175, 0.25}), std::nullopt) << "0.025 outside";
    state.selectedID = lower;
    drag(at({0.175, 0.25}), {});
    EXPECT_FALSE(state.selectedID);
}

TEST_F(AnnotationCanvasTest, AMoveIsClampedAtTheEdgeAndTakesItsFormBackWithinTheDrag)
{
    const QUuid moved = add(Kind::rectangle, {{0.7, 0.4}, {0.9, 0.6}}).id;
    const QPoint press = at({0.8, 0.5});
    QTest::mousePress(&canvas, Qt::LeftButton, {}, press);
    EXPECT_EQ(state.selectedID, moved);
    QTest::mouseMove(&canvas, at({1.0, 0.5}));
    EXPECT_NEAR(state.annotations.front().points[0].x(), 0.9, 0.002);
    EXPECT_DOUBLE_EQ(state.annotations.front().points[1].x(), 1.0);
    QTest::mouseMove(&canvas, at({0.9, 0.5}));
    EXPECT_NEAR(state.annotations.front().points[0].x(), 0.8, 0.002);
    EXPECT_NEAR(state.annotations.front().points[1].x(), 1.0, 0.002);
    QTest::mouseMove(&canvas, at({0.8, 0.5}));
    EXPECT_NEAR(state.annotations.front().points[1].x() - state.annotations.front().points[0].x(), 0.2, 0.002);
    QTest::mouseMove(&canvas, QPoint(-300, 2000));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(-300, 2000));
    for (const QPointF &point : state.annotations.front().points) {
        EXPECT_GE(point.x(), 0);
        EXPECT_LE(point.y(), 1);
    }
}

TEST_F(AnnotationCanvasTest, TheSelectionFrameShowsOnlyWithTheSelectTool)
{
    add(Kind::rectangle, {{0.4, 0.4}, {0.6, 0.6}});
    state.selectedID = state.annotations.front().id;
    state.tool = VideoTool::rectangle;
    // Along the frame's top edge, 6 outside the box: the first dash and the faint fill below it.
    const QPointF corner = exactly({0.4, 0.4}) - QPointF(6, 6);
    const auto brightest = [&](const QImage &image) {
        int most = 0;
        for (int dx = 0; dx < 4; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                most = std::max(most, qRed(image.pixel(corner.toPoint() + QPoint(dx, dy))));
        return most;
    };
    EXPECT_EQ(brightest(picture()), 0);
    state.tool = VideoTool::select;
    const QImage framed = picture();
    EXPECT_GT(brightest(framed), 120) << "a dash at the frame's corner";
    const int fill = qRed(framed.pixel(corner.toPoint() + QPoint(3, 3)));
    EXPECT_NEAR(fill, qRound(255 * 0.06), 2) << "the faint fill inside the frame";
}

TEST_F(AnnotationCanvasTest, MosaicsShowThePreviewInsideTheirAreaOrAPlaceholder)
{
    add(Kind::mosaic, {{0.25, 0.25}, {0.75, 0.75}});
    const QImage placeholder = picture();
    const QPoint inside = at({0.5, 0.5});
    EXPECT_EQ(qRed(placeholder.pixel(inside)), qRound(255 * 0.22));
    EXPECT_GT(qRed(placeholder.pixel(at({0.25, 0.5}) + QPoint(2, 0))), qRed(placeholder.pixel(inside)))
        << "the inner stroke along the edge";
    QImage preview(canvasSize, QImage::Format_RGB32);
    preview.fill(Qt::darkGreen);
    state.mosaicPreview = preview;
    const QImage shown = picture();
    EXPECT_EQ(shown.pixel(inside), QColor(Qt::darkGreen).rgb());
    EXPECT_EQ(shown.pixel(at({0.1, 0.1})), qRgb(0, 0, 0)) << "clipped to the area";
}
