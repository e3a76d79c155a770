#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Screenshot/VideoEditor/AnnotationToolbar.h"
#include "DAVev/Screenshot/VideoEditor/PlayerView.h"
#include "DAVev/Screenshot/VideoEditor/TrimBar.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditing.h"
#include "tests/Screenshot/VideoEditor/EditorFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <QTest>

using namespace tavrix;
using test::EditorFixture;
using test::FakeMoviePlayer;

namespace {

class EditorContentViewTest : public EditorFixture {
protected:
    EditorContentView &content() { return *controller->view()->content(); }
    VideoEditorState &state() { return content().state(); }

    static bool spinning(QAbstractButton *button)
    {
        const auto *spinner = button->findChild<PanelSpinner *>();
        return spinner && spinner->isVisible();
    }

    // A rectangle, then an empty text box being typed.
    void typeIntoAnEmptyBox()
    {
        VideoAnnotation rectangle;
        rectangle.points = {{0.1, 0.1}, {0.4, 0.4}};
        VideoAnnotation text;
        text.kind = VideoAnnotation::Kind::text;
        text.points = {{0.5, 0.5}};
        state().annotations = {rectangle, text};
        state().editingTextID = text.id;
    }
};

struct FaceCallbacks {
    int discards = 0;
    VideoEditorView::Callbacks callbacks()
    {
        return {.onSave = [](ExportRange, std::vector<VideoAnnotation>) {},
                .onAirDrop = [](ExportRange, std::vector<VideoAnnotation>) {},
                .onDiscard = [this] { ++discards; }};
    }
};

} // namespace

TEST_F(EditorContentViewTest, PreparingAndFailedFacesHandEscapeAndOkToDiscardAtOnce)
{
    VideoEditorModel model;
    FaceCallbacks counted;
    VideoEditorView view(model, services, counted.callbacks());
    view.show();
    EXPECT_EQ(view.currentFace()->objectName(), QStringLiteral("preparingFace"));
    EXPECT_TRUE(view.currentFace()->findChild<PanelSpinner *>());
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(counted.discards, 1);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(counted.discards, 1) << "Return means nothing while preparing";
    model.setPhase(VideoEditorModel::Phase::failed);
    EXPECT_EQ(view.currentFace()->objectName(), QStringLiteral("failedFace"));
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::keyClick(&view, Qt::Key_Return);
    view.okButton()->click();
    EXPECT_EQ(counted.discards, 4);
    model.setPhase(VideoEditorModel::Phase::ready);
    EXPECT_FALSE(view.content()) << "ready without a player shows nothing";
}

TEST_F(EditorContentViewTest, TheReadyFaceLoadsTheTakeAndShowsItsTimes)
{
    presentAndAttach();
    EXPECT_EQ(player()->seeks, (std::vector{FakeMoviePlayer::Seek{0, 0, 0}})) << "the first frame shows at once";
    EXPECT_DOUBLE_EQ(state().duration, takeLength);
    state().startFrac = 0.1;
    state().endFrac = 0.65;
    content().refresh();
    EXPECT_EQ(content().keepText(), L(QStringLiteral("video.keep"), QStringLiteral("00:11")));
    EXPECT_TRUE(content().trimBar()->isEnabled());
}

TEST_F(EditorContentViewTest, PlayRewindsOnlyFromTheTrimEndAndPauseRefreshesThePreview)
{
    presentAndAttach();
    FakeMoviePlayer &played = *player();
    played.seeks.clear();
    state().startFrac = 0.25;
    state().endFrac = 0.75;
    state().playFrac = 0.7495;
    content().togglePlay();
    ASSERT_EQ(played.seeks.size(), 1u);
    EXPECT_EQ(played.seeks.front(), (FakeMoviePlayer::Seek{5.0, 0, 0}));
    EXPECT_TRUE(state().isPlaying);
    EXPECT_EQ(played.status, platform::TimeControlStatus::playing);
    content().togglePlay();
    EXPECT_FALSE(state().isPlaying);
    EXPECT_EQ(played.status, platform::TimeControlStatus::paused);
    state().playFrac = 0.1;
    content().togglePlay();
    EXPECT_EQ(played.seeks.size(), 1u) << "before the trim start it plays from where the head stands";
    content().scrub(0.4);
    EXPECT_EQ(played.seeks.back(), (FakeMoviePlayer::Seek{8.0, 0, 0}));
    EXPECT_DOUBLE_EQ(state().playFrac, 0.1);
    EXPECT_TRUE(state().isPlaying);
}

TEST_F(EditorContentViewTest, SaveDropsTheEmptyBoxAndSpinsOnItsOwnButton)
{
    presentAndAttach();
    typeIntoAnEmptyBox();
    content().saveButton()->click();
    ASSERT_EQ(exports.jobs.size(), 1u);
    EXPECT_EQ(controller->isExporting(), true);
    for (QAbstractButton *button : {content().saveButton(), content().airDropButton(), content().discardButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(spinning(content().saveButton()));
    EXPECT_FALSE(spinning(content().airDropButton()));
    EXPECT_EQ(state().annotations.size(), 1u);
    QTest::keyClick(controller->view(), Qt::Key_Escape);
    EXPECT_FALSE(test::shownMessageBox()) << "no discard while exporting";
}

TEST_F(EditorContentViewTest, ButtonsThatTakeNoClicksWhileExportingLookDisabled)
{
    presentAndAttach();
    QWidget *row = content().discardButton()->parentWidget();
    const auto drawn = [&](QAbstractButton *button) {
        QCoreApplication::processEvents();
        return row->grab().toImage().copy(button->geometry());
    };
    const QImage discardIdle = drawn(content().discardButton());
    const QImage airDropIdle = drawn(content().airDropButton());
    content().saveButton()->click();
    ASSERT_TRUE(controller->isExporting());
    EXPECT_NE(drawn(content().discardButton()), discardIdle);
    EXPECT_NE(drawn(content().airDropButton()), airDropIdle);
    finishExport();
}

TEST_F(EditorContentViewTest, ToolButtonsKeepTheirPlaceWhenTheToolsGroupsComeAndGo)
{
    presentAndAttach();
    AnnotationToolbar *toolbar = content().toolbar();
    const auto toolPlaces = [&] {
        QCoreApplication::processEvents();
        QList<QPoint> places;
        for (const AnnotationToolbar::Control &control : toolbar->controls())
            if (control.item == AnnotationToolbar::Item::tool)
                places << toolbar->mapTo(&content(), control.rect.topLeft().toPoint());
        return places;
    };
    const QList<QPoint> alone = toolPlaces();
    const int toolbarWidth = toolbar->width();
    VideoEditing::setTool(state(), VideoTool::rectangle);
    content().refresh();
    QCoreApplication::processEvents();
    ASSERT_NE(toolbar->width(), toolbarWidth) << "the colour and thickness groups came";
    EXPECT_EQ(toolPlaces(), alone);
}

TEST_F(EditorContentViewTest, AirDropSpinsOnItsOwnButton)
{
    presentAndAttach();
    content().airDropButton()->click();
    EXPECT_TRUE(spinning(content().airDropButton()));
    EXPECT_FALSE(spinning(content().saveButton()));
    EXPECT_FALSE(content().saveButton()->text().isEmpty());
}

TEST_F(EditorContentViewTest, ReturnSavesAndEscapeClimbsTheLadderToTheQuestion)
{
    presentAndAttach();
    typeIntoAnEmptyBox();
    state().tool = VideoTool::text;
    QTest::keyClick(controller->view(), Qt::Key_Escape);
    QTest::keyClick(controller->view(), Qt::Key_Escape);
    EXPECT_EQ(state().tool, VideoTool::select);
    EXPECT_FALSE(test::shownMessageBox());
    QTest::keyClick(controller->view(), Qt::Key_Escape);
    ASSERT_TRUE(answer(L(QStringLiteral("common.cancel"))));
    QTest::keyClick(controller->view(), Qt::Key_Return);
    EXPECT_EQ(exports.jobs.size(), 1u);
}

TEST_F(EditorContentViewTest, ATakeOfUnknownLengthIsSavedWhole)
{
    platform::MovieInfo unknown;
    unknown.videoTracks.push_back({1920, 1080, 0, 30.0});
    assets.script(source, unknown);
    test::LogCapture log;
    presentAndAttach();
    EXPECT_DOUBLE_EQ(state().duration, 0);
    EXPECT_FALSE(content().trimBar()->isEnabled());
    EXPECT_TRUE(content().saveButton()->isEnabled());
    content().saveButton()->click();
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: export start range=0.0s..end annos=0 separateAudio=false")));
    finishExport();
    EXPECT_EQ(saved, QStringList{destination});
}

TEST_F(EditorContentViewTest, ATallTakeFillsTheHeightWithBandsBesideIt)
{
    presentAndAttach();
    state().videoAspect = 9.0 / 16;
    content().refresh();
    const QRect area = content().videoArea()->rect();
    const QRect box = content().playerView()->geometry();
    EXPECT_EQ(box.height(), area.height());
    EXPECT_NEAR(box.center().x(), area.center().x(), 1);
    EXPECT_LT(box.width(), area.width());
}
