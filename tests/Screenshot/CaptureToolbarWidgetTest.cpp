#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Screenshot/CaptureToolState.h"
#include "DAVev/Screenshot/CaptureToolbar.h"
#include "DAVev/Screenshot/ColorBoard.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/SwatchButton.h"
#include "DAVev/Screenshot/ThicknessButton.h"
#include "DAVev/Screenshot/ToolbarButtonStyle.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

QImage flatGrey()
{
    QImage still(400, 300, QImage::Format_RGB32);
    still.fill(qRgb(128, 128, 128));
    return still;
}

// The controls of a row, left to right, named by what they are.
QStringList describe(const ToolbarCard *card)
{
    QStringList items;
    for (int i = 0; card && i < card->row()->count(); ++i) {
        QWidget *item = card->row()->itemAt(i)->widget();
        if (auto *thickness = qobject_cast<ThicknessButton *>(item))
            items << QStringLiteral("width ") + rawValue(thickness->thickness());
        else if (auto *button = qobject_cast<ToolbarButton *>(item))
            items << button->systemImage();
        else if (qobject_cast<SwatchButton *>(item))
            items << QStringLiteral("swatch");
        else if (qobject_cast<PanelPrimaryButton *>(item))
            items << QStringLiteral("start");
        else if (item && item->width() == 5 && item->height() == 26)
            items << QStringLiteral("|");
        else
            items << QStringLiteral("label");
    }
    return items;
}

void hover(QWidget *widget)
{
    QEnterEvent enter(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &enter);
}

class CaptureToolbarTest : public ::testing::Test {
protected:
    void settle() { scheduler.advance(1); }

    test::ManualScheduler scheduler;
    CaptureToolState state;
    CaptureToolbar toolbar{state, scheduler};
    InlineCaptureView canvas{flatGrey(), scheduler};
};

} // namespace

TEST_F(CaptureToolbarTest, TheMainRowHoldsTheToolsThenTheActions)
{
    EXPECT_EQ(describe(toolbar.mainCard()),
              (QStringList{"arrow.up.left.and.arrow.down.right", "rectangle", "circle", "arrow.up.right", "pencil.tip",
                           "character", "text.bubble", "square.grid.3x3.fill", "flashlight.on.fill", "scroll.fill", "|",
                           "text.viewfinder", "arrow.uturn.backward", "trash", "|", "doc.on.doc", "square.and.arrow.down",
                           "shareplay"}));
    const QHBoxLayout *row = toolbar.mainCard()->row();
    const QWidget *first = row->itemAt(0)->widget();
    const QWidget *second = row->itemAt(1)->widget();
    EXPECT_EQ(first->x() + ToolbarButtonStyle::overhang, ToolbarCard::padding) << "8 points of padding";
    EXPECT_EQ(second->x() - first->x(), 36 + 4) << "frames 4 apart";
    EXPECT_EQ(toolbar.sizeHint().height(), toolbar.mainCard()->height() + 34) << "room for the hover labels";
}

TEST_F(CaptureToolbarTest, TheSecondCardFollowsTheTool)
{
    const QStringList swatches(7, QStringLiteral("swatch"));
    const QStringList widths{"width thin", "width medium", "width thick", "|"};
    const QStringList fills{"square", "square.fill", "|"};
    const std::vector<std::pair<CaptureTool, QStringList>> rows{
        {CaptureTool::move, {}},
        {CaptureTool::mosaic, {}},
        {CaptureTool::spotlight, {}},
        {CaptureTool::text, swatches + QStringList{"paintpalette"}},
        {CaptureTool::callout, swatches + QStringList{"paintpalette"}},
        {CaptureTool::arrow, widths + swatches + QStringList{"paintpalette"}},
        {CaptureTool::pen, widths + swatches + QStringList{"paintpalette"}},
        {CaptureTool::rectangle, widths + fills + swatches + QStringList{"paintpalette"}},
        {CaptureTool::ellipse, widths + fills + swatches + QStringList{"paintpalette"}},
        {CaptureTool::longshot, {"label", "label", "|", "start"}},
    };
    for (const auto &[tool, items] : rows) {
        state.setTool(tool);
        settle();
        EXPECT_EQ(describe(toolbar.secondCard()), items) << rawValue(tool).toStdString();
        if (toolbar.secondCard()) {
            const QWidget *holder = toolbar.secondCard()->parentWidget();
            EXPECT_EQ(holder->y(), toolbar.mainCard()->height() + 10) << "10 below the main row";
            EXPECT_EQ(toolbar.sizeHint().height(), toolbar.mainCard()->height() + 10 + toolbar.secondCard()->height() + 34);
        }
    }
}

TEST_F(CaptureToolbarTest, TheSecondCardSlidesInAndNothingTicksAfterwards)
{
    state.setTool(CaptureTool::rectangle);
    ASSERT_TRUE(toolbar.isAnimating());
    const QWidget *holder = toolbar.secondCard()->parentWidget();
    EXPECT_EQ(holder->y(), 0) << "from the top edge";
    scheduler.advance(0.05);
    EXPECT_GT(holder->y(), 0);
    EXPECT_LT(holder->y(), toolbar.mainCard()->height() + 10);
    scheduler.advance(0.1);
    EXPECT_FALSE(toolbar.isAnimating());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    state.setTool(CaptureTool::ellipse);
    EXPECT_FALSE(toolbar.isAnimating()) << "the same row stays";
}

TEST_F(CaptureToolbarTest, EveryAssignmentReachesTheCanvas)
{
    int toolChanges = 0;
    QObject::connect(&state, &CaptureToolState::toolChanged, [&] { ++toolChanges; });
    state.setThickness(StrokeThickness::thick);
    EXPECT_EQ(state.width(), 7);
    state.view = &canvas;
    state.setThickness(StrokeThickness::thick);
    EXPECT_EQ(canvas.strokeWidth(), 7);
    state.setThickness(StrokeThickness::thin);
    EXPECT_EQ(state.width(), 2);
    EXPECT_EQ(canvas.strokeWidth(), 2);
    state.setFillMode(true);
    EXPECT_TRUE(canvas.fillMode());

    state.setColor(RGBAColor::green);
    EXPECT_EQ(canvas.strokeColor(), RGBAColor::blue) << "a plain assignment waits for the sync";
    state.syncToView();
    EXPECT_EQ(canvas.strokeColor(), RGBAColor::green);
    state.pickColor(RGBAColor::red);
    EXPECT_EQ(canvas.strokeColor(), RGBAColor::red);

    // The same tool again still reaches the canvas, which commits its editor.
    canvas.commitSelection(QRectF(50, 50, 300, 200));
    state.setTool(CaptureTool::text);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_NE(canvas.editBox(), nullptr);
    state.setTool(CaptureTool::text);
    EXPECT_EQ(canvas.editBox(), nullptr);
    EXPECT_EQ(toolChanges, 2);
}

TEST_F(CaptureToolbarTest, WithoutACanvasOnlyTheStateChanges)
{
    state.setTool(CaptureTool::pen);
    state.pickColor(RGBAColor::yellow);
    state.undo();
    state.clear();
    EXPECT_EQ(state.tool(), CaptureTool::pen);
    EXPECT_EQ(state.color(), RGBAColor::yellow);
    state.view = &canvas;
    state.syncToView();
    EXPECT_EQ(canvas.tool(), CaptureTool::pen);
    EXPECT_EQ(canvas.strokeColor(), RGBAColor::yellow);
}

TEST_F(CaptureToolbarTest, ASwatchIsSelectedOnlyByItsExactColour)
{
    state.setTool(CaptureTool::pen);
    settle();
    const auto selectedSwatches = [&] {
        QList<RGBAColor> chosen;
        for (auto *swatch : toolbar.secondCard()->findChildren<SwatchButton *>())
            if (swatch->isSelected())
                chosen << swatch->color();
        return chosen;
    };
    EXPECT_EQ(selectedSwatches(), QList<RGBAColor>{RGBAColor::blue});
    state.pickColor(ColorBoard::rows()[1][3]);
    EXPECT_TRUE(selectedSwatches().isEmpty());
    state.pickColor(RGBAColor::blue);
    EXPECT_EQ(selectedSwatches(), QList<RGBAColor>{RGBAColor::blue});
}

TEST_F(CaptureToolbarTest, ButtonsRunTheirActionsAndUnsetOnesDoNothing)
{
    const auto button = [&](const QString &symbol) {
        for (auto *candidate : toolbar.mainCard()->findChildren<ToolbarButton *>())
            if (candidate->systemImage() == symbol)
                return candidate;
        return static_cast<ToolbarButton *>(nullptr);
    };
    for (const char *symbol : {"text.viewfinder", "doc.on.doc", "square.and.arrow.down", "shareplay"})
        button(QString::fromLatin1(symbol))->click();
    QStringList calls;
    state.onCopy = [&] { calls << "copy"; };
    state.onSave = [&] { calls << "save"; };
    state.onOCR = [&] { calls << "ocr"; };
    state.onAirDrop = [&] { calls << "airdrop"; };
    for (const char *symbol : {"text.viewfinder", "doc.on.doc", "square.and.arrow.down", "shareplay"})
        button(QString::fromLatin1(symbol))->click();
    EXPECT_EQ(calls, (QStringList{"ocr", "copy", "save", "airdrop"}));

    button("rectangle")->click();
    EXPECT_EQ(state.tool(), CaptureTool::rectangle);
    EXPECT_TRUE(button("rectangle")->isSelected());
    EXPECT_FALSE(button("arrow.up.left.and.arrow.down.right")->isSelected());

    state.view = &canvas;
    state.syncToView();
    canvas.commitSelection(QRectF(50, 50, 300, 200));
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPoint(200, 200), canvas.mapToGlobal(QPoint(200, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_EQ(canvas.annotations().objects().size(), 1u);
    button("arrow.uturn.backward")->click();
    EXPECT_TRUE(canvas.annotations().objects().empty());
}

TEST_F(CaptureToolbarTest, TheColourBoardPicksAndCloses)
{
    int closed = 0;
    toolbar.onColorBoardClosed = [&] { ++closed; };
    state.setTool(CaptureTool::arrow);
    settle();
    toolbar.show();
    toolbar.setShowColorBoard(true);
    ASSERT_TRUE(toolbar.showColorBoard());
    auto *board = toolbar.colorBoardPopup()->findChild<ColorBoard *>();
    const QRectF cell = board->cellRect(0, 5);
    QTest::mouseClick(board, Qt::LeftButton, {}, cell.center().toPoint());
    EXPECT_EQ(state.color(), ColorBoard::rows()[0][5]);
    EXPECT_FALSE(toolbar.showColorBoard());
    EXPECT_EQ(closed, 1);

    toolbar.setShowColorBoard(true);
    toolbar.colorBoardPopup()->hide(); // a click outside
    EXPECT_FALSE(toolbar.showColorBoard());
    EXPECT_EQ(closed, 2);
}

TEST(ColorBoard, FortyColoursInDoublePrecision)
{
    const ColorBoard::Rows rows = ColorBoard::rows();
    EXPECT_DOUBLE_EQ(rows[0][0].r, 1);
    EXPECT_DOUBLE_EQ(rows[0][0].g, 0.15);
    EXPECT_DOUBLE_EQ(rows[0][0].b, 0.15);
    const RGBAColor cyan = rows[0][5];
    EXPECT_DOUBLE_EQ(cyan.r, 0.15);
    EXPECT_DOUBLE_EQ(cyan.g, 1);
    EXPECT_DOUBLE_EQ(cyan.b, 1);
    EXPECT_DOUBLE_EQ(rows[1][0].r, 0.78);
    EXPECT_NEAR(rows[1][0].g, 0.039, 1e-12);
    EXPECT_DOUBLE_EQ(rows[2][0].g, 0.55);
    EXPECT_EQ(rows[3][0], RGBAColor::white);
    EXPECT_EQ(rows[3][9], (RGBAColor{0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(rows[3][3].r, 2.0 / 3);
    for (const auto &row : rows)
        for (const RGBAColor &colour : row)
            EXPECT_EQ(colour.a, 1);
    ColorBoard board({});
    EXPECT_EQ(board.cellRect(1, 2), QRectF(14 + 2 * 28, 14 + 28, 22, 22));
    EXPECT_EQ(board.sizeHint(), QSize(14 * 2 + 10 * 22 + 9 * 6, 14 * 2 + 4 * 22 + 3 * 6));
}

TEST(ToolbarButtonStyle, LooksByHoverSelectionAndPress)
{
    struct Row {
        bool hovering, selected, pressed;
        QColor fill;
        double borderOpacity, scale, shadow;
    };
    const QColor accent = PanelInk::accent();
    const auto at = [](QColor colour, double opacity) { return PanelInk::withOpacity(colour, opacity); };
    const std::vector<Row> rows{
        {true, true, true, at(accent, 0.55), 0, 0.86, 0},
        {false, false, true, at(accent, 0.55), 0, 0.86, 0},
        {true, true, false, at(accent, 0.32), 0, 1.07, 0.22},
        {true, false, false, at(PanelInk::primary(), 0.16), 0.6, 1.07, 0.22},
        {false, true, false, at(accent, 0.32), 0, 1.0, 0},
        {false, false, false, at(PanelInk::primary(), 0), 0, 1.0, 0},
    };
    for (const Row &row : rows) {
        const auto look = ToolbarButtonStyle::look(row.hovering, row.selected, row.pressed);
        const std::string label = std::to_string(row.hovering) + std::to_string(row.selected) + std::to_string(row.pressed);
        EXPECT_EQ(look.fill, row.fill) << label;
        EXPECT_NEAR(look.border.alphaF(), row.borderOpacity, 0.01) << label;
        EXPECT_DOUBLE_EQ(look.scale, row.scale) << label;
        EXPECT_DOUBLE_EQ(look.shadowOpacity, row.shadow) << label;
    }
}

TEST(ToolbarButtonStyle, DrawsTheLookScaledAboutTheCentre)
{
    const auto render = [](bool hovering, bool selected, bool pressed) {
        QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ToolbarButtonStyle::paint(painter, QRectF(12, 14, 36, 32), ToolbarButtonStyle::look(hovering, selected, pressed));
        return image;
    };
    const QImage rest = render(false, false, false);
    EXPECT_EQ(rest, [] {
        QImage clear(60, 60, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        return clear;
    }()) << "clear at rest";
    const QImage pressed = render(true, true, true);
    EXPECT_NEAR(pressed.pixelColor(30, 30).alphaF(), 0.55, 0.01);
    EXPECT_EQ(pressed.pixelColor(13, 30).alpha(), 0) << "shrunk to 0.86";
    EXPECT_EQ(pressed.pixelColor(30, 50).alpha(), 0) << "no shadow";
    const QImage hovered = render(true, false, false);
    EXPECT_GT(hovered.pixelColor(11, 30).alpha(), 0) << "grown to 1.07";
    EXPECT_GT(hovered.pixelColor(30, 48).alpha(), 0) << "the shadow below";
    const QColor border = hovered.pixelColor(11, 30);
    EXPECT_GT(border.blue() - border.red(), 40) << "the accent border";
    const QColor selectedHover = render(true, true, false).pixelColor(11, 30);
    EXPECT_LT(selectedHover.blue() - selectedHover.red(), border.blue() - border.red()) << "no border when selected";
}

TEST_F(CaptureToolbarTest, AHoveredButtonShowsItsLabelBelowAndIgnoresThePointer)
{
    state.setTool(CaptureTool::pen);
    settle();
    toolbar.resize(toolbar.sizeHint());
    toolbar.show();
    auto *medium = toolbar.secondCard()->findChildren<ThicknessButton *>().at(1);
    hover(medium);
    ASSERT_NE(medium->hoverLabel(), nullptr);
    QWidget *label = medium->hoverLabel();
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPoint buttonBottom = medium->mapTo(&toolbar, QPoint(medium->width() / 2, medium->height() - 2));
    EXPECT_NEAR(label->geometry().center().x(), buttonBottom.x(), 1);
    EXPECT_EQ(label->geometry().bottom() + 1, buttonBottom.y() + 28);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(medium, &leave);
    EXPECT_EQ(medium->hoverLabel(), nullptr);
}

// Qt hides a window by walking a list of its children taken before it starts, the labels
// among them: a label deleted on the way would be read after it was freed.
TEST_F(CaptureToolbarTest, HidingTheWindowUnderAHoveredButtonOnlyHidesItsLabel)
{
    state.setTool(CaptureTool::arrow);
    settle();
    toolbar.resize(toolbar.sizeHint());
    toolbar.show();
    const auto buttons = toolbar.mainCard()->findChildren<ToolbarButton *>();
    const auto copy = std::find_if(buttons.begin(), buttons.end(),
                                   [](ToolbarButton *button) { return button->systemImage() == QStringLiteral("doc.on.doc"); });
    ASSERT_NE(copy, buttons.end());
    hover(*copy);
    const QPointer<QWidget> label = (*copy)->hoverLabel();
    ASSERT_TRUE(label);

    toolbar.hide();
    ASSERT_TRUE(label) << "the label was deleted while its window was being hidden";
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ((*copy)->hoverLabel(), nullptr);

    toolbar.show();
    hover(*copy);
    EXPECT_EQ((*copy)->hoverLabel(), label.data()) << "the same label shows again";
}

TEST_F(CaptureToolbarTest, ThicknessBarsAreTwentyWideAndAsHighAsTheirWidth)
{
    state.setTool(CaptureTool::pen);
    settle();
    const auto bars = toolbar.secondCard()->findChildren<ThicknessButton *>();
    ASSERT_EQ(bars.size(), 3);
    const StrokeThickness others[] = {StrokeThickness::medium, StrokeThickness::thick, StrokeThickness::thin};
    for (int i = 0; i < 3; ++i) {
        state.setThickness(others[i]); // unselected: no fill behind the bar
        QImage image(bars[i]->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bars[i]->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int centreX = image.width() / 2;
        double coverage = 0; // primary at 0.8
        for (int y = 0; y < image.height(); ++y)
            coverage += image.pixelColor(centreX, y).alphaF() / 0.8;
        const double heights[] = {2, 4, 7};
        EXPECT_NEAR(coverage, heights[i], 0.05) << "bar " << i;
        int wide = 0;
        for (int x = 0; x < image.width(); ++x)
            wide += image.pixelColor(x, image.height() / 2).alpha() > 150;
        EXPECT_NEAR(wide, 20, 1);
    }
}

TEST_F(CaptureToolbarTest, ASwatchRingsSelectionAndGrowsWithItsShadowWhenHovered)
{
    state.setTool(CaptureTool::pen);
    settle();
    const auto swatches = toolbar.secondCard()->findChildren<SwatchButton *>();
    SwatchButton *red = swatches.at(0);
    const auto render = [](QWidget *widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The disc of 18 sits 2 inside the 22-point control; its top edge is row 2.
    const QImage rest = render(red);
    state.pickColor(RGBAColor::red);
    ASSERT_TRUE(red->isSelected());
    const QImage selected = render(red);
    state.pickColor(RGBAColor::blue);
    EXPECT_GT(selected.pixelColor(11, 3).green(), rest.pixelColor(11, 3).green() + 100) << "a 2-point ring at 0.9 when selected";
    EXPECT_EQ(rest.pixelColor(11, 1).alpha(), 0) << "nothing outside the disc at rest";
    EXPECT_EQ(rest.pixelColor(11, 21).alpha(), 0) << "no shadow at rest";

    hover(red);
    scheduler.advance(0.2);
    EXPECT_TRUE(red->isHovering());
    const QImage hovered = render(red);
    EXPECT_GT(hovered.pixelColor(11, 1).alpha(), 0) << "grown to 1.2";
    EXPECT_GT(hovered.pixelColor(11, 21).alpha(), 0) << "its shadow below";
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "the fade stops when it is done";
}

// Without a compositing manager the window shows only its outline: the cards on show and a
// hovered button's label, never the room below the cards that nothing fills.
TEST(CaptureToolbarWindow, WithoutACompositorTheWindowIsCutToWhatItShows)
{
    platform::CompositorWatch &compositor = platform::CompositorWatch::shared();
    struct Restore {
        ~Restore() { platform::CompositorWatch::shared().setPresent(true); }
    } restore;
    compositor.setPresent(false);
    test::ManualScheduler scheduler;
    CaptureToolState state;
    platform::OverrideRedirectWindow bar(platform::OverrideRedirectWindow::barLevel);
    auto *toolbar = new CaptureToolbar(state, scheduler, &bar);
    const auto fit = [&] {
        scheduler.advance(1);
        toolbar->resize(toolbar->sizeHint());
        bar.resize(toolbar->sizeHint());
    };
    fit();
    bar.show();
    ASSERT_TRUE(bar.drawsOpaque());
    const QRect main = toolbar->mainCard()->geometry();
    const QPoint below(main.center().x(), main.bottom() + 20);
    EXPECT_TRUE(bar.mask().contains(main.center()));
    EXPECT_FALSE(bar.mask().contains(below)) << "the room below the main row";

    state.setTool(CaptureTool::rectangle);
    fit();
    const QWidget *options = toolbar->secondCard()->parentWidget();
    EXPECT_TRUE(bar.mask().contains(options->geometry().center())) << "the options card";

    for (const CaptureTool tool : {CaptureTool::move, CaptureTool::longshot, CaptureTool::move}) {
        state.setTool(tool);
        fit();
        const bool second = toolbar->secondCard() != nullptr;
        EXPECT_EQ(bar.mask().contains(below), second) << rawValue(tool).toStdString();
        EXPECT_EQ(bar.mask().boundingRect().bottom(), second ? toolbar->secondCard()->parentWidget()->geometry().bottom() : main.bottom())
            << rawValue(tool).toStdString();
    }

    auto *copy = toolbar->mainCard()->findChildren<ToolbarButton *>().constLast();
    hover(copy);
    ASSERT_TRUE(copy->hoverLabel());
    EXPECT_TRUE(bar.mask().contains(copy->hoverLabel()->geometry().center())) << "the hover label is cut away";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(copy, &leave);
    EXPECT_FALSE(bar.mask().contains(below)) << "the label's place once it is hidden";
}
