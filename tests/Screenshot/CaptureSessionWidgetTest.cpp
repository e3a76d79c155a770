#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Screenshot/AnnotationWindow.h"
#include "DAVev/Screenshot/ThumbView.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "DAVev/Screenshot/CaptureSession.h"
#include "DAVev/Screenshot/CaptureToolbar.h"
#include "DAVev/Screenshot/ToolbarButton.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "tests/Support/FakeAirDrop.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// Puts the pointer over the toolbar's first button, which starts its hover fade.
void hoverToolbarButton(CaptureToolbar &toolbar)
{
    QWidget *button = toolbar.findChild<ToolbarButton *>();
    QEnterEvent enter(QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
}

class CaptureSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const platform::Screens::Screen screen{QRect(0, 0, 800, 500), QRect(0, 0, 800, 500), QStringLiteral("screen"), 1};
        screens.all = {screen};
        screens.main = screen;
        windows.screenList = {{QRect(0, 0, 800, 500), {}, QStringLiteral("screen")}};
        QImage still(800, 500, QImage::Format_RGB32);
        still.fill(qRgb(128, 128, 128));
        grabber.answer = still;
        QObject::connect(&DiagnosticsCenter::shared(), &DiagnosticsCenter::revisionChanged, &context, [this] {
            for (const auto &interaction : DiagnosticsCenter::shared().snapshot(false).interactions) {
                const QString step = QStringLiteral("%1/%2").arg(interaction.phase).arg(interaction.resourceCount);
                if (interaction.id == QLatin1String("capture.screenshot") && (phases.isEmpty() || phases.last() != step))
                    phases << step;
            }
        });
    }

    void TearDown() override
    {
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scheduler.runPending();
    }

    QStringList captureEvents() const { return log.events().filter(QRegularExpression(QStringLiteral("^(capture|lifecycle):"))); }

    QObject context;
    test::LogCapture log;
    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    test::FakeWindowSystem windows;
    test::FakeScreenGrabber grabber{scheduler};
    QStringList phases;
    test::FakePasteboard pasteboard;
    test::FakeWorkspace workspace;
    test::FakeAirDrop airDrop;
    QStringList toasts;
    std::unique_ptr<CaptureSession> session = std::make_unique<CaptureSession>(CaptureSession::Services{
        .scheduler = scheduler,
        .screens = screens,
        .windowSystem = windows,
        .grabber = grabber,
        .pasteboard = pasteboard,
        .workspace = workspace,
        .airDrop = airDrop,
        .toast = [this](const QString &text, const QString &) { toasts << text; },
        .fileQueueMode = platform::SerialQueue::Mode::synchronous,
    });
};

} // namespace

TEST_F(CaptureSessionTest, CapturesThenShowsTheOverlayOnTheChosenScreen)
{
    session->begin();
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(session->overlay(), nullptr);
    session->begin();
    scheduler.runPending();

    ASSERT_NE(session->overlay(), nullptr);
    EXPECT_EQ(session->overlay()->geometry(), QRect(0, 0, 800, 500));
    EXPECT_TRUE(session->overlay()->isVisible());
    EXPECT_TRUE(session->overlay()->testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_TRUE(session->overlay()->windowFlags() & Qt::X11BypassWindowManagerHint);
    EXPECT_EQ(session->view()->parentWidget(), session->overlay());
    EXPECT_EQ(grabber.requests, QList<QRect>{QRect(0, 0, 800, 500)});
    EXPECT_EQ(phases, (QStringList{QStringLiteral("capturing/0"), QStringLiteral("capturing/1"), QStringLiteral("selecting/1")}));
    EXPECT_EQ(captureEvents(), (QStringList{QStringLiteral("capture: begin"),
                                            QStringLiteral("capture: begin ignored — session already active"),
                                            QStringLiteral("capture: overlay shown")}));
}

TEST_F(CaptureSessionTest, AFailedCaptureShowsNothingAndTheNextBeginWorks)
{
    const QImage still = std::get<QImage>(grabber.answer);
    grabber.answer = platform::ScreenGrabError{QStringLiteral("BadMatch (X error 8) on ShmGetImage")};
    session->begin();
    scheduler.runPending();
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(session->overlay(), nullptr);
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("capture: capture failed: BadMatch (X error 8) on ShmGetImage")});
    EXPECT_TRUE(captureEvents().contains(QStringLiteral("lifecycle: capture.screenshot ended: capture failed")));

    grabber.answer = still;
    session->begin();
    scheduler.runPending();
    EXPECT_NE(session->overlay(), nullptr);
}

TEST_F(CaptureSessionTest, EscapeBeforeTheStillArrivesDropsTheLateResult)
{
    grabber.hold = true;
    session->begin();
    ASSERT_TRUE(grabber.isHolding());
    EXPECT_TRUE(session->handleEscape());
    EXPECT_FALSE(session->isActive());
    grabber.release();
    scheduler.runPending();
    EXPECT_EQ(session->overlay(), nullptr);
    EXPECT_EQ(captureEvents(), (QStringList{QStringLiteral("capture: begin"), QStringLiteral("capture: close"),
                                            QStringLiteral("lifecycle: capture.screenshot ended: closed")}));
    EXPECT_FALSE(session->handleEscape()) << "an idle session passes Escape on";
}

TEST_F(CaptureSessionTest, EscapeWhileSelectingTearsEverythingDown)
{
    windows.focused = 77; // the window in front at begin gets the focus back
    session->begin();
    scheduler.runPending();
    QPointer<OverlayWindow> overlay = session->overlay();
    ASSERT_TRUE(overlay);
    QTest::keyClick(session->view(), Qt::Key_Escape);
    EXPECT_FALSE(session->isActive());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(windows.activated, std::vector<platform::WindowSystem::WindowId>{77});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(overlay);
    EXPECT_EQ(session->view(), nullptr);
    EXPECT_TRUE(captureEvents().contains(QStringLiteral("capture: close")));
    // Nothing of the capture is left to run.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(DiagnosticsCenter::shared().snapshot(false).interactions.empty());
}

TEST(CaptureToolbarPlacement, BelowElseAboveKeptFourInside)
{
    struct Row {
        QRectF rect;
        QSizeF size;
        QRectF visible;
        QPointF origin;
        const char *what;
    };
    const QRectF screen(0, 0, 1440, 875);
    const std::vector<Row> rows{
        {{400, 300, 400, 200}, {700, 100}, screen, {250, 190}, "10 below, centred"},
        {{400, 50, 400, 200}, {700, 100}, screen, {250, 260}, "10 above near the bottom"},
        {{0, 300, 100, 100}, {700, 100}, screen, {4, 190}, "4 from the left"},
        {{1400, 300, 40, 40}, {700, 100}, screen, {736, 190}, "4 from the right"},
        {{0, 0, 1440, 875}, {700, 100}, screen, {370, 771}, "over a region filling the screen"},
        {{100, 20, 100, 20}, {700, 100}, {0, 0, 500, 80}, {-204, -24}, "the upper bounds win"},
        {{10.5, 300.25, 101, 50}, {99.5, 60.5}, screen, {11.25, 229.75}, "no rounding"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(CaptureSession::toolbarOrigin(row.rect, row.size, row.visible), row.origin) << row.what;
}

namespace {

// Records the order in which windows are hidden.
class HideOrder : public QObject {
public:
    QStringList hidden;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            hidden << watched->objectName();
        return false;
    }
};

} // namespace

TEST_F(CaptureSessionTest, ACommittedRegionGetsTheToolbarTenPointsBelowIt)
{
    session->begin();
    scheduler.runPending();
    session->view()->commitSelection(QRectF(300, 200, 200, 100)); // y-down 200 … 300
    platform::OverrideRedirectWindow *toolbar = session->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(toolbar->level(), platform::OverrideRedirectWindow::barLevel);
    EXPECT_TRUE(toolbar->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(toolbar->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(toolbar->size(), session->toolbarView()->sizeHint());
    EXPECT_EQ(toolbar->y(), 310);
    EXPECT_EQ(toolbar->x(), qRound(400 - toolbar->width() / 2.0));
    EXPECT_EQ(phases.last(), QStringLiteral("editing/1"));

    // Moving the region moves the toolbar; near the bottom it goes above.
    session->view()->commitSelection(QRectF(0, 20, 200, 100)); // y-down 380 … 480
    EXPECT_EQ(toolbar->y() + toolbar->height(), 370);
    EXPECT_EQ(toolbar->x(), 4);
}

TEST_F(CaptureSessionTest, TheToolbarRefitsOnTheNextTurnAfterAToolChange)
{
    session->begin();
    scheduler.runPending();
    session->view()->commitSelection(QRectF(100, 200, 200, 100));
    platform::OverrideRedirectWindow *toolbar = session->toolbar();
    const QSize before = toolbar->size();
    session->state().setTool(CaptureTool::rectangle);
    EXPECT_EQ(toolbar->size(), before) << "not before the next turn";
    scheduler.advance(1);
    EXPECT_GT(toolbar->height(), before.height());
    EXPECT_EQ(toolbar->size(), session->toolbarView()->sizeHint());
    EXPECT_EQ(session->view()->tool(), CaptureTool::rectangle);
    QTest::keyClick(session->view(), Qt::Key_Escape);
    EXPECT_EQ(session->state().tool(), CaptureTool::move) << "the canvas asked for the move tool";
    scheduler.advance(1);
    EXPECT_EQ(toolbar->size(), before);
}

TEST_F(CaptureSessionTest, EachCaptureStartsWithTheMoveToolAndKeepsWidthAndColour)
{
    session->begin();
    scheduler.runPending();
    session->view()->commitSelection(QRectF(100, 200, 200, 100));
    CaptureToolState &state = session->state();
    state.setTool(CaptureTool::rectangle);
    state.setFillMode(true);
    state.setThickness(StrokeThickness::thick);
    state.pickColor(RGBAColor::red);
    EXPECT_TRUE(session->handleEscape());
    EXPECT_TRUE(session->handleEscape());
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(state.view, nullptr);

    session->begin();
    scheduler.runPending();
    EXPECT_EQ(state.tool(), CaptureTool::move);
    EXPECT_FALSE(state.fillMode());
    EXPECT_EQ(state.thickness(), StrokeThickness::thick);
    EXPECT_EQ(state.color(), RGBAColor::red);
    InlineCaptureView *view = session->view();
    EXPECT_EQ(state.view, view);
    EXPECT_EQ(view->tool(), CaptureTool::move);
    EXPECT_FALSE(view->fillMode());
    EXPECT_EQ(view->strokeWidth(), 7);
    EXPECT_EQ(view->strokeColor(), RGBAColor::red);
}

TEST_F(CaptureSessionTest, TheTeardownTakesTheToolbarAwayBeforeTheOverlay)
{
    session->begin();
    scheduler.runPending();
    session->view()->commitSelection(QRectF(100, 200, 200, 100));
    HideOrder order;
    QPointer<QWidget> toolbar = session->toolbar();
    toolbar->setObjectName(QStringLiteral("toolbar"));
    session->overlay()->setObjectName(QStringLiteral("overlay"));
    toolbar->installEventFilter(&order);
    session->overlay()->installEventFilter(&order);
    session->state().setTool(CaptureTool::pen);
    hoverToolbarButton(*session->toolbarView());
    QTest::keyClick(session->view(), Qt::Key_Escape);
    QTest::keyClick(session->view(), Qt::Key_Escape);
    EXPECT_EQ(order.hidden, (QStringList{QStringLiteral("toolbar"), QStringLiteral("overlay")}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(toolbar);
    EXPECT_EQ(session->toolbar(), nullptr);
    scheduler.advance(1);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no ticker outlives the capture";
}

namespace {

QString desktopFolder()
{
    return test::TestHome::path() + QStringLiteral("/Desktop");
}

QStringList desktopFiles()
{
    return QDir(desktopFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QImage fileImage(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// A still with a left and a right half, so a region's pixels show where they came from.
QImage twoToneStill()
{
    QImage still(800, 500, QImage::Format_RGB32);
    still.fill(qRgb(20, 120, 220));
    for (int y = 0; y < 500; ++y)
        for (int x = 400; x < 800; ++x)
            still.setPixel(x, y, qRgb(240, 60, 10));
    return still;
}

// What the Desktop holds when the watched window hides.
class FilesAtHide : public QObject {
public:
    std::optional<QStringList> files;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && !files)
            files = desktopFiles();
        return false;
    }
};

class CaptureActionsTest : public CaptureSessionTest {
protected:
    void SetUp() override
    {
        CaptureSessionTest::SetUp();
        grabber.answer = twoToneStill();
    }

    // Begins a capture and commits the canvas region `rect` (y-up canvas points).
    void select(const QRectF &rect = QRectF(300, 200, 200, 100))
    {
        session->begin();
        scheduler.runPending();
        session->view()->commitSelection(rect);
        expected = *session->view()->renderResult();
    }

    QImage expected;
};

} // namespace

TEST_F(CaptureActionsTest, EveryActionLogsItsNameThenCloseAndClosesWithoutAnImageToo)
{
    struct Row {
        const char *name;
        std::function<void(CaptureToolState &)> run;
    };
    const std::vector<Row> rows{
        {"copy", [](CaptureToolState &state) { state.onCopy(); }},
        {"save", [](CaptureToolState &state) { state.onSave(); }},
        {"airdrop", [](CaptureToolState &state) { state.onAirDrop(); }},
        {"ocr", [](CaptureToolState &state) { state.onOCR(); }},
    };
    for (const bool withRegion : {true, false}) {
        for (const Row &row : rows) {
            log.clear();
            session->begin();
            scheduler.runPending();
            if (withRegion)
                session->view()->commitSelection(QRectF(300, 200, 200, 100));
            row.run(session->state());
            // A save closes once its file is written; the thumbnail's own events may follow.
            const bool save = row.name == std::string_view("save");
            if (save)
                scheduler.runPending();
            EXPECT_FALSE(session->isActive()) << row.name;
            EXPECT_EQ(session->view(), nullptr) << row.name;
            EXPECT_TRUE(session->lastSelectionScreenRect().isNull()) << row.name;
            const QStringList events = captureEvents();
            const qsizetype from = events.indexOf(QStringLiteral("capture: ") + row.name);
            EXPECT_EQ(events.mid(from, save ? 3 : -1),
                      (QStringList{QStringLiteral("capture: ") + row.name, QStringLiteral("capture: close"),
                                   QStringLiteral("lifecycle: capture.screenshot ended: closed")}))
                << row.name << " with region " << withRegion;
            scheduler.runPending();
        }
        if (!withRegion) {
            EXPECT_TRUE(desktopFiles().isEmpty()) << "nothing to render writes nothing";
            EXPECT_EQ(pasteboard.writes, 0);
            EXPECT_TRUE(airDrop.sent.isEmpty());
        }
        QDir(desktopFolder()).removeRecursively();
        scheduler.advance(200);
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing of the capture or its thumbnail is left to run";
        pasteboard.writes = 0;
        airDrop.sent.clear();
    }
}

TEST_F(CaptureActionsTest, CopyPutsThePNGOnThePasteboardAndWritesAFileWithoutThumbnail)
{
    select();
    EXPECT_EQ(expected.size(), QSize(200, 100));
    QTest::mouseDClick(session->view(), Qt::LeftButton, {}, QPoint(400, 250));
    EXPECT_FALSE(session->isActive());
    scheduler.runPending();
    ASSERT_TRUE(pasteboard.content().contains(platform::Pasteboard::png));
    EXPECT_EQ(QImage::fromData(pasteboard.content().value(platform::Pasteboard::png)).convertToFormat(QImage::Format_RGB32),
              expected.convertToFormat(QImage::Format_RGB32));
    ASSERT_EQ(desktopFiles().size(), 1);
    EXPECT_EQ(fileImage(desktopFolder() + QLatin1Char('/') + desktopFiles().first()), expected.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(session->thumbnail().window(), nullptr);
    EXPECT_EQ(captureEvents().first(2).last(), QStringLiteral("capture: overlay shown"));
    EXPECT_TRUE(captureEvents().contains(QStringLiteral("capture: copy")));
}

TEST_F(CaptureActionsTest, NothingIsLeftScheduledOnceTheThumbnailHasExpired)
{
    select();
    session->state().onSave();
    scheduler.runPending();
    ASSERT_NE(session->thumbnail().window(), nullptr);
    scheduler.advance(10);
    EXPECT_EQ(session->thumbnail().window(), nullptr);
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "a hidden capture tool keeps a timer";
}

TEST_F(CaptureActionsTest, SaveClosesTheOverlayOnceTheFileIsWrittenThenOffersUndo)
{
    select();
    FilesAtHide atHide;
    session->overlay()->installEventFilter(&atHide);
    session->state().onSave();
    EXPECT_TRUE(session->isActive()) << "the editor stays while the file is written";
    EXPECT_EQ(atHide.files, std::nullopt);
    scheduler.runPending();
    EXPECT_FALSE(session->isActive());
    ASSERT_TRUE(atHide.files.has_value());
    EXPECT_EQ(atHide.files->size(), 1) << "the overlay goes only once the file is there";
    ASSERT_EQ(desktopFiles().size(), 1);
    const QString path = desktopFolder() + QLatin1Char('/') + desktopFiles().first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tavrix_\\d{4}-\\d\\d-\\d\\d_\\d\\d\\.\\d\\d\\.\\d\\d\\.png$"))
                    .match(desktopFiles().first()).hasMatch());
    EXPECT_EQ(test::modeOf(path), 0600u);
    EXPECT_EQ(fileImage(path), expected.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(session->savedURL(), path);
    ASSERT_NE(session->thumbnail().view(), nullptr);
    EXPECT_EQ(session->thumbnail().view()->deleteTitle, L(QStringLiteral("capture.thumb.undoSave")));

    // Undo from the thumbnail's menu.
    session->thumbnail().view()->onDelete();
    EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("trash ") + path});
    EXPECT_EQ(session->savedURL(), std::nullopt);
    EXPECT_TRUE(captureEvents().contains(QStringLiteral("capture: undo save → trash")));
    EXPECT_TRUE(QFile::exists(path)) << "the Trash took it (the fake leaves it)";
}

TEST_F(CaptureActionsTest, AnUndoTheTrashRefusesRemovesTheFile)
{
    workspace.trashError = QStringLiteral("no trash on this mount");
    select();
    session->state().onSave();
    scheduler.runPending();
    const QString path = *session->savedURL();
    session->thumbnail().view()->onDelete();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(session->savedURL(), std::nullopt);
}

TEST_F(CaptureActionsTest, AReEditFromTheThumbnailSavesOverTheSameFile)
{
    select();
    session->state().onSave();
    scheduler.runPending();
    const QString path = *session->savedURL();
    const QImage first = fileImage(path);

    session->thumbnail().view()->onClick();
    EXPECT_EQ(session->thumbnail().window(), nullptr);
    ASSERT_TRUE(session->isActive());
    EXPECT_EQ(session->savedURL(), path) << "a re-edit keeps the file";
    scheduler.runPending();
    // Annotate: a filled rectangle over the whole image.
    session->state().setTool(CaptureTool::rectangle);
    session->state().setFillMode(true);
    QTest::mousePress(session->view(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(session->view(), QPoint(150, 80));
    QTest::mouseRelease(session->view(), Qt::LeftButton, {}, QPoint(150, 80));
    session->state().onSave();
    scheduler.runPending();
    EXPECT_EQ(desktopFiles().size(), 1) << "the same file is replaced";
    EXPECT_EQ(session->savedURL(), path);
    EXPECT_NE(fileImage(path), first);

    // A new screenshot never writes over an earlier one.
    session->begin();
    EXPECT_EQ(session->savedURL(), std::nullopt);
    EXPECT_EQ(session->thumbnail().window(), nullptr) << "a new screenshot removes the thumbnail at once";
}

// A quit asks nothing of a capture being annotated: the annotated image goes to the Desktop
// under a new name; where the Desktop cannot take it, the capture is said unsaved.
TEST_F(CaptureActionsTest, AQuitKeepsAnAnnotatedCaptureOnTheDesktopOrSaysItCouldNot)
{
    select();
    session->keepForQuit();
    EXPECT_TRUE(desktopFiles().isEmpty()) << "a capture without annotations was written";
    session->state().onSave();
    scheduler.runPending();
    const QString saved = *session->savedURL();
    session->thumbnail().view()->onClick();
    scheduler.runPending();
    session->state().setTool(CaptureTool::rectangle);
    session->state().setFillMode(true);
    QTest::mousePress(session->view(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(session->view(), QPoint(150, 80));
    QTest::mouseRelease(session->view(), Qt::LeftButton, {}, QPoint(150, 80));
    const QImage annotated = *session->view()->renderResult();
    session->keepForQuit();
    QStringList kept = desktopFiles();
    kept.removeAll(QFileInfo(saved).fileName());
    ASSERT_EQ(kept.size(), 1) << "the saved file was written over, or nothing kept";
    EXPECT_EQ(fileImage(desktopFolder() + QLatin1Char('/') + kept.first()), annotated.convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(session->quitState().failing());

    QDir(desktopFolder()).removeRecursively();
    QFile blocker(desktopFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    session->keepForQuit();
    EXPECT_TRUE(session->quitState().failing());
    EXPECT_EQ(session->quitState().name(), QStringLiteral("the annotated screenshot"));
    QFile::remove(desktopFolder());
}

TEST_F(CaptureActionsTest, AFailedSaveIsReportedAndKeepsTheCaptureReEditable)
{
    QDir(desktopFolder()).removeRecursively();
    QFile blocker(desktopFolder()); // a Desktop that is a file
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    select();
    session->state().onSave();
    scheduler.runPending();
    const QStringList saveErrors = log.errors().filter(QStringLiteral("save failed"));
    ASSERT_EQ(saveErrors.size(), 1);
    EXPECT_TRUE(saveErrors.first().startsWith(QStringLiteral("capture: save failed: "))) << saveErrors.first().toStdString();
    ASSERT_EQ(toasts.size(), 1);
    const QString reason = saveErrors.first().mid(QStringLiteral("capture: save failed: ").size());
    EXPECT_EQ(toasts.first(), L(QStringLiteral("capture.save.failed"), reason));
    EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(EEXIST))) ||
                reason.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))))
        << "the system's reason: " << reason.toStdString();
    EXPECT_EQ(session->savedURL(), std::nullopt);
    ASSERT_TRUE(session->isActive()) << "the annotated capture stays open to save again";
    ASSERT_NE(session->view(), nullptr);
    EXPECT_EQ(session->view()->renderResult(), expected);
    EXPECT_EQ(session->thumbnail().window(), nullptr);

    // Saving again once the Desktop can take it writes the same picture.
    ASSERT_TRUE(QFile::remove(desktopFolder()));
    session->state().onSave();
    scheduler.runPending();
    EXPECT_FALSE(session->isActive());
    ASSERT_EQ(desktopFiles().size(), 1);
    EXPECT_EQ(fileImage(desktopFolder() + QLatin1Char('/') + desktopFiles().first()), expected.convertToFormat(QImage::Format_RGB32));

    // Escape while a failing write runs: the picture survives in an undo-less thumbnail.
    QDir(desktopFolder()).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    select();
    session->state().onSave();
    QTest::keyClick(session->view(), Qt::Key_Escape);
    ASSERT_FALSE(session->isActive());
    scheduler.runPending();
    EXPECT_EQ(toasts.size(), 2);
    ASSERT_NE(session->thumbnail().view(), nullptr);
    EXPECT_EQ(session->thumbnail().view()->deleteTitle, L(QStringLiteral("capture.thumb.dismiss")));
    session->thumbnail().view()->onDelete();
    EXPECT_TRUE(workspace.journal.isEmpty()) << "nothing to undo";

    // A copy keeps the image on the pasteboard and reports the file.
    select();
    session->state().onCopy();
    scheduler.runPending();
    EXPECT_TRUE(pasteboard.content().contains(platform::Pasteboard::png));
    EXPECT_EQ(log.errors().filter(QStringLiteral("capture: save failed: ")).size(), 3);
    EXPECT_EQ(toasts.size(), 3);
}

TEST_F(CaptureActionsTest, AirDropWritesAPrivateFileSendsItAndOnRefusalSaysSo)
{
    struct Case {
        bool accepts;
        bool handedOff;
    };
    for (const Case c : {Case{false, false}, Case{true, true}, Case{true, false}}) {
        const bool accepts = c.accepts;
        airDrop.accepts = accepts;
        airDrop.sent.clear();
        airDrop.pending.clear();
        toasts.clear();
        select();
        session->state().onAirDrop();
        scheduler.runPending();
        EXPECT_TRUE(airDrop.sent.isEmpty()) << "the send waits 0.1 s";
        ASSERT_NE(session->thumbnail().view(), nullptr) << accepts;
        scheduler.advance(0.1);
        ASSERT_EQ(airDrop.sent.size(), 1);
        const QString path = airDrop.sent.first().first().toUrl().toLocalFile();
        EXPECT_EQ(session->savedURL(), std::nullopt);
        EXPECT_TRUE(desktopFiles().isEmpty());
        if (!accepts) {
            EXPECT_FALSE(QFile::exists(path)) << "removed once the send is refused";
            EXPECT_EQ(toasts, QStringList{L(QStringLiteral("airdrop.unavailable"))});
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path()));
        } else {
            EXPECT_EQ(fileImage(path), expected.convertToFormat(QImage::Format_RGB32));
            EXPECT_EQ(test::modeOf(path), 0600u);
            EXPECT_EQ(test::modeOf(QFileInfo(path).path()), 0700u);
            EXPECT_TRUE(toasts.isEmpty());
            scheduler.advance(200);
            EXPECT_TRUE(QFile::exists(path)) << "kept until the device has been chosen";
            ASSERT_EQ(airDrop.pending.size(), 1);
            airDrop.pending.first()(c.handedOff);
            if (c.handedOff) {
                scheduler.advance(179.8);
                EXPECT_TRUE(QFile::exists(path));
                scheduler.advance(0.2);
            }
            EXPECT_FALSE(QFile::exists(path)) << "removed 180 s after the hand-off, at once without one";
        }
        scheduler.advance(90);
        EXPECT_EQ(session->thumbnail().window(), nullptr);
    }
}

TEST_F(CaptureActionsTest, RecognitionGetsTheBareSelectionAfterTheSessionClosed)
{
    std::optional<QImage> received;
    bool activeWhenCalled = true;
    CaptureSession *probe = nullptr;
    CaptureSession recognising(
        CaptureSession::Services{scheduler, screens, windows, grabber, pasteboard, workspace, airDrop, {},
                                 platform::SerialQueue::Mode::synchronous},
        CaptureSession::Hooks{.onRecognize = [&](const QImage &image) {
            received = image;
            activeWhenCalled = probe->isActive();
        }});
    probe = &recognising;
    recognising.begin();
    scheduler.runPending();
    recognising.view()->commitSelection(QRectF(300, 200, 200, 100));
    const QImage bare = *recognising.view()->renderBaseSelection();
    recognising.state().setTool(CaptureTool::rectangle);
    recognising.state().setFillMode(true);
    QTest::mousePress(recognising.view(), Qt::LeftButton, {}, QPoint(310, 210));
    QTest::mouseMove(recognising.view(), QPoint(480, 280));
    QTest::mouseRelease(recognising.view(), Qt::LeftButton, {}, QPoint(480, 280));
    ASSERT_NE(*recognising.view()->renderResult(), bare) << "the annotation shows in the result";
    recognising.state().onOCR();
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, bare);
    EXPECT_FALSE(recognising.isActive());
    EXPECT_FALSE(activeWhenCalled);
}

TEST_F(CaptureActionsTest, LongCaptureNeedsMoreThanEightPointsEachWay)
{
    std::optional<QRectF> started;
    bool activeWhenStarted = true;
    session->onStartLong = [&](const QRectF &rect) {
        started = rect;
        activeWhenStarted = session->isActive();
    };
    select(QRectF(300, 200, 8, 200));
    session->state().onStartLong();
    EXPECT_TRUE(session->isActive());
    EXPECT_FALSE(started);
    EXPECT_FALSE(captureEvents().contains(QStringLiteral("capture: start long")));

    session->view()->commitSelection(QRectF(300, 200, 9, 9));
    const QRectF before = session->lastSelectionScreenRect();
    session->state().onStartLong();
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, before);
    EXPECT_EQ(before.size(), QSizeF(9, 9));
    EXPECT_FALSE(activeWhenStarted);
    const QStringList events = captureEvents();
    EXPECT_EQ(events.mid(events.indexOf(QStringLiteral("capture: start long")), 2),
              (QStringList{QStringLiteral("capture: start long"), QStringLiteral("capture: close")}));
}

TEST(CaptureReopenSize, ShownOnePointPerPixelWithinEightyPercent)
{
    struct Row {
        QSize pixels;
        QSizeF visible;
        QSizeF display;
    };
    const std::vector<Row> rows{
        {{4000, 3000}, {1440, 875}, {4000 * 0.7 / 3, 700}},
        {{100, 50}, {1440, 875}, {100, 50}},
        {{3000, 100}, {1440, 875}, {1152, 38.4}},
    };
    for (const Row &row : rows) {
        const QSizeF size = CaptureSession::cappedSize(row.pixels, row.visible);
        EXPECT_NEAR(size.width(), row.display.width(), 1e-9) << row.pixels.width();
        EXPECT_NEAR(size.height(), row.display.height(), 1e-9) << row.pixels.width();
    }
    EXPECT_EQ(AnnotationWindow::containerSize({100, 50}), QSizeF(220, 160));
    EXPECT_EQ(AnnotationWindow::canvasOrigin({220, 160}, {100, 50}), QPointF(60, 55));
}

TEST_F(CaptureActionsTest, ReopenPlacesTheToolbarByWhereTheWindowManagerPutTheWindow)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    session->reopen(image);
    scheduler.runPending();
    AnnotationWindow *window = session->annotationWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(session->toolbar(), nullptr);
    // 10 points below the picture, or 10 above it where there is no room below.
    const auto besideCanvas = [&] {
        const QRect canvas(session->view()->mapToGlobal(QPoint(0, 0)), session->view()->size());
        const QRect toolbar = session->toolbar()->geometry();
        return toolbar.top() - canvas.bottom() - 1 == 10 || canvas.top() - toolbar.bottom() - 1 == 10;
    };
    EXPECT_TRUE(besideCanvas());

    // The manager's title bar pushes the client down once the window is shown.
    window->move(window->pos() + QPoint(0, 27));
    EXPECT_TRUE(besideCanvas()) << "the toolbar stayed where the window was asked to be, over the picture";
    window->close();
}

TEST_F(CaptureActionsTest, ReopenEditsInATitledWindowThatClosesOnce)
{
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    session->reopen(image);
    ASSERT_TRUE(session->isActive());
    AnnotationWindow *window = session->annotationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(220, 160));
    EXPECT_EQ(session->view()->geometry(), QRect(60, 55, 100, 50));
    EXPECT_EQ(window->windowTitle(), L(QStringLiteral("capture.annotate.title")));
    EXPECT_FALSE(window->windowFlags() & Qt::X11BypassWindowManagerHint) << "the window manager decorates it";
    EXPECT_EQ(phases.last(), QStringLiteral("editing/1"));
    session->reopen(image);
    EXPECT_TRUE(captureEvents().contains(QStringLiteral("capture: reopen ignored — session already active")));

    scheduler.runPending();
    EXPECT_NE(session->toolbar(), nullptr) << "the whole image is the selection";
    EXPECT_EQ(session->view()->renderResult()->size(), QSize(100, 50));

    window->close(); // the close button
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(captureEvents().filter(QStringLiteral("capture: close")).size(), 1);
    EXPECT_EQ(session->annotationWindow(), nullptr);
    EXPECT_EQ(session->view(), nullptr);
    EXPECT_TRUE(session->lastSelectionScreenRect().isNull());

    // An end by an action logs no second close for the window.
    log.clear();
    session->reopen(image);
    scheduler.runPending();
    session->state().onCopy();
    scheduler.runPending();
    EXPECT_EQ(captureEvents().filter(QStringLiteral("capture: close")).size(), 1);
}
