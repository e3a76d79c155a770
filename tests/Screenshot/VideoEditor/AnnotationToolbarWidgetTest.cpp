#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/VideoEditor/AnnotationToolbar.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditing.h"

#include "tests/Screenshot/VideoEditor/PaintedOnBlack.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using Item = AnnotationToolbar::Item;

namespace {

class AnnotationToolbarTest : public testing::Test {
protected:
    AnnotationToolbarTest() { bar.show(); }

    std::vector<Item> items() const
    {
        std::vector<Item> out;
        for (const auto &control : bar.controls())
            out.push_back(control.item);
        return out;
    }
    std::size_t count(Item item) const
    {
        const std::vector<Item> shown = items();
        return std::size_t(std::count(shown.begin(), shown.end(), item));
    }
    QRectF rectOf(Item item, int index) const
    {
        for (const auto &control : bar.controls())
            if (control.item == item && control.index == index)
                return control.rect;
        return {};
    }
    void click(Item item, int index = 0) { QTest::mouseClick(&bar, Qt::LeftButton, {}, rectOf(item, index).center().toPoint()); }
    QImage picture() { return test::paintedOnBlack(bar); }

    VideoEditorState state;
    int undos = 0, clears = 0, deletes = 0;
    AnnotationToolbar bar{state, {.onTool = [this](VideoTool tool) { VideoEditing::setTool(state, tool); },
                                  .onDelete = [this] { ++deletes; },
                                  .onUndo = [this] { ++undos; },
                                  .onClear = [this] { ++clears; }}};
};

bool toolbarShows(QRgb pixel, QColor colour, int tolerance = 8)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

} // namespace

TEST_F(AnnotationToolbarTest, TheGroupsFollowTheTool)
{
    EXPECT_EQ(items(), (std::vector{Item::tool, Item::tool, Item::tool, Item::tool, Item::tool, Item::tool, Item::divider,
                                    Item::undo, Item::clear}));
    struct Case {
        int tool;
        std::size_t swatches;
        std::size_t thicknesses;
    };
    for (const Case &row : std::vector<Case>{{1, 7, 3}, {5, 0, 0}, {4, 7, 3}, {3, 7, 3}, {2, 7, 3}, {0, 0, 0}}) {
        click(Item::tool, row.tool);
        EXPECT_EQ(count(Item::swatch), row.swatches) << row.tool;
        EXPECT_EQ(count(Item::thickness), row.thicknesses) << row.tool;
        EXPECT_EQ(count(Item::divider), 1 + (row.swatches ? 1u : 0u) + (row.thicknesses ? 1u : 0u));
    }
}

TEST_F(AnnotationToolbarTest, ColourAndThicknessSurviveAToolWithoutThem)
{
    click(Item::tool, 1);
    click(Item::swatch, 4);
    click(Item::thickness, 2);
    EXPECT_EQ(state.color, RGBAColor::palette[4]);
    EXPECT_EQ(state.thickness, StrokeThickness::thick);
    click(Item::tool, 5);
    EXPECT_EQ(count(Item::swatch), 0u);
    click(Item::tool, 3);
    EXPECT_EQ(state.color, RGBAColor::palette[4]);
    EXPECT_EQ(state.thickness, StrokeThickness::thick);
}

TEST_F(AnnotationToolbarTest, DeleteComesWithASelectionAndEveryActionRuns)
{
    state.selectedID = QUuid::createUuid();
    bar.refresh();
    EXPECT_EQ(count(Item::remove), 1u);
    click(Item::undo);
    click(Item::clear);
    click(Item::remove);
    EXPECT_EQ(std::tuple(undos, clears, deletes), std::tuple(1, 1, 1));
    state.selectedID.reset();
    bar.refresh();
    EXPECT_EQ(count(Item::remove), 0u);
}

TEST_F(AnnotationToolbarTest, LooksMarkTheCurrentValues)
{
    click(Item::tool, 1);
    const QImage image = picture();
    const QRectF select = rectOf(Item::tool, 0);
    const QRectF rectangle = rectOf(Item::tool, 1);
    EXPECT_EQ(rectangle.size(), QSizeF(30, 26));
    EXPECT_TRUE(toolbarShows(image.pixel(rectangle.topLeft().toPoint() + QPoint(3, 13)), PanelInk::accent())) << "the current tool";
    EXPECT_FALSE(toolbarShows(image.pixel(select.topLeft().toPoint() + QPoint(3, 13)), PanelInk::accent()));
    const QRectF red = rectOf(Item::swatch, 0);
    EXPECT_EQ(red.size(), QSizeF(18, 18));
    EXPECT_TRUE(toolbarShows(image.pixel(QPoint(int(red.center().x()), int(red.top()) - 1)), PanelInk::accent(), 40)) << "red is ringed";
    const QRectF orange = rectOf(Item::swatch, 1);
    EXPECT_FALSE(toolbarShows(image.pixel(QPoint(int(orange.center().x()), int(orange.top()) - 1)), PanelInk::accent(), 40));
    const QRectF medium = rectOf(Item::thickness, 1);
    EXPECT_TRUE(toolbarShows(image.pixel(medium.center().toPoint()), Qt::white)) << "the medium capsule on the accent";
    EXPECT_TRUE(toolbarShows(image.pixel(medium.center().toPoint() + QPoint(0, 4)), PanelInk::accent())) << "4 high";
    const QRectF thick = rectOf(Item::thickness, 2);
    const QRgb thickCapsule = image.pixel(thick.center().toPoint() + QPoint(0, 2));
    EXPECT_GT(qRed(thickCapsule), 190) << "7 high, at 80 % white";
    EXPECT_LT(qRed(thickCapsule), 240);
    EXPECT_EQ(bar.height(), 26 + 14);
    EXPECT_EQ(rectOf(Item::tool, 0).left(), 12);
    state.color = RGBAColor{0.5, 0.5, 0.5, 1};
    const QImage offPalette = picture();
    for (int index = 0; index < 7; ++index) {
        const QRectF swatch = rectOf(Item::swatch, index);
        EXPECT_FALSE(toolbarShows(offPalette.pixel(QPoint(int(swatch.center().x()), int(swatch.top()) - 1)), PanelInk::accent(), 40)) << index;
    }
}
