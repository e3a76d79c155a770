#include "DAVev/Screenshot/AnnotationEditing.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

const QRectF region(100, 100, 400, 300);

// The canvas's side of the editor: a text the test types, the calls it receives.
struct FakeEditor {
    explicit FakeEditor(AnnotationEditing &editing)
    {
        editing.editor.open = [this](const AnnotationObject &object, const RGBAColor &color) {
            calls << QStringLiteral("open");
            opened = object;
            colour = color;
            text = object.text;
        };
        editing.editor.text = [this] { return text; };
        editing.editor.close = [this] { calls << QStringLiteral("close"); };
        editing.editor.recolour = [this](const RGBAColor &color) { colour = color; };
        editing.onRequestMoveTool = [this, &editing] {
            calls << QStringLiteral("move tool");
            editing.setTool(CaptureTool::move);
        };
        editing.onCancel = [this] { calls << QStringLiteral("cancel"); };
    }
    QStringList calls;
    QString text;
    RGBAColor colour;
    AnnotationObject opened;
};

class AnnotationEditingTest : public ::testing::Test {
protected:
    void draw(CaptureTool tool, QPointF from, std::vector<QPointF> steps)
    {
        editing.setTool(tool);
        editing.pressWithTool(from, region);
        for (const QPointF &step : steps)
            editing.dragged(step);
        editing.released(region);
    }
    QUuid drawRectangle(QPointF from, QPointF to)
    {
        draw(CaptureTool::rectangle, from, {to});
        return editing.objects().back().id;
    }

    AnnotationEditing editing;
    FakeEditor editor{editing};
};

} // namespace

TEST_F(AnnotationEditingTest, DrawingsBelowTheirThresholdAddNothing)
{
    struct Case {
        CaptureTool tool;
        std::vector<QPointF> steps;
        bool kept;
    };
    const QPointF start(200, 200);
    const std::vector<Case> cases{
        {CaptureTool::arrow, {}, false},
        {CaptureTool::rectangle, {{204, 200}}, false},
        {CaptureTool::ellipse, {{200, 196}}, false},
        {CaptureTool::mosaic, {{200, 204}}, false},
        {CaptureTool::spotlight, {{204.1, 200}}, true},
        {CaptureTool::arrow, {{204.1, 200}}, true},
        {CaptureTool::pen, {}, false},
        {CaptureTool::pen, {{201, 201}}, true},
        {CaptureTool::callout, {{204, 205}}, false},
        {CaptureTool::callout, {{205, 205}}, true},
        {CaptureTool::longshot, {{300, 300}}, false},
    };
    for (const Case &c : cases) {
        AnnotationEditing fresh;
        fresh.setTool(c.tool);
        fresh.pressWithTool(start, region);
        for (const QPointF &step : c.steps)
            fresh.dragged(step);
        fresh.released(region);
        const auto label = QStringLiteral("%1 with %2 steps").arg(rawValue(c.tool)).arg(c.steps.size()).toStdString();
        EXPECT_EQ(fresh.objects().size(), c.kept ? 1u : 0u) << label;
        EXPECT_EQ(fresh.undoStack().size(), c.kept ? 1u : 0u) << label;
        EXPECT_FALSE(fresh.current()) << label;
    }
}

TEST_F(AnnotationEditingTest, NewRecordsTakeTheCanvasSettings)
{
    editing.strokeColor = RGBAColor::red;
    editing.strokeWidth = 7;
    editing.fillMode = true;
    draw(CaptureTool::pen, {10, 10}, {{11, 11}});
    const AnnotationObject pen = editing.objects().back();
    EXPECT_EQ(pen.points.size(), 3u) << "the press point twice and one drag step";
    EXPECT_EQ(pen.color, RGBAColor::red);
    EXPECT_EQ(pen.lineWidth, 7);
    EXPECT_FALSE(pen.filled) << "fill is for rectangles and ellipses only";
    draw(CaptureTool::ellipse, {10, 10}, {{50, 40}, {60, 60}});
    EXPECT_TRUE(editing.objects().back().filled);
    EXPECT_EQ(editing.objects().back().points, (std::vector<QPointF>{{10, 10}, {60, 60}}));
    editing.fillMode = false;
    draw(CaptureTool::rectangle, {10, 10}, {{60, 60}});
    EXPECT_FALSE(editing.objects().back().filled);
}

TEST_F(AnnotationEditingTest, TextFramesAndCalloutBubblesStayInsideTheRegion)
{
    EXPECT_EQ(AnnotationEditing::clampBox(QRectF(200, 240, 220, 60), region), QRectF(200, 240, 220, 60));
    EXPECT_EQ(AnnotationEditing::clampBox(QRectF(450, 90, 220, 60), region), QRectF(278, 102, 220, 60));
    const QRectF narrow(100, 100, 50, 200);
    EXPECT_EQ(AnnotationEditing::clampBox(QRectF(120, 200, 220, 60), narrow), QRectF(78, 200, 70, 60))
        << "70 wide at region maxX − 72, left of the region";

    // 170 × 58 at the area's maxY + 14, centred, clamped 2 inside.
    EXPECT_EQ(AnnotationEditing::bubbleRect(QRectF(200, 150, 100, 50), {150, 44}, region), QRectF(165, 214, 170, 58));
    EXPECT_EQ(AnnotationEditing::bubbleRect(QRectF(110, 150, 20, 20), {150, 44}, region).x(), 102);
    EXPECT_EQ(AnnotationEditing::bubbleRect(QRectF(200, 300, 100, 50), {150, 44}, region).y(), 400 - 60)
        << "past the region's top it moves down to maxY − 60";
    EXPECT_EQ(AnnotationEditing::bubbleRect(QRectF(200, 300, 100, 50), {150, 44}, QRectF(100, 100, 400, 40)).y(), 102);
}

TEST_F(AnnotationEditingTest, ATextOpensAtThePressAndIsStoredTrimmed)
{
    editing.setTool(CaptureTool::text);
    editing.pressWithTool({200, 300}, region);
    ASSERT_EQ(editing.objects().size(), 1u);
    EXPECT_EQ(editing.undoStack().size(), 1u);
    EXPECT_EQ(editor.opened.box, QRectF(200, 240, 220, 60));
    EXPECT_EQ(editing.editingID(), editing.objects().back().id);
    EXPECT_TRUE(editing.editingDiscardIfEmpty());
    editor.text = QStringLiteral("  hello\n");
    editing.pressWhileEditing();
    EXPECT_EQ(editing.objects().back().text, QStringLiteral("hello"));
    EXPECT_EQ(editor.calls, (QStringList{QStringLiteral("open"), QStringLiteral("close"), QStringLiteral("move tool")}));
    EXPECT_EQ(editing.tool(), CaptureTool::move);
    EXPECT_EQ(editing.undoStack().size(), 1u) << "typing pushes nothing";
}

TEST_F(AnnotationEditingTest, AnAbandonedTextLeavesNoUndoStep)
{
    drawRectangle({120, 120}, {200, 200});
    editing.setTool(CaptureTool::text);
    editing.pressWithTool({200, 300}, region);
    editing.handleEscape();
    EXPECT_EQ(editing.objects().size(), 1u);
    EXPECT_EQ(editing.undoStack().size(), 1u);
    editing.undoLast();
    EXPECT_TRUE(editing.objects().empty()) << "the undo reverts the rectangle";
}

TEST_F(AnnotationEditingTest, UndoWhileTypingFollowsWhatWasTyped)
{
    drawRectangle({120, 120}, {200, 200});
    editing.setTool(CaptureTool::text);
    editing.pressWithTool({200, 300}, region);
    editor.text = QStringLiteral("kept");
    editing.undoLast();
    ASSERT_EQ(editing.objects().size(), 1u) << "the text was stored, then the undo removed it";
    EXPECT_EQ(editing.objects().front().kind, AnnotationKind::rectangle);

    editing.setTool(CaptureTool::text);
    editing.pressWithTool({200, 300}, region);
    editing.undoLast();
    EXPECT_TRUE(editing.objects().empty()) << "the empty text and its snapshot went first";
}

TEST_F(AnnotationEditingTest, ACalloutOpensItsEditorAndStaysWithoutText)
{
    draw(CaptureTool::callout, {200, 150}, {{300, 200}});
    ASSERT_EQ(editing.objects().size(), 1u);
    EXPECT_EQ(editing.objects().back().box, QRectF(165, 214, 170, 58));
    EXPECT_FALSE(editing.editingDiscardIfEmpty());
    editing.commitText();
    ASSERT_EQ(editing.objects().size(), 1u) << "a tinted region without bubble";
    EXPECT_TRUE(editing.objects().back().text.isEmpty());
    editing.undoLast();
    EXPECT_TRUE(editing.objects().empty());
}

TEST_F(AnnotationEditingTest, TheMoveToolSelectsFromTheTopAndMovesUnclamped)
{
    const QUuid lower = drawRectangle({120, 120}, {220, 220});
    const QUuid upper = drawRectangle({200, 200}, {260, 260});
    editing.setTool(CaptureTool::move);
    EXPECT_TRUE(editing.pressWithMoveTool({210, 210}));
    EXPECT_EQ(editing.selectedID(), upper) << "the last record is hit first";
    EXPECT_EQ(editing.undoStack().size(), 3u) << "a press pushes even without a move";
    editing.released(region);
    EXPECT_TRUE(editing.pressWithMoveTool({115, 115})) << "grown by 6";
    EXPECT_EQ(editing.selectedID(), lower);
    editing.dragged({15, 15});
    editing.dragged({-85, 15});
    editing.released(region);
    EXPECT_EQ(editing.find(lower)->rect(), QRectF(-80, 20, 100, 100)) << "not kept inside the region";
    EXPECT_FALSE(editing.pressWithMoveTool({480, 380}));
    EXPECT_FALSE(editing.selectedID());
}

TEST_F(AnnotationEditingTest, HitAreasFollowTheKind)
{
    AnnotationObject pen{QUuid::createUuid(), AnnotationKind::pen, {{10, 10}, {50, 5}, {30, 40}}};
    EXPECT_EQ(AnnotationEditing::boundingRect(pen), QRectF(10, 5, 40, 35));
    AnnotationObject text{QUuid::createUuid(), AnnotationKind::text, {{10, 10}}, {}, 4, {}, QRectF(10, -50, 220, 60)};
    EXPECT_EQ(AnnotationEditing::boundingRect(text), QRectF(10, -50, 220, 60));
    AnnotationObject callout{QUuid::createUuid(), AnnotationKind::callout, {{0, 0}, {20, 20}}, {}, 4, {}, QRectF(0, 34, 170, 58)};
    EXPECT_EQ(AnnotationEditing::boundingRect(callout), QRectF(0, 0, 170, 92));
    callout.box.reset();
    EXPECT_EQ(AnnotationEditing::boundingRect(callout), QRectF(0, 0, 20, 20));
}

TEST_F(AnnotationEditingTest, RecolouringUndoesOnlyForTheSelectedRecord)
{
    const QUuid id = drawRectangle({120, 120}, {220, 220});
    editing.setTool(CaptureTool::move);
    editing.pressWithMoveTool({120, 170});
    editing.released(region);
    const size_t steps = editing.undoStack().size();
    editing.setColor(RGBAColor::green);
    EXPECT_EQ(editing.find(id)->color, RGBAColor::green);
    EXPECT_EQ(editing.undoStack().size(), steps + 1);
    editing.undoLast();
    EXPECT_EQ(editing.find(id)->color, RGBAColor::blue);
    EXPECT_FALSE(editing.selectedID());

    editing.setTool(CaptureTool::text);
    editing.pressWithTool({300, 300}, region);
    const size_t typing = editing.undoStack().size();
    editing.setColor(RGBAColor::red);
    EXPECT_EQ(editing.editing()->color, RGBAColor::red);
    EXPECT_EQ(editor.colour, RGBAColor::red) << "text and caret follow";
    EXPECT_EQ(editing.undoStack().size(), typing);
    EXPECT_EQ(editing.strokeColor, RGBAColor::red);
}

TEST_F(AnnotationEditingTest, DeleteClearAndUndoRestoreWholeLists)
{
    editing.clearAll();
    EXPECT_TRUE(editing.undoStack().empty()) << "clearing nothing pushes nothing";
    editing.deleteSelected();
    EXPECT_TRUE(editing.undoStack().empty());
    const QUuid first = drawRectangle({120, 120}, {220, 220});
    drawRectangle({300, 300}, {350, 350});
    editing.clearAll();
    EXPECT_TRUE(editing.objects().empty());
    editing.undoLast();
    EXPECT_EQ(editing.objects().size(), 2u);

    editing.setTool(CaptureTool::move);
    editing.pressWithMoveTool({170, 170});
    editing.released(region);
    editing.deleteSelected();
    EXPECT_EQ(editing.objects().size(), 1u);
    EXPECT_FALSE(editing.find(first));
    EXPECT_FALSE(editing.selectedID());
    editing.undoLast();
    EXPECT_TRUE(editing.find(first));
    for (int i = 0; i < 200; ++i)
        drawRectangle({120, 120}, {220, 220});
    EXPECT_GT(editing.undoStack().size(), 200u) << "no depth limit";
}

TEST_F(AnnotationEditingTest, EscapeLeavesTypingThenDrawingThenCancels)
{
    editing.setTool(CaptureTool::text);
    editing.pressWithTool({200, 300}, region);
    editor.text = QStringLiteral("note");
    EXPECT_TRUE(editing.handleEscape());
    EXPECT_FALSE(editing.isEditing());
    EXPECT_TRUE(editing.handleEscape());
    EXPECT_EQ(editor.calls.filter(QStringLiteral("cancel")).size(), 1) << "Escape twice while typing ends";

    editing.setTool(CaptureTool::arrow);
    editing.pressWithTool({200, 200}, region);
    editing.dragged({260, 260});
    EXPECT_TRUE(editing.handleEscape());
    EXPECT_EQ(editing.tool(), CaptureTool::move);
    EXPECT_FALSE(editing.current());
    EXPECT_EQ(editing.drag(), AnnotationEditing::Drag::none);
}

TEST_F(AnnotationEditingTest, AToolAssignmentCommitsAndDrawingToolsDropTheSelection)
{
    const QUuid id = drawRectangle({120, 120}, {220, 220});
    editing.setTool(CaptureTool::move);
    editing.pressWithMoveTool({170, 170});
    editing.released(region);
    editing.setTool(CaptureTool::move);
    EXPECT_EQ(editing.selectedID(), id) << "the move tool keeps it";
    editing.setTool(CaptureTool::pen);
    EXPECT_FALSE(editing.selectedID());

    editing.setTool(CaptureTool::text);
    editing.pressWithTool({200, 300}, region);
    editor.text = QStringLiteral("x");
    editing.setTool(CaptureTool::text);
    EXPECT_FALSE(editing.isEditing()) << "even the same tool commits";
    EXPECT_EQ(editing.objects().back().text, QStringLiteral("x"));
}

TEST_F(AnnotationEditingTest, TheEditorFrameMovesTheBoxWithoutAnUndoStep)
{
    editing.setTool(CaptureTool::text);
    editing.pressWithTool({200, 300}, region);
    const size_t steps = editing.undoStack().size();
    editing.editorFrameChanged(QRectF(150, 150, 100, 80));
    EXPECT_EQ(editing.editing()->box, QRectF(150, 150, 100, 80));
    EXPECT_EQ(editing.undoStack().size(), steps);
    editing.commitText();
    editing.editorFrameChanged(QRectF(0, 0, 1, 1));
    editing.beginEditing(QUuid::createUuid(), true);
    EXPECT_FALSE(editing.isEditing()) << "stale ids do nothing";
}
