#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Screenshot/CaptureSession.h"
#include "DAVev/Screenshot/CaptureToolbar.h"
#include "DAVev/Screenshot/ToolbarButton.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QApplication>
#include <QTest>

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
    std::unique_ptr<CaptureSession> session =
        std::make_unique<CaptureSession>(CaptureSession::Services{scheduler, screens, windows, grabber});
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
