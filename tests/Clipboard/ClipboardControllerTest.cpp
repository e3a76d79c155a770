#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Clipboard/ClipboardWatcher.h"
#include "DAVev/Core/AppPaths.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Clipboard/ClipboardFixtures.h"
#include "tests/Support/FakeActiveApplicationWatcher.h"
#include "tests/Support/FakeKeystrokePoster.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDirIterator>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Pasteboard;
using tavrix::platform::Preferences;
using tavrix::test::FakeActiveApplicationWatcher;
using tavrix::test::FakeKeystrokePoster;
using tavrix::test::FakePasteboard;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;
using tavrix::test::TestHome;
namespace fixtures = tavrix::test::clipboard;

namespace {

const QString hint = QStringLiteral("x-kde-passwordManagerHint");

class ClipboardControllerTest : public ::testing::Test {
protected:
    ClipboardController &controller()
    {
        if (!m_controller) {
            m_controller = std::make_unique<ClipboardController>(
                20, ClipboardController::Services{pasteboard, defaults, scheduler, keystrokes, applications,
                                                  [this] { return ownWindowActive; }, platform::SerialQueue::Mode::synchronous});
        }
        return *m_controller;
    }
    ClipboardStore &store() { return controller().store(); }
    QStringList recorded()
    {
        QStringList out;
        for (const ClipboardItem &item : store().items())
            out << item.preview;
        return out;
    }
    // Another application copies, and the main queue turns.
    void copy(FakePasteboard::Content content)
    {
        pasteboard.copy(std::move(content));
        scheduler.runPending();
    }
    void copyText(const QString &text) { copy({{Pasteboard::plainText, text.toUtf8()}}); }

    ManualScheduler scheduler;
    FakePasteboard pasteboard;
    Preferences defaults{Preferences::defaultPath()};
    FakeKeystrokePoster keystrokes;
    FakeActiveApplicationWatcher applications;
    bool ownWindowActive = false;
    LogCapture log;

private:
    std::unique_ptr<ClipboardController> m_controller;
};

} // namespace

TEST_F(ClipboardControllerTest, RecordsWhatEachOfferHoldsUnlessItIsConcealed)
{
    const QByteArray png = fixtures::png(QSize(6, 4));
    struct Case {
        const char *name;
        FakePasteboard::Content offer;
        QString recorded;
        // Marked not to be read: its text never comes into the process.
        bool marked = false;
    };
    const Case cases[] = {
        {"text", {{Pasteboard::plainText, "words"}}, QStringLiteral("words")},
        {"text with an image", {{Pasteboard::plainText, "caption"}, {Pasteboard::png, png}}, QStringLiteral("caption")},
        {"blank text with an image", {{Pasteboard::plainText, " \n"}, {Pasteboard::png, png}}, QStringLiteral("Image 6 × 4")},
        {"an image in another format", {{QStringLiteral("image/bmp"), fixtures::encoded(QSize(3, 3), "BMP")}}, QStringLiteral("Image 3 × 3")},
        {"concealed", {{Pasteboard::plainText, "pw1"}, {QStringLiteral("org.nspasteboard.ConcealedType"), {}}}, {}, true},
        {"transient", {{Pasteboard::plainText, "pw2"}, {QStringLiteral("org.nspasteboard.TransientType"), {}}}, {}, true},
        {"sensitive", {{Pasteboard::plainText, "pw3"}, {QStringLiteral("com.apple.is-sensitive"), {}}}, {}, true},
        {"a password manager's secret", {{Pasteboard::plainText, "pw4"}, {hint, "secret"}}, {}, true},
        {"another password manager hint", {{Pasteboard::plainText, "public"}, {hint, "plain"}}, QStringLiteral("public")},
        {"an authenticator link", {{Pasteboard::plainText, "otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP"}}, {}},
        {"a migration link in capitals, with a picture",
         {{Pasteboard::plainText, " OTPAUTH-MIGRATION://offline?data=CjEKCkhlbGxvId6tvu8\n"}, {Pasteboard::png, png}},
         {}},
        {"a link among other lines", {{Pasteboard::plainText, "my codes:\notpauth://hotp/x?secret=GEZDGNBV&counter=3"}}, {}},
        {"a word alike", {{Pasteboard::plainText, "otpauth: see the manual"}}, QStringLiteral("otpauth: see the manual")},
        {"a QR chart's address carrying a link",
         {{Pasteboard::plainText, "https://chart.example/chart?cht=qr&chs=200x200&chl=otpauth%3A%2F%2Ftotp%2FBank%3Aal%3Fsecret%3DJBSWY3DP"}},
         {}},
        {"a link encoded twice, in small letters",
         {{Pasteboard::plainText, "https://qr.example/?data=OTPAUTH-MIGRATION%253a%252f%252foffline%253fdata%253DCjEK"}},
         {}},
        {"an address with other words encoded",
         {{Pasteboard::plainText, "https://example.com/search?q=otpauth%20manual%3A%2F%2F"}},
         QStringLiteral("https://example.com/search?q=otpauth%20manual%3A%2F%2F")},
    };
    controller().start();
    for (const Case &c : cases) {
        store().clearUnpinned();
        pasteboard.fetched.clear();
        copy(c.offer);
        EXPECT_EQ(recorded(), c.recorded.isEmpty() ? QStringList{} : QStringList{c.recorded}) << c.name;
        if (c.recorded == QLatin1String("caption")) {
            EXPECT_FALSE(pasteboard.fetched.contains(Pasteboard::png)) << "the picture beside a text is never fetched";
        }
        if (c.marked) {
            EXPECT_FALSE(pasteboard.fetched.contains(Pasteboard::plainText)) << c.name << ": the text of an offer marked secret was fetched";
        }
    }
}

TEST_F(ClipboardControllerTest, RecordsOnlyCopiesMadeWhileMonitoringAndNotItsOwnWrites)
{
    copyText(QStringLiteral("before the start"));
    controller().start();
    scheduler.runPending();
    EXPECT_TRUE(recorded().isEmpty()) << "what was there at start";

    copyText(QStringLiteral("one"));
    copyText(QStringLiteral("two"));
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("two"), QStringLiteral("one")})) << "two quick copies are both kept";

    controller().setMonitoringEnabled(false);
    copyText(QStringLiteral("while off"));
    controller().setMonitoringEnabled(true);
    scheduler.runPending();
    EXPECT_EQ(recorded().size(), 2) << "a copy made while off";

    controller().choose(store().items().back(), false);
    controller().copyEphemeral(QStringLiteral("s3cr3t"));
    scheduler.advance(31);
    EXPECT_TRUE(pasteboard.content().isEmpty()) << "the secret was cleared";
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("one"), QStringLiteral("two")})) << "our writes and the clear are not records";
}

// A large copy's read may answer after the read of the copy that followed it.
TEST_F(ClipboardControllerTest, ReadsAnsweringOutOfOrderKeepTheOrderOfTheCopies)
{
    const QString large(5'800'000, u'{');
    controller().start();
    pasteboard.holdReads = true;
    copyText(large);
    copyText(QStringLiteral("short"));
    copyText(QStringLiteral("unanswered"));
    copyText(QStringLiteral("last"));
    ASSERT_EQ(pasteboard.pendingReads(), 4);
    pasteboard.answer(3);
    pasteboard.answer(1);
    pasteboard.leaveUnanswered(1);
    EXPECT_TRUE(recorded().isEmpty()) << "the later copies waited for the first";
    pasteboard.answer(0);
    scheduler.runPending();
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("last"), QStringLiteral("short"), ClipboardItem::makePreview(large)}));
}

// The picture is read apart from the text; a copy made in between owns what the clipboard then holds.
TEST_F(ClipboardControllerTest, APictureReadAfterTheNextCopyIsLeftToThatCopy)
{
    controller().start();
    pasteboard.holdReads = true;
    copy({{Pasteboard::png, fixtures::png(QSize(5, 5))}});
    pasteboard.answer();
    ASSERT_EQ(pasteboard.pendingReads(), 1) << "the picture's own read";
    copyText(QStringLiteral("next"));
    pasteboard.answer(1);
    pasteboard.answer(0);
    scheduler.runPending();
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("next"), QStringLiteral("Image 5 × 5")}));
}

TEST_F(ClipboardControllerTest, MonitoringIsOnUnlessTheSwitchSaysOff)
{
    struct Case {
        std::optional<Preferences::Value> stored;
        bool monitoring;
    };
    const Case cases[] = {{std::nullopt, true}, {Preferences::Value(QStringLiteral("no")), true}, {Preferences::Value(false), false},
                          {Preferences::Value(true), true}};
    for (const Case &c : cases) {
        if (c.stored)
            defaults.set(ClipboardController::monitoringKey, *c.stored);
        else
            defaults.remove(ClipboardController::monitoringKey);
        ClipboardController fresh(20, {pasteboard, defaults, scheduler, keystrokes, applications, {}, platform::SerialQueue::Mode::synchronous});
        EXPECT_EQ(fresh.isMonitoring(), c.monitoring);
        fresh.start();
        EXPECT_EQ(fresh.watcher().isWatching(), c.monitoring);

        QSignalSpy writes(&defaults, &Preferences::changed);
        fresh.setMonitoringEnabled(c.monitoring);
        EXPECT_EQ(writes.count(), 0) << "the current value again writes nothing";
        fresh.setMonitoringEnabled(!c.monitoring);
        EXPECT_EQ(defaults.boolValue(ClipboardController::monitoringKey), !c.monitoring);
        fresh.store().flushNow();
    }
}

TEST_F(ClipboardControllerTest, ChoosingWritesTheWholeRecordBackAndPromotesIt)
{
    controller().start();
    const QString big = QString(1'048'577, QLatin1Char('x'));
    copyText(big);
    copyText(QStringLiteral("middle"));
    copy({{Pasteboard::png, fixtures::png(QSize(2, 2), Qt::blue)}});
    store().flushNow();
    scheduler.advance(1);
    const QByteArray indexBefore = fixtures::readFile(AppPaths::clipboardStoreFile());

    EXPECT_TRUE(controller().choose(store().items().front(), false));
    EXPECT_EQ(pasteboard.content().keys(), QStringList{Pasteboard::png});
    EXPECT_EQ(QImage::fromData(pasteboard.content().value(Pasteboard::png)).pixelColor(0, 0), QColor(Qt::blue));
    scheduler.advance(1);
    EXPECT_EQ(fixtures::readFile(AppPaths::clipboardStoreFile()), indexBefore) << "choosing the top record leaves the index";

    const ClipboardItem spilled = store().items().back();
    EXPECT_TRUE(controller().choose(spilled, false));
    EXPECT_EQ(pasteboard.text(), big);
    EXPECT_EQ(store().items().front().id, spilled.id);
    scheduler.runPending();
    EXPECT_EQ(store().items().size(), 3) << "the written record is not recorded again";

    QFile::remove(AppPaths::clipboardBlobsDirectory() + '/' + *spilled.textFileName);
    const int writes = pasteboard.writes;
    EXPECT_FALSE(controller().choose(store().items().front(), false));
    EXPECT_EQ(pasteboard.writes, writes);
    EXPECT_EQ(pasteboard.text(), big);
}

TEST_F(ClipboardControllerTest, BlobNamesFromTheIndexNeverLeaveTheBlobFolder)
{
    const QString key = TestHome::path() + QStringLiteral("/.ssh/id_ed25519");
    QDir().mkpath(TestHome::path() + QStringLiteral("/.ssh"));
    fixtures::writeFile(key, "PRIVATE KEY");
    const QString index = QStringLiteral(R"([{"id":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9","kind":"image","imageFileName":"../../../../.ssh/id_ed25519",)"
                                         R"("preview":"x","pinned":false,"createdAt":1},)"
                                         R"({"id":"1A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9","kind":"text","textFileName":"../../../../.ssh/id_ed25519",)"
                                         R"("preview":"y","pinned":false,"createdAt":1}])");
    fixtures::writeFile(AppPaths::clipboardStoreFile(), index.toUtf8());
    ASSERT_EQ(store().items().size(), 2);
    for (const ClipboardItem &item : store().items())
        EXPECT_FALSE(controller().choose(item, false));
    EXPECT_TRUE(pasteboard.content().isEmpty());
    store().remove(store().items().front().id);
    store().flushNow();
    EXPECT_EQ(fixtures::readFile(key), QByteArray("PRIVATE KEY"));
    EXPECT_EQ(store().items().size(), 1) << "the other record stays";
}

TEST_F(ClipboardControllerTest, AConcealedCopyClearsItselfUnlessSomethingWasCopiedSince)
{
    controller().start();
    controller().copyEphemeral(QStringLiteral("123456"));
    EXPECT_EQ(pasteboard.content().value(hint), QByteArray("secret"));
    EXPECT_TRUE(pasteboard.content().contains(ClipboardController::concealedType));
    scheduler.advance(10);
    controller().copyEphemeral(QStringLiteral("654321"));
    scheduler.advance(29.9);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("654321")) << "the first clear was cancelled";
    scheduler.advance(0.1);
    EXPECT_TRUE(pasteboard.content().isEmpty()) << "cleared 30 s after the second copy";

    controller().copyEphemeral(QStringLiteral("777"));
    copyText(QStringLiteral("777"));
    scheduler.advance(31);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("777")) << "somebody's copy of the same text stays";

    store().flushNow();
    for (const QString &secret : {QStringLiteral("123456"), QStringLiteral("654321")}) {
        EXPECT_FALSE(recorded().contains(secret));
        QDirIterator files(TestHome::path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext())
            EXPECT_FALSE(fixtures::readFile(files.next()).contains(secret.toUtf8())) << files.filePath().toStdString();
        for (const auto &entry : log.entries())
            EXPECT_FALSE(entry.message.contains(secret));
    }
}

// The authenticator's recovery code lives a minute on the clipboard.
TEST_F(ClipboardControllerTest, AConcealedCopyWithItsOwnLifetimeClearsAtItsEnd)
{
    controller().start();
    controller().copyEphemeral(QStringLiteral("RECOVERY-CODE"), 60);
    EXPECT_EQ(pasteboard.content().value(hint), QByteArray("secret"));
    EXPECT_TRUE(pasteboard.content().contains(ClipboardController::concealedType));
    scheduler.advance(59.9);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("RECOVERY-CODE"));
    scheduler.advance(0.1);
    EXPECT_TRUE(pasteboard.content().isEmpty());
    store().flushNow();
    EXPECT_FALSE(recorded().contains(QStringLiteral("RECOVERY-CODE")));

    controller().copyEphemeral(QStringLiteral("RECOVERY-CODE"), 60);
    scheduler.advance(30);
    copyText(QStringLiteral("later"));
    scheduler.advance(31);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("later")) << "a later copy within the minute stays";
}

TEST_F(ClipboardControllerTest, AConcealedCopyStillOnTheClipboardIsClearedAtQuit)
{
    controller().copyEphemeral(QStringLiteral("one-time"));
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    qApp->exec();
    EXPECT_TRUE(pasteboard.content().isEmpty());

    controller().copyEphemeral(QStringLiteral("one-time"));
    copyText(QStringLiteral("later"));
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    qApp->exec();
    EXPECT_EQ(pasteboard.text(), QStringLiteral("later"));
}

TEST_F(ClipboardControllerTest, APastePostsOnlyIntoAnotherApplication)
{
    controller().start();
    copyText(QStringLiteral("paste me"));
    const ClipboardItem item = store().items().front();

    controller().choose(item, true);
    scheduler.advance(0.11);
    EXPECT_EQ(keystrokes.pastes, 0);
    scheduler.advance(0.01);
    EXPECT_EQ(keystrokes.pastes, 1) << "0.12 s later";

    ownWindowActive = true;
    controller().choose(item, true);
    scheduler.advance(0.5);
    applications.activate({QCoreApplication::applicationPid(), QStringLiteral("tavrix"), QStringLiteral("tavrix")});
    EXPECT_EQ(keystrokes.pastes, 1) << "still our own window";
    applications.activate({4711, QStringLiteral("editor"), QStringLiteral("Editor")});
    EXPECT_EQ(keystrokes.pastes, 2) << "as soon as the user's application is in front";

    controller().choose(item, true);
    scheduler.advance(1.2);
    applications.activate({4711, QStringLiteral("editor"), QStringLiteral("Editor")});
    EXPECT_EQ(keystrokes.pastes, 2) << "after a second the paste is given up";
    EXPECT_TRUE(log.lines(Log::Level::event).contains(QStringLiteral("clip: paste skipped: no other application came to the front")));

    keystrokes.failure = QStringLiteral("the X server has no XTest extension");
    ownWindowActive = false;
    controller().choose(item, true);
    scheduler.advance(1);
    EXPECT_TRUE(log.lines(Log::Level::error).contains(QStringLiteral("clip: paste not posted: the X server has no XTest extension")));
}
