#include "DAVev/Authenticator/ScreenQRScanner.h"
#include "DAVev/Core/QRCodec.h"
#include "Platform/Runtime/CancellationToken.h"
#include "Platform/Runtime/SerialQueue.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// A monitor of 900 × 400 showing the QR codes of `payloads` from left to right.
QImage scannerScreen(const QList<QByteArray> &payloads)
{
    QImage screen(900, 400, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    int x = 30;
    for (const QByteArray &payload : payloads) {
        const QImage code = *QRCodec::generate(QString::fromUtf8(payload), 4, 4);
        painter.drawImage(x, 30, code);
        x += code.width() + 40;
    }
    return screen;
}

struct ScannerFixture {
    ScannerFixture()
    {
        screens.all = {{QRect(0, 0, 900, 400), QRect(0, 0, 900, 400)}, {QRect(900, 0, 900, 400), QRect(900, 0, 900, 400)}};
    }
    ScreenQRScanner::Result run()
    {
        std::optional<ScreenQRScanner::Result> result;
        [](ScannerFixture &f, std::optional<ScreenQRScanner::Result> &out) -> QCoro::Task<void> {
            out = co_await ScreenQRScanner::scan({f.screens, f.grabber, f.detector}, f.token);
        }(*this, result);
        for (int turn = 0; turn < 10 && !result; ++turn)
            scheduler.runPending();
        return result.value_or(ScreenQRScanner::Result{{QStringLiteral("never finished")}, false});
    }

    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    test::FakeScreenGrabber grabber{scheduler};
    platform::SerialQueue detector{QStringLiteral("test.qr"), scheduler, platform::SerialQueue::Mode::synchronous};
    std::shared_ptr<platform::CancellationToken> token = std::make_shared<platform::CancellationToken>();
};

} // namespace

TEST(ScreenQRScanner, KeepsMonitorOrderThenReaderOrderAndEachExactTextOnce)
{
    ScannerFixture f;
    const QByteArray link = "otpauth://totp/A:a?secret=JBSWY3DPEHPK3PXP";
    const QByteArray migration = "OTPAUTH-MIGRATION://offline?data=CgA";
    f.grabber.answerFor = [&](const QRect &rect) -> platform::ScreenGrab {
        if (rect.x() == 0)
            return scannerScreen({link, "https://example.com"});
        return scannerScreen({link, "OTPAUTH://totp/A:a?secret=JBSWY3DPEHPK3PXP", migration});
    };
    const ScreenQRScanner::Result result = f.run();
    EXPECT_EQ(result.payloads, (QStringList{link, "OTPAUTH://totp/A:a?secret=JBSWY3DPEHPK3PXP", migration}));
    EXPECT_TRUE(result.anyScreenRead);
    EXPECT_EQ(f.grabber.requests, (QList<QRect>{QRect(0, 0, 900, 400), QRect(900, 0, 900, 400)})) << "each monitor's pixels";
}

TEST(ScreenQRScanner, TheFilterKeepsOtpTextsInAnyCaseAndDropsTheRest)
{
    const std::pair<QStringList, QStringList> cases[] = {
        {{"otpauth://a", "Otpauth-Migration://b", "https://c", "otpauth://a", "OTPAUTH://a"}, {"otpauth://a", "Otpauth-Migration://b", "OTPAUTH://a"}},
        {{" otpauth://x"}, {}},
        {{}, {}},
    };
    for (const auto &[texts, kept] : cases)
        EXPECT_EQ(ScreenQRScanner::otpPayloads(texts), kept) << texts.join(' ').toStdString();
}

TEST(ScreenQRScanner, AFailedGrabLeavesTheOtherMonitorsAndNoReadableMonitorSaysSo)
{
    ScannerFixture f;
    f.grabber.answerFor = [](const QRect &rect) -> platform::ScreenGrab {
        if (rect.x() == 0)
            return scannerScreen({"otpauth://totp/A:a?secret=JBSWY3DPEHPK3PXP"});
        return platform::ScreenGrabError{QStringLiteral("BadMatch")};
    };
    ScreenQRScanner::Result result = f.run();
    EXPECT_EQ(result.payloads, QStringList{"otpauth://totp/A:a?secret=JBSWY3DPEHPK3PXP"});
    EXPECT_TRUE(result.anyScreenRead);

    ScannerFixture none;
    none.grabber.answer = platform::ScreenGrabError{QStringLiteral("no display")};
    result = none.run();
    EXPECT_TRUE(result.payloads.isEmpty());
    EXPECT_FALSE(result.anyScreenRead);

    ScannerFixture noMonitor;
    noMonitor.screens.all.clear();
    result = noMonitor.run();
    EXPECT_TRUE(result.payloads.isEmpty());
    EXPECT_FALSE(result.anyScreenRead);
}

TEST(ScreenQRScanner, ACancelAtAnyCheckGivesNothingEvenAfterAMonitorWasRead)
{
    ScannerFixture f;
    f.grabber.answer = scannerScreen({"otpauth://totp/A:a?secret=JBSWY3DPEHPK3PXP"});
    f.grabber.hold = true;
    std::optional<ScreenQRScanner::Result> result;
    [](ScannerFixture &fixture, std::optional<ScreenQRScanner::Result> &out) -> QCoro::Task<void> {
        out = co_await ScreenQRScanner::scan({fixture.screens, fixture.grabber, fixture.detector}, fixture.token);
    }(f, result);
    ASSERT_TRUE(f.grabber.isHolding());
    f.grabber.release();
    f.scheduler.runPending();
    f.scheduler.runPending();
    ASSERT_TRUE(f.grabber.isHolding()) << "the second monitor's grab is under way";
    f.token->cancel();
    f.grabber.release();
    for (int turn = 0; turn < 5; ++turn)
        f.scheduler.runPending();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->payloads.isEmpty()) << "the first monitor's code is dropped too";

    ScannerFixture early;
    early.token->cancel();
    early.grabber.answer = scannerScreen({"otpauth://x"});
    EXPECT_TRUE(early.run().payloads.isEmpty());
    EXPECT_TRUE(early.grabber.requests.isEmpty()) << "nothing is read after a cancel";
}
