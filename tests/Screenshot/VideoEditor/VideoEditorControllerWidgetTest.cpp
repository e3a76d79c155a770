#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "tests/Screenshot/VideoEditor/EditorFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QUrl>

using namespace tavrix;
using test::EditorFixture;

namespace {

using Phase = VideoEditorModel::Phase;

QString text(const char *key)
{
    return L(QString::fromLatin1(key));
}

class VideoEditorControllerTest : public EditorFixture {};

enum class Start { preparing, ready, failed, exporting, done };
enum class Request { attach, save, discard, close };

struct RequestCase {
    Start start;
    Request request;
    bool asks;
    bool exportStarts;
    int discards;
    std::optional<Phase> phase; // after the request, while not done
};

} // namespace

TEST_F(VideoEditorControllerTest, EachRequestInEachStateDoesWhatTheTableSays)
{
    // Discard while exporting is refused (the owner would delete the take the export reads);
    // a second attach keeps the first source.
    const std::vector<RequestCase> cases{
        {Start::preparing, Request::attach, false, false, 0, Phase::ready},
        {Start::preparing, Request::save, false, false, 0, Phase::preparing},
        {Start::preparing, Request::discard, true, false, 0, Phase::preparing},
        {Start::preparing, Request::close, true, false, 0, Phase::preparing},
        {Start::ready, Request::attach, false, false, 0, Phase::ready},
        {Start::ready, Request::save, false, true, 0, Phase::ready},
        {Start::ready, Request::discard, true, false, 0, Phase::ready},
        {Start::ready, Request::close, true, false, 0, Phase::ready},
        {Start::failed, Request::attach, false, false, 0, Phase::ready},
        {Start::failed, Request::save, false, false, 0, Phase::failed},
        {Start::failed, Request::discard, false, false, 1, std::nullopt},
        {Start::failed, Request::close, false, false, 1, std::nullopt},
        {Start::exporting, Request::attach, false, false, 0, Phase::ready},
        {Start::exporting, Request::save, false, false, 0, Phase::ready},
        {Start::exporting, Request::discard, false, false, 0, Phase::ready},
        {Start::exporting, Request::close, false, false, 0, Phase::ready},
        {Start::done, Request::attach, false, false, 1, std::nullopt},
        {Start::done, Request::save, false, false, 1, std::nullopt},
        {Start::done, Request::discard, false, false, 1, std::nullopt},
        {Start::done, Request::close, false, false, 1, std::nullopt},
    };
    for (const RequestCase &row : cases) {
        SCOPED_TRACE(testing::Message() << "start " << int(row.start) << ", request " << int(row.request));
        controller = makeController();
        discarded = 0;
        exports.jobs.clear();
        present();
        if (row.start != Start::preparing && row.start != Start::failed)
            controller->attach(source);
        if (row.start == Start::failed)
            controller->markFailed();
        if (row.start == Start::exporting)
            save();
        if (row.start == Start::done) {
            controller->markFailed();
            controller->requestDiscard();
        }
        const std::size_t jobsBefore = exports.jobs.size();
        const std::size_t playersBefore = players.size();
        switch (row.request) {
        case Request::attach:
            controller->attach(folder.filePath(QStringLiteral("second.mov")));
            break;
        case Request::save:
            save();
            break;
        case Request::discard:
            controller->requestDiscard();
            break;
        case Request::close:
            if (controller->window())
                controller->window()->close();
            else
                controller->requestClose();
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(test::shownMessageBox() != nullptr, row.asks);
        EXPECT_EQ(exports.jobs.size() > jobsBefore, row.exportStarts);
        EXPECT_EQ(discarded, row.discards);
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_EQ(controller->done(), !row.phase.has_value());
        if (row.phase) {
            EXPECT_EQ(controller->model().phase(), *row.phase);
        }
        if (row.start != Start::preparing && row.start != Start::failed) {
            EXPECT_EQ(players.size(), playersBefore) << "a second attach makes no player";
        }
        if (row.asks) {
            EXPECT_TRUE(answer(text("common.cancel")));
        }
        EXPECT_EQ(discarded, row.discards) << "Cancel keeps the editor";
        finishExport();
        saved.clear();
    }
}

TEST_F(VideoEditorControllerTest, OpensItsWindowTitledAndActivatedAndLogsItsSteps)
{
    test::LogCapture log;
    present();
    ASSERT_TRUE(windowShown());
    EXPECT_EQ(controller->window()->windowTitle(), text("video.editor.title"));
    EXPECT_EQ(controller->window()->size(), QSize(960, 720));
    EXPECT_EQ(controller->window()->minimumSize(), QSize(760, 560));
    EXPECT_FALSE(controller->window()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(windows.activated, std::vector<platform::WindowSystem::WindowId>{controller->window()->winId()});
    controller->attach(source);
    VideoAnnotation arrow;
    arrow.kind = VideoAnnotation::Kind::arrow;
    save(false, ExportRange::fromSeconds(3.4, 12.5), {arrow, arrow});
    EXPECT_EQ(closable(), false) << "the close function leaves the frame while exporting";
    EXPECT_EQ(log.events().filter(QStringLiteral("record: ")), (QStringList{
                                QStringLiteral("record: editor opened (finalizing)"),
                                QStringLiteral("record: editor source attached tavrix_rec_20260303_140509.mov"),
                                QStringLiteral("record: export start range=3.0s..13.0s annos=2 separateAudio=false"),
                            }));
}

TEST_F(VideoEditorControllerTest, AnOpenEndedRangeIsLoggedToTheEnd)
{
    EXPECT_EQ(VideoEditorController::exportLogLine(ExportRange{}, 0, true), QStringLiteral("export start range=0.0s..end annos=0 separateAudio=true"));
}

TEST_F(VideoEditorControllerTest, SavingEndsOnceWithThePathWrittenAndLaterRequestsChangeNothing)
{
    QDir().mkpath(desktop);
    QFile taken(destination);
    taken.open(QIODevice::WriteOnly);
    taken.close();
    presentAndAttach();
    save();
    EXPECT_TRUE(windowShown());
    finishExport();
    const QString numbered = QDir(desktop).filePath(QStringLiteral("tavrix_2026-03-03_14.05.09 (2).mov"));
    EXPECT_EQ(saved, QStringList{numbered});
    EXPECT_TRUE(controller->done());
    EXPECT_FALSE(controller->window());
    save();
    controller->requestDiscard();
    controller->requestClose();
    controller->attach(source);
    finishExport();
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(discarded, 0);
    EXPECT_EQ(exports.jobs.size(), 1u);
}

TEST_F(VideoEditorControllerTest, DiscardWhilePreparingAsksThenIgnoresTheLateTake)
{
    test::LogCapture log;
    present();
    controller->requestDiscard();
    controller->requestDiscard();
    ASSERT_TRUE(answer(text("video.discard")));
    EXPECT_EQ(discarded, 1);
    controller->attach(source);
    EXPECT_TRUE(players.empty());
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: editor discarded")));
}

// Return, the key a user presses without reading, never throws the edit away.
TEST_F(VideoEditorControllerTest, ReturnInTheDiscardQuestionKeepsTheEdit)
{
    presentAndAttach();
    for (const auto ask : {&VideoEditorController::requestDiscard, &VideoEditorController::requestClose}) {
        (controller.get()->*ask)();
        QMessageBox *box = test::shownMessageBox();
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->defaultButton());
        EXPECT_EQ(box->defaultButton()->text(), text("common.cancel"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(discarded, 0);
        EXPECT_TRUE(windowShown());
        EXPECT_EQ(test::shownMessageBox(), nullptr);
    }
}

TEST_F(VideoEditorControllerTest, TheCloseButtonInReadyAsksAndNeverLogsADiscard)
{
    test::LogCapture log;
    presentAndAttach();
    player()->play();
    controller->window()->close();
    ASSERT_TRUE(answer(text("common.cancel")));
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(discarded, 0);
    controller->window()->close();
    ASSERT_TRUE(answer(text("video.discard")));
    EXPECT_FALSE(controller->window());
    EXPECT_EQ(player()->status, platform::TimeControlStatus::paused);
    EXPECT_EQ(discarded, 1);
    EXPECT_FALSE(log.events().contains(QStringLiteral("record: editor discarded")));
}

TEST_F(VideoEditorControllerTest, AirDropOffersTheSavedFileAfterTheWindowHasClosed)
{
    presentAndAttach();
    save(true);
    scheduler.advance(exportSeconds);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(controller->window());
    EXPECT_TRUE(airDrop.sent.isEmpty());
    controller.reset();
    scheduler.advance(VideoEditorController::airDropDelay);
    ASSERT_EQ(airDrop.sent.size(), 1);
    EXPECT_EQ(airDrop.sent.front(), QVariantList{QUrl::fromLocalFile(saved.front())});
    EXPECT_EQ(toasts, QStringList{text("airdrop.unavailable")});
}

TEST_F(VideoEditorControllerTest, SaveThenAirDropOffersNothing)
{
    presentAndAttach();
    save();
    save(true);
    finishExport();
    scheduler.advance(1);
    EXPECT_EQ(saved.size(), 1);
    EXPECT_TRUE(airDrop.sent.isEmpty());
}

TEST_F(VideoEditorControllerTest, AFailedExportPlacesTheUneditedTakeAndSaysWhy)
{
    exports.failure = QStringLiteral("the encoder stopped");
    airDrop.accepts = true;
    presentAndAttach();
    save(true);
    finishExport();
    QMessageBox *alert = test::shownMessageBox();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->informativeText(), L(QStringLiteral("video.export.failBody"), QStringLiteral("the encoder stopped")));
    EXPECT_TRUE(saved.isEmpty()) << "the user reads the alert first";
    ASSERT_TRUE(answer(text("common.ok")));
    EXPECT_EQ(saved, QStringList{destination});
    QFile placed(destination);
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), QByteArray("take"));
    scheduler.advance(VideoEditorController::airDropDelay);
    EXPECT_EQ(airDrop.sent.size(), 1);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(VideoEditorControllerTest, WhenNothingCouldBeWrittenTheTakeStaysOpenToSaveAgain)
{
    QFile blocker(desktop);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    presentAndAttach();
    save(true);
    finishExport();
    QMessageBox *alert = test::shownMessageBox();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->informativeText().startsWith(L(QStringLiteral("video.save.failBody"), QString())));
    controller->requestDiscard();
    ASSERT_TRUE(answer(text("common.ok")));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(discarded, 0);
    EXPECT_FALSE(controller->done());
    EXPECT_FALSE(controller->isExporting());
    EXPECT_EQ(closable(), true);
    EXPECT_TRUE(QFileInfo::exists(source)) << "the owner keeps its take";
    scheduler.advance(1);
    EXPECT_TRUE(airDrop.sent.isEmpty());
    QFile::remove(desktop);
    save();
    finishExport();
    EXPECT_EQ(saved, QStringList{destination});
}

TEST_F(VideoEditorControllerTest, QuittingStopsTheExportAndLeavesNoFile)
{
    presentAndAttach();
    int answered = 0;
    controller->finishForQuit([&answered] { ++answered; });
    EXPECT_EQ(answered, 1) << "nothing to stop";
    save();
    controller->finishForQuit([&answered] { ++answered; });
    EXPECT_TRUE(exports.cancelled);
    EXPECT_EQ(answered, 1);
    finishExport();
    EXPECT_EQ(answered, 2);
    EXPECT_FALSE(test::shownMessageBox()) << "no fallback and no alert on the way out";
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(source)) << "the take is its owner's to place";
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(discarded, 0);
}

TEST_F(VideoEditorControllerTest, AnExportTheQuitCouldNotStopHandsItsFileToTheOwner)
{
    presentAndAttach();
    int answered = 0;
    save();
    controller->finishForQuit([&answered] { ++answered; });
    exports.cancelled = false; // the writer was already finishing
    finishExport();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(saved, QStringList{destination}) << "the owner places the saved file, not the take beside it";
    EXPECT_EQ(discarded, 0);
    EXPECT_FALSE(test::shownMessageBox());
}

TEST_F(VideoEditorControllerTest, AnOpenPausedEditorLeavesNothingTicking)
{
    present();
    EXPECT_GT(scheduler.pendingCount(), 0u) << "the preparing spinner turns";
    controller->attach(source);
    scheduler.advance(5);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(windowShown());
}

TEST_F(VideoEditorControllerTest, GoingAwayWithTheWindowOpenCallsNeither)
{
    presentAndAttach();
    controller->window()->close();
    ASSERT_TRUE(test::shownMessageBox());
    controller.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(test::shownMessageBox());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(discarded, 0);
}

// An editor opened before a language change takes the new language, as the panels do: the
// window's title, its buttons and the face the failure shows.
TEST_F(VideoEditorControllerTest, AnOpenEditorFollowsALanguageChange)
{
    LocalizationManager::shared().set(AppLanguage::en);
    presentAndAttach();
    ASSERT_TRUE(windowShown());
    EditorContentView &content = *controller->view()->content();
    const auto label = [](const QAbstractButton &button) {
        for (const QLabel *title : button.findChildren<QLabel *>())
            if (!title->text().isEmpty())
                return title->text();
        return QString();
    };
    ASSERT_EQ(label(*content.discardButton()), text("video.discard"));

    LocalizationManager::shared().set(AppLanguage::de);
    EXPECT_EQ(controller->window()->windowTitle(), text("video.editor.title"));
    EXPECT_EQ(label(*content.discardButton()), text("video.discard"));
    EXPECT_EQ(label(*content.airDropButton()), text("airdrop.title"));
    EXPECT_EQ(content.saveButton()->text(), text("common.save"));
    EXPECT_EQ(controller->view()->okButton()->text(), text("common.ok"));
    EXPECT_NE(text("video.discard"), QStringLiteral("Discard")) << "the language did not change";
    LocalizationManager::shared().set(AppLanguage::system);
}
