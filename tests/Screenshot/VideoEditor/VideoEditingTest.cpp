#include "DAVev/Screenshot/VideoEditor/VideoEditing.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;

namespace {

VideoAnnotation annotation(VideoAnnotation::Kind kind, QString text = {})
{
    VideoAnnotation made;
    made.kind = kind;
    made.points = {{0.1, 0.1}, {0.3, 0.3}};
    made.text = std::move(text);
    return made;
}

// A state holding a rectangle, an arrow and an empty text box being typed.
VideoEditorState typing()
{
    VideoEditorState state;
    state.tool = VideoTool::text;
    state.annotations = {annotation(VideoAnnotation::Kind::rectangle), annotation(VideoAnnotation::Kind::arrow),
                         annotation(VideoAnnotation::Kind::text)};
    state.editingTextID = state.annotations.back().id;
    return state;
}

std::vector<VideoAnnotation::Kind> kinds(const VideoEditorState &state)
{
    std::vector<VideoAnnotation::Kind> out;
    for (const VideoAnnotation &each : state.annotations)
        out.push_back(each.kind);
    return out;
}

using Kind = VideoAnnotation::Kind;

} // namespace

TEST(VideoEditing, EscapeClimbsTheLadderOneStepAtATime)
{
    struct Step {
        bool handled;
        std::size_t annotations;
        VideoTool tool;
        bool selected;
    };
    struct Ladder {
        const char *name;
        VideoEditorState start;
        std::vector<Step> steps;
    };
    VideoEditorState selecting;
    selecting.annotations = {annotation(Kind::rectangle)};
    selecting.selectedID = selecting.annotations.front().id;
    VideoEditorState typingWithSelection = typing();
    typingWithSelection.selectedID = typingWithSelection.annotations.front().id;
    const std::vector<Ladder> ladders{
        {"an empty box being typed", typing(),
         {{true, 2, VideoTool::text, false}, {true, 2, VideoTool::select, false}, {false, 2, VideoTool::select, false}}},
        {"the box goes, then the tool and the selection", typingWithSelection,
         {{true, 2, VideoTool::text, true}, {true, 2, VideoTool::select, false}, {false, 2, VideoTool::select, false}}},
        {"a selection with the select tool", selecting, {{true, 1, VideoTool::select, false}, {false, 1, VideoTool::select, false}}},
    };
    for (const Ladder &ladder : ladders) {
        SCOPED_TRACE(ladder.name);
        VideoEditorState state = ladder.start;
        for (const Step &step : ladder.steps) {
            EXPECT_EQ(VideoEditing::escape(state), step.handled);
            EXPECT_EQ(state.annotations.size(), step.annotations);
            EXPECT_EQ(state.tool, step.tool);
            EXPECT_EQ(state.selectedID.has_value(), step.selected);
            EXPECT_FALSE(state.editingTextID);
        }
    }
}

TEST(VideoEditing, UndoWhileAnEmptyBoxIsTypedRemovesTwo)
{
    VideoEditorState state = typing();
    VideoEditing::undo(state);
    EXPECT_EQ(kinds(state), std::vector{Kind::rectangle});
    EXPECT_FALSE(state.editingTextID);
}

TEST(VideoEditing, UndoClearsTheSelectionOnlyWhenItTakesTheSelectedOne)
{
    VideoEditorState state;
    state.annotations = {annotation(Kind::rectangle), annotation(Kind::arrow), annotation(Kind::pen)};
    state.selectedID = state.annotations.front().id;
    VideoEditing::undo(state);
    EXPECT_EQ(state.selectedID, state.annotations.front().id);
    state.selectedID = state.annotations.back().id;
    VideoEditing::undo(state);
    EXPECT_FALSE(state.selectedID);
    EXPECT_EQ(kinds(state), std::vector{Kind::rectangle});
}

TEST(VideoEditing, UndoAndClearOfNothingChangeNothing)
{
    VideoEditorState state;
    VideoEditing::undo(state);
    VideoEditing::clear(state);
    EXPECT_TRUE(state.annotations.empty());
    EXPECT_FALSE(state.selectedID);
}

TEST(VideoEditing, ClearEndsTypingAndEmptiesTheList)
{
    VideoEditorState state = typing();
    state.selectedID = state.annotations.front().id;
    VideoEditing::clear(state);
    EXPECT_TRUE(state.annotations.empty());
    EXPECT_FALSE(state.selectedID);
    EXPECT_FALSE(state.editingTextID);
}

TEST(VideoEditing, AToolChangeEndsTypingKeepingABoxWithText)
{
    VideoEditorState empty = typing();
    VideoEditing::setTool(empty, VideoTool::arrow);
    EXPECT_EQ(kinds(empty), (std::vector{Kind::rectangle, Kind::arrow}));
    VideoEditorState typed = typing();
    typed.annotations.back().text = QStringLiteral("hello");
    typed.selectedID = typed.annotations.back().id;
    VideoEditing::setTool(typed, VideoTool::pen);
    EXPECT_EQ(typed.annotations.size(), 3u);
    EXPECT_FALSE(typed.selectedID);
    EXPECT_FALSE(typed.editingTextID);
}

TEST(VideoEditing, DeleteRemovesTheSelectedAndStopsTypingWithoutTheEmptyCheck)
{
    VideoEditorState state = typing();
    VideoEditing::deleteSelected(state);
    EXPECT_EQ(state.annotations.size(), 3u) << "nothing selected, nothing deleted";
    EXPECT_TRUE(state.editingTextID);
    state.selectedID = state.annotations.front().id;
    VideoEditing::deleteSelected(state);
    EXPECT_EQ(kinds(state), (std::vector{Kind::arrow, Kind::text})) << "the empty box being typed stays";
    EXPECT_FALSE(state.selectedID);
    EXPECT_FALSE(state.editingTextID);
}

TEST(VideoEditing, TimeStringRoundsToWholeSecondsAndNeverShowsNonsense)
{
    const std::vector<std::pair<double, const char *>> cases{
        {59.4, "00:59"}, {59.5, "01:00"}, {0, "00:00"}, {-3, "00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00"}, {std::numeric_limits<double>::infinity(), "00:00"},
        {3600, "60:00"}, {3725, "62:05"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(VideoEditing::timeString(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(VideoEditing, MinimumGapIsAtLeastPointFourSecondsAndTwoPercentButNeverMoreThanTheClip)
{
    EXPECT_DOUBLE_EQ(VideoEditing::minGap(10), 0.04);
    EXPECT_DOUBLE_EQ(VideoEditing::minGap(60), 0.02);
    EXPECT_DOUBLE_EQ(VideoEditing::minGap(0), 0.05);
    EXPECT_DOUBLE_EQ(VideoEditing::minGap(0.2), 1);
}

TEST(VideoEditing, TheRangeIsTheKeptSpanOrTheWholeTakeWhenItsLengthIsUnknown)
{
    VideoEditorState state;
    state.duration = 20;
    state.startFrac = 0.17;
    state.endFrac = 0.625;
    EXPECT_EQ(VideoEditing::currentRange(state), (ExportRange{2040, 7500}));
    state.duration = 0;
    EXPECT_EQ(VideoEditing::currentRange(state), (ExportRange{0, std::nullopt}));
}

TEST(VideoEditing, TheVideoBoxIsTheLargestOfTheTakesShape)
{
    EXPECT_EQ(VideoEditing::videoBox({960, 540}, 16.0 / 9), QRectF(0, 0, 960, 540));
    EXPECT_EQ(VideoEditing::videoBox({960, 600}, 16.0 / 9), QRectF(0, 30, 960, 540));
    EXPECT_EQ(VideoEditing::videoBox({960, 544}, 9.0 / 16), QRectF(480 - 153, 0, 306, 544));
    for (const auto &[area, aspect] : std::vector<std::pair<QSizeF, double>>{{{0, 500}, 1.5}, {{500, -1}, 1.5}, {{400, 300}, 0}})
        EXPECT_EQ(VideoEditing::videoBox(area, aspect), QRectF(QPointF(0, 0), area));
}
