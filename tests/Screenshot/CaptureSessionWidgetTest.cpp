#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Screenshot/CaptureSession.h"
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
