#include "DAVev/Authenticator/AuthAccountList.h"
#include "DAVev/Authenticator/AuthEncryptionSection.h"
#include "DAVev/Authenticator/AuthRow.h"
#include "DAVev/Authenticator/Engine/Base32.h"
#include "DAVev/Authenticator/Engine/OTPGenerator.h"
#include "DAVev/Core/QRCodec.h"
#include "DAVev/Lifecycle/EscapeActionRouter.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "tests/Authenticator/OTPTestSupport.h"
#include "tests/Authenticator/PanelTestSupport.h"
#include "tests/Authenticator/AuthenticatorPanelDriver.h"
#include "tests/Support/AuthenticatorAppFixture.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/FakePolkitAuthority.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/TestWindow.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QUrl>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::ClipboardOwner;
using tavrix::test::FakePolkitAuthority;
using tavrix::test::FocusedTestWindow;
using tavrix::test::patienceMs;
using tavrix::test::Snapshot;
using tavrix::test::XDisplay;
using tavrix::test::alphaSecret;
using tavrix::test::gammaSecret;
using tavrix::test::panelWindow;

namespace {

OTPAccount alpha()
{
    return {QUuid(), QStringLiteral("Alpha"), "ann@example.com", OTPType::totp, Base32::decode(alphaSecret), OTPAlgorithm::sha1,
            OTPDigits::six(), 30, 0};
}

OTPAccount gammaAt(quint64 counter)
{
    return {QUuid(), QStringLiteral("Gamma"), "carol", OTPType::hotp, Base32::decode(gammaSecret), OTPAlgorithm::sha1,
            OTPDigits::six(), 30, counter};
}

class AuthenticatorPanelX11 : public test::AuthenticatorPanelDriver {};

} // namespace

TEST_F(AuthenticatorPanelX11, AltQShowsTheCodesAndAClickCopiesOneConcealed)
{
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
    ASSERT_NO_FATAL_FAILURE(start());
    FocusedTestWindow front;
    ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
    ASSERT_TRUE(AppProcess::waitForLogLine("vault load ok: 3 live / 3 total accounts"));
    m_display.movePointer(QPoint(700, 450));
    ASSERT_TRUE(pressAltQ(front)) << "the application never took Alt+Q";
    const std::optional<unsigned long> window = restingPanel();
    ASSERT_TRUE(window) << "Alt+Q showed no panel";
    const QRect placed = m_display.geometry(*window);
    EXPECT_TRUE(placed.contains(QPoint(700, 450))) << "under the pointer";
    Snapshot::keep(m_display.image(*window), "auth-panel-x11");

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    m_display.clickAt(placed.topLeft() + rowCentre(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ClipboardOwner::read("x-kde-passwordManagerHint") == QByteArray("secret"); }, patienceMs))
        << "no concealed copy on the clipboard";
    const QString copied = clipboardText();
    QStringList expected;
    for (qint64 at = before - 1; at <= QDateTime::currentSecsSinceEpoch(); ++at)
        expected << OTPGenerator::totp(alpha(), QDateTime::fromSecsSinceEpoch(at, Qt::UTC)).code;
    EXPECT_TRUE(expected.contains(copied)) << copied.toStdString();

    m_display.clickAt(placed.topLeft() + rowCentre(2));
    const QString counterFive = OTPGenerator::hotp(gammaAt(5)).value;
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboardText() == counterFive; }, patienceMs)) << "the code of the stored counter";
    QJsonObject vault;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            vault = dump();
            return accountOf(vault, "Gamma").value("counter").toInt() == 6;
        },
        patienceMs))
        << "the counter moved on in the file";
    EXPECT_TRUE(vault.value("hasUnsynced").toBool());

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs)) << "Escape left the panel up";
    EXPECT_TRUE(front.keyboardIsBack());

    ASSERT_TRUE(pressAltQ(front));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.isViewable(*window); }, patienceMs));
    const QString q = QStringLiteral("#%1").arg(m_display.keycodeAt("AD01"));
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + q, "up:" + q, "up:Alt_L"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs)) << "Alt+Q again hides it";
}

// Work, then All: each click on a folder tab makes the tabs anew, the clicked one among them.
TEST_F(AuthenticatorPanelX11, TheFolderTabsTakeClicksInTurnAndAfterACopy)
{
    QJsonObject seeded = threeAccounts(false);
    QJsonArray accounts = seeded.value("accounts").toArray();
    QJsonObject first = accounts.at(0).toObject();
    first.insert("folder", "Work");
    accounts.replace(0, first);
    seeded.insert("accounts", accounts);
    ASSERT_NO_FATAL_FAILURE(seed(seeded));
    // Freed memory is filled: Qt's own read of a deleted widget, which the sanitiser does not
    // see, then ends the application as it does in a build without the sanitiser.
    QProcessEnvironment filled = environment();
    const QString options = filled.value("ASAN_OPTIONS");
    filled.insert("ASAN_OPTIONS", (options.isEmpty() ? QString() : options + ':') + "max_free_fill_size=4096:free_fill_byte=190");
    ASSERT_NO_FATAL_FAILURE(start(filled));
    FocusedTestWindow front;
    std::optional<unsigned long> window;
    ASSERT_NO_FATAL_FAILURE(showThreeAccounts(front, QPoint(700, 450), window));
    const QRect placed = m_display.geometry(*window);
    // The tabs as the same view lays them out here, with the first account in "Work".
    QPoint all;
    QPoint work;
    {
        test::AuthPanelFixture probe;
        probe.add({test::panelOtp("a", "Alpha"), test::panelOtp("b", "Beta"), test::panelOtp("c", "Gamma", OTPType::hotp)});
        const std::optional<QUuid> folder = test::waitFor(probe.store->createFolder("Work"));
        ASSERT_TRUE(folder);
        test::waitFor(probe.store->setFolder(probe.store->snapshot().accounts.front().id(), *folder));
        EscapeActionRouter router;
        AuthenticatorPanelView view(*probe.store, router, {probe.scheduler, {}}, {});
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(view.tabTitles(), (QStringList{"All", "Work"}));
        all = view.tab(0)->mapTo(&view, view.tab(0)->rect().center());
        work = view.tab(1)->mapTo(&view, view.tab(1)->rect().center());
    }
    for (const QPoint tab : {work, all, work, all}) {
        m_display.clickAt(placed.topLeft() + tab);
        QTest::qWait(300);
        ASSERT_EQ(m_app.state(), QProcess::Running) << "the application ended on a tab's click";
    }
    m_display.clickAt(placed.topLeft() + rowCentre(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ClipboardOwner::read("x-kde-passwordManagerHint") == QByteArray("secret"); }, patienceMs));
    m_display.clickAt(placed.topLeft() + work);
    QTest::qWait(300);
    EXPECT_EQ(m_app.state(), QProcess::Running) << "the application ended on a tab's click after a copy";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs));
}

TEST_F(AuthenticatorPanelX11, TheLockAsksPolkitOnceKeepsItsGraceAndANoAgentAnswerLeavesTheNotice)
{
    FakePolkitAuthority polkit(m_systemBus.connect());
    polkit.quietAnswer = FakePolkitAuthority::Answer::challenge;
    polkit.interactiveAnswer = FakePolkitAuthority::Answer::challenge;
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(true)));
    ASSERT_NO_FATAL_FAILURE(start());
    FocusedTestWindow front;
    ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
    ASSERT_TRUE(AppProcess::waitForLogLine("vault load ok: 3 live / 3 total accounts"));
    ASSERT_TRUE(pressAltQ(front));
    const std::optional<unsigned long> window = restingPanel();
    ASSERT_TRUE(window);
    const auto interactive = [&] {
        int count = 0;
        for (const auto &check : polkit.checks)
            count += check.flags == 1;
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return interactive() == 1; }, patienceMs)) << "the locked screen asks once";
    EXPECT_EQ(polkit.checks.back().subjectKind, "system-bus-name");
    EXPECT_TRUE(AppProcess::waitForLogLine("[auth] panel show"));
    QTest::qWait(1000);
    EXPECT_EQ(interactive(), 1) << "no second prompt on its own";
    const auto noticePixels = [&] {
        const QImage image = m_display.image(*window);
        int count = 0;
        for (int y = image.height() / 2 + 60; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel(image.pixel(x, y));
                count += pixel.red() > 180 && pixel.green() > 110 && pixel.blue() < 120;
            }
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return noticePixels() > 100; }, patienceMs)) << "no agent: the notice is drawn under the button";
    Snapshot::keep(m_display.image(*window), "auth-locked-x11");

    // Without an agent the panel stays locked, drawing the notice: the pixels differ from the
    // locked screen's first picture under the button.
    polkit.interactiveAnswer = FakePolkitAuthority::Answer::authorized;
    const QImage locked = m_display.image(*window);
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs));
    ASSERT_TRUE(pressAltQ(front));
    ASSERT_TRUE(QTest::qWaitFor([&] { return interactive() == 2; }, patienceMs)) << "the next show asks again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_display.image(*window).copy(0, 120, 384, 300) != locked.copy(0, 120, 384, 300); }, patienceMs))
        << "an authorised answer shows the list";

    // The launcher takes the panel's place while the application stays in front: within the
    // grace the next show asks nothing.
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs)) << "the launcher hid the panel";
    ASSERT_TRUE(pressAltQ(front));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.isViewable(*window); }, patienceMs));
    QTest::qWait(1000);
    EXPECT_EQ(interactive(), 2) << "no new check within the grace";
}

TEST_F(AuthenticatorPanelX11, AFailingRefreshLeavesTheCodesAndTheFileAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
    const QJsonArray seeded = dump().value("accounts").toArray();
    EXPECT_FALSE(AppProcess::log().contains("vault load ok")) << "the seeding tool writes nothing into the application's log";
    ASSERT_NO_FATAL_FAILURE(start());
    FocusedTestWindow front;
    ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
    ASSERT_TRUE(AppProcess::waitForLogLine("vault load ok: 3 live / 3 total accounts"));
    ASSERT_TRUE(pressAltQ(front)) << "the application never took Alt+Q";
    const std::optional<unsigned long> window = restingPanel();
    ASSERT_TRUE(window) << "Alt+Q showed no panel";
    ASSERT_TRUE(AppProcess::waitForLogLine("refresh failed: ")) << "the service at a closed port cannot be reached";
    EXPECT_TRUE(AppProcess::log().contains(QString::fromUtf8(" \u2014 liveAccounts=3").toUtf8()));
    Snapshot::keep(m_display.image(*window), "auth-panel-refresh-failed");
    EXPECT_TRUE(m_display.isViewable(*window)) << "the codes stay up";
    const QByteArray log = AppProcess::log();
    EXPECT_FALSE(log.contains(alphaSecret.toLatin1())) << "no secret in the log";
    EXPECT_FALSE(log.contains(gammaSecret.toLatin1()));
    EXPECT_EQ(dump().value("accounts").toArray(), seeded) << "the vault file's accounts are unchanged";
    EXPECT_EQ(AppProcess::log().count("vault load ok"), 2) << "one load for the signed-in user, one for the show";
}

// A user adds an account by pasting its link into the add sheet, then makes a folder in the
// settings, where the lock says what it lacks (no polkit on this system bus).
TEST_F(AuthenticatorPanelX11, ThePlusButtonAddsAPastedAccountAndTheGearMakesAFolder)
{
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
    ASSERT_NO_FATAL_FAILURE(start());
    FocusedTestWindow front;
    std::optional<unsigned long> window;
    ASSERT_NO_FATAL_FAILURE(showThreeAccounts(front, QPoint(700, 450), window));
    const QPoint card = m_display.geometry(*window).topLeft();
    const QRect header = titleArea();
    const QImage codesHeader = m_display.image(*window).copy(header);

    ASSERT_NO_FATAL_FAILURE(addPastedAccount(*window, codesHeader));
    EXPECT_TRUE(QTest::qWaitFor([&] { return issuers().contains("Web"); }, patienceMs)) << "the pasted account is not in the vault file";
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_display.image(*window).copy(header) == codesHeader; }, patienceMs)) << "the sheet stayed up";
    EXPECT_FALSE(AppProcess::log().contains("GEZDGNBVGY3TQOJQ")) << "no secret in the log";

    const QRect tabs(0, 98, 384, 32); // the filter bar
    const QImage tabsBefore = m_display.image(*window).copy(tabs);
    m_display.clickAt(card + headerButton("settings"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.image(*window).copy(header) != codesHeader; }, patienceMs)) << "no settings";
    const auto warningPixels = [&] { return warningPixelsIn(m_display.image(*window).copy(0, 60, 384, 140)); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return warningPixels() > 100; }, patienceMs)) << "the lock's caption says what is missing";
    Snapshot::keep(m_display.image(*window), "auth-settings-x11");
    // Where a control of the folders section lies once the sheet is scrolled to its end, as the
    // sheet here is, whose encryption card is tall with the unreachable service's message.
    const auto inFoldersSection = [](const char *name) {
        return spot([name](AuthenticatorPanelView &view) {
            view.setSettings(true);
            QWidget *sheet = view.currentPage();
            sheet->findChild<AuthEncryptionSection *>()->setMinimumHeight(300);
            QCoreApplication::processEvents();
            auto *scroller = sheet->findChild<QAbstractScrollArea *>();
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
            const QWidget *control = sheet->findChild<QWidget *>(name);
            return control->mapTo(&view, control->rect().center());
        });
    };
    // The folders come last: scroll there as a user does, with the wheel over the sheet.
    m_display.movePointer(card + QPoint(192, 300));
    for (int turn = 0; turn < 15; ++turn) {
        m_display.press(5);
        m_display.release(5);
    }
    QImage scrolled;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage now = m_display.image(*window);
            return std::exchange(scrolled, now) == now;
        },
        patienceMs))
        << "the sheet kept moving";
    m_display.clickAt(card + inFoldersSection("newFolder"));
    ASSERT_TRUE(XDisplay::postKeys({"down:Shift_L", "down:w", "up:w", "up:Shift_L", "down:o", "up:o", "down:r", "up:r", "down:k", "up:k",
                                    "down:Return", "up:Return"}));
    m_display.clickAt(card + inFoldersSection("addFolder"));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_display.image(*window).copy(header) == codesHeader; }, patienceMs))
        << "Escape left the settings up (a typed name was not added?)";
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_display.image(*window).copy(tabs) != tabsBefore; }, patienceMs)) << "no Work tab";
    Snapshot::keep(m_display.image(*window), "auth-work-tab-x11");

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs)) << "Escape left the panel up";
    EXPECT_TRUE(front.keyboardIsBack());
}

// A vault whose key opens it but whose record does not decode (one of a later version) is
// kept, byte for byte, as the unreadable backup before the first added account replaces it.
TEST_F(AuthenticatorPanelX11, AVaultThatDoesNotDecodeIsKeptAsItsBackupBeforeAnAddedAccountReplacesIt)
{
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
    ASSERT_NO_FATAL_FAILURE(reseal(R"({"userId":"u-seeded","snapshot":{"accounts":{"version":2}},"hasUnsynced":true})"));
    const QString vault = vaultFile();
    ASSERT_FALSE(vault.isEmpty());
    QFile sealed(vault);
    ASSERT_TRUE(sealed.open(QIODevice::ReadOnly));
    const QByteArray undecodable = sealed.readAll();
    sealed.close();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
    ASSERT_TRUE(AppProcess::waitForLogLine("vault load: JSON decode failed"));
    FocusedTestWindow front;
    m_display.movePointer(QPoint(700, 450));
    ASSERT_TRUE(pressAltQ(front)) << "the application never took Alt+Q";
    const std::optional<unsigned long> window = restingPanel();
    ASSERT_TRUE(window) << "Alt+Q showed no panel";
    Snapshot::keep(m_display.image(*window), "auth-undecodable-vault-x11");
    EXPECT_FALSE(QFile::exists(vault + ".unreadable.bak")) << "nothing is set aside before something replaces it";

    ASSERT_NO_FATAL_FAILURE(addPastedAccount(*window, m_display.image(*window).copy(titleArea())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return issuers() == QStringList{"Web"}; }, patienceMs)) << "the added account is not in the vault file";
    QFile backup(vault + ".unreadable.bak");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly)) << "the undecodable vault was replaced without a backup";
    EXPECT_EQ(backup.readAll(), undecodable);
    EXPECT_TRUE(AppProcess::log().contains("preserved unreadable vault before rebuilding local cache"));
    EXPECT_EQ(m_app.state(), QProcess::Running);
}

// A save that fails (a file where the vault's folder should be) is said in the panel, the
// account stays listed, and the quit writes it once the folder is back: the next start has it.
TEST_F(AuthenticatorPanelX11, AFailedSaveIsSaidAndTheQuitWritesTheAccountOnceItCan)
{
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
    const QString vault = vaultFile();
    ASSERT_FALSE(vault.isEmpty());
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf(vault);
    ASSERT_NO_FATAL_FAILURE(start());
    FocusedTestWindow front;
    std::optional<unsigned long> window;
    ASSERT_NO_FATAL_FAILURE(showThreeAccounts(front, QPoint(700, 450), window));
    // Warning-coloured text between the header and the list, away from the codes' rings.
    const auto warningPixels = [&] { return warningPixelsIn(m_display.image(*window).copy(0, 60, 250, 80)); };
    const int warningBefore = warningPixels();

    auto blocked = std::make_optional<test::BlockedDataFolder>(QFileInfo(vault).path());
    ASSERT_NO_FATAL_FAILURE(addPastedAccount(*window, m_display.image(*window).copy(titleArea())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return warningPixels() > warningBefore + 100; }, patienceMs))
        << "the panel does not say that the vault is not saved";
    Snapshot::keep(m_display.image(*window), "auth-not-saved-x11");
    EXPECT_TRUE(AppProcess::waitForLogLine("vault save failed: "));
    blocked.reset();
    EXPECT_EQ(bytesOf(vault), before) << "the file was written meanwhile";

    EXPECT_EQ(AppProcess::terminate(m_app), 0);
    const QStringList saved = issuers();
    EXPECT_TRUE(saved.contains("Web")) << "the quit did not write the added account: " << saved.join(", ").toStdString();
    EXPECT_EQ(saved.size(), 4);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(AppProcess::waitForLogLine("vault load ok: 4 live / 4 total accounts"));
}

// A quit that still cannot save says, in the log and on standard error, what is lost.
TEST_F(AuthenticatorPanelX11, AQuitThatStillCannotSaveSaysWhatIsLost)
{
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
    ASSERT_NO_FATAL_FAILURE(start());
    FocusedTestWindow front;
    std::optional<unsigned long> window;
    ASSERT_NO_FATAL_FAILURE(showThreeAccounts(front, QPoint(700, 450), window));
    const QByteArray said = "[store] " + QFileInfo(vaultFile()).fileName().toUtf8()
                            + " was not saved: Cannot create a temporary file beside ";
    const test::BlockedDataFolder blocked(QFileInfo(vaultFile()).path());
    ASSERT_NO_FATAL_FAILURE(addPastedAccount(*window, m_display.image(*window).copy(titleArea())));
    ASSERT_TRUE(AppProcess::waitForLogLine("vault save failed: "));
    EXPECT_EQ(AppProcess::terminate(m_app), 0);
    EXPECT_TRUE(AppProcess::log().contains(said)) << "the quit did not say what it could not save";
}

namespace {

// A migration link of accounts with these issuers, each named after its issuer.
QString scanMigrationLink(const QStringList &issuers)
{
    test::ProtobufWriter payload;
    for (const QString &issuer : issuers)
        payload.bytesField(1, test::ProtobufWriter().bytesField(1, "0123456789").bytesField(2, issuer.toUtf8()).bytesField(3, issuer.toUtf8()).bytes());
    return "otpauth-migration://offline?data=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(payload.bytes().toBase64())));
}

// A white picture of `size` with the QR codes of `texts` at `places`.
QImage scanPicture(QSize size, const QList<std::pair<QPoint, QString>> &codes)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (const auto &[place, text] : codes)
        painter.drawImage(place, *QRCodec::generate(text, 4, 4));
    return picture;
}

} // namespace

// The scan reads both monitors, the codes under the panel too: the panel steps aside while the
// screen is read and comes back with the accounts.
TEST_F(AuthenticatorPanelX11, TheScanFindsTheCodesOfBothMonitorsUnderThePanelToo)
{
    ASSERT_TRUE(test::splitScreenIntoTwoMonitors());
    ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
    ASSERT_NO_FATAL_FAILURE(start());
    FocusedTestWindow front;
    // Under where the panel opens, an account's code and a web address's; on the right monitor a
    // migration of two accounts.
    test::PaintedWindow left(QPoint(20, 100), scanPicture(QSize(680, 700), {{QPoint(200, 200), "otpauth://totp/Scanned:sam?secret=MFRGGZDFMZTWQ2LK&issuer=Scanned"},
                                                                          {QPoint(20, 20), "https://example.com/not-an-account"}}));
    test::PaintedWindow right(QPoint(760, 100), scanPicture(QSize(640, 700), {{QPoint(150, 200), scanMigrationLink({"MigOne", "MigTwo"})}}));
    left.lower();
    right.lower();
    std::optional<unsigned long> window;
    ASSERT_NO_FATAL_FAILURE(showThreeAccounts(front, QPoint(360, 450), window));
    const QPoint card = m_display.geometry(*window).topLeft();
    const QRect header(0, 0, 250, 60);
    const QImage codesHeader = m_display.image(*window).copy(header);
    m_display.clickAt(card + headerButton("add"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.image(*window).copy(header) != codesHeader; }, patienceMs)) << "no add sheet";
    const auto inAddSheet = [](const char *chip, const char *name) {
        return spot([chip, name](AuthenticatorPanelView &view) {
            view.setAdding(true);
            QCoreApplication::processEvents();
            if (chip)
                view.currentPage()->findChild<QAbstractButton *>(chip)->click();
            QCoreApplication::processEvents();
            const QWidget *widget = view.currentPage()->findChild<QWidget *>(name);
            return widget ? widget->mapTo(&view, widget->rect().center()) : QPoint();
        });
    };
    const QImage pasteShown = m_display.image(*window);
    m_display.clickAt(card + inAddSheet(nullptr, "chip.scan"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.image(*window) != pasteShown; }, patienceMs)) << "the Scan chip did nothing";
    m_display.clickAt(card + inAddSheet("chip.scan", "scan"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs)) << "the panel did not step aside";
    const auto issuers = [this] {
        QStringList names;
        for (const QJsonValue account : dump().value("accounts").toArray())
            names << account.toObject().value("issuer").toString();
        return names;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList now = issuers();
            return now.contains("Scanned") && now.contains("MigOne") && now.contains("MigTwo");
        },
        patienceMs))
        << issuers().join(", ").toStdString();
    EXPECT_EQ(issuers().size(), 6) << "the web address is no account";
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_display.isViewable(*window); }, patienceMs)) << "the panel did not come back";
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_display.image(*window).copy(header) == codesHeader; }, patienceMs)) << "the sheet stayed up";
    Snapshot::keep(m_display.image(*window), "auth-scanned-x11");
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs)) << "Escape left the panel up";
}

namespace {

// Signed in with three accounts over a white window that covers the screen, with a compositing
// manager started before the application (the parameter) or none. What the panel shows is kept
// under TAVRIX_SNAPSHOT_DIR for review.
class AuthenticatorSheetsX11 : public AuthenticatorPanelX11, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AuthenticatorPanelX11::SetUp();
        if (!GetParam())
            return;
        ASSERT_TRUE(m_compositor.start()) << "xcompmgr did not take the display";
        ASSERT_TRUE(QTest::qWaitFor([] { return platform::CompositorWatch::shared().isPresent(); }, patienceMs));
    }

    void TearDown() override
    {
        AuthenticatorPanelX11::TearDown();
        m_compositor.stop();
    }

    // Three seeded accounts' codes, shown by Alt+Q over `front` with the pointer away from the panel.
    void showSeededCodes(FocusedTestWindow &front, std::optional<unsigned long> &window)
    {
        ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(false)));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
        ASSERT_TRUE(AppProcess::waitForLogLine("vault load ok: 3 live / 3 total accounts"));
        m_display.movePointer(QPoint(700, 450));
        ASSERT_TRUE(pressAltQ(front)) << "the application never took Alt+Q";
        window = restingPanel(windowSize());
        ASSERT_TRUE(window) << "Alt+Q showed no panel";
    }

    QSize windowSize() const { return GetParam() ? ScaledPanelChrome::windowSize(panelWindow, 1.0) : panelWindow; }
    QPoint cardOrigin(unsigned long window) const
    {
        const int inset = GetParam() ? ScaledPanelChrome::shadowMargin / 2 : 0;
        return m_display.geometry(window).topLeft() + QPoint(inset, inset);
    }

    // The screen's pixels in `area` once two looks a quarter second apart agree, or the last look.
    QImage resting(const QRect &area) const
    {
        QElapsedTimer clock;
        clock.start();
        QImage previous = test::PaintedWindow::rootPixels(m_display.get(), area);
        for (;;) {
            QTest::qWait(250);
            const QImage current = test::PaintedWindow::rootPixels(m_display.get(), area);
            if (current == previous || clock.elapsed() > patienceMs)
                return current;
            previous = current;
        }
    }

    // The card's header, which every sheet replaces with its own; the codes below keep moving.
    QRect headerOf(unsigned long window) const { return QRect(cardOrigin(window), QSize(panelWindow.width(), 60)); }

    void keep(const QRect &area, const QString &what) const
    {
        Snapshot::keep(test::PaintedWindow::rootPixels(m_display.get(), area.adjusted(-12, -12, 12, 12) & QRect(0, 0, 1440, 900)),
                       QStringLiteral("auth-") + what + (GetParam() ? QStringLiteral("-composited") : QStringLiteral("-bare")));
    }

    // `open` brings a sheet over the codes; it is kept, and Escape closes it alone.
    void keepSheet(unsigned long window, const QString &what, const std::function<void()> &open)
    {
        SCOPED_TRACE(what.toStdString());
        const QImage codes = resting(headerOf(window));
        // A click the panel was too busy to take is given again.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            open();
            m_display.movePointer(QPoint(5, 5)); // no button keeps its hover
            opened = QTest::qWaitFor([&] { return resting(headerOf(window)) != codes; }, 5000);
        }
        ASSERT_TRUE(opened) << "the sheet did not open";
        keep(m_display.geometry(window), what);
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return resting(headerOf(window)) == codes; }, patienceMs)) << "Escape left the sheet up";
        EXPECT_TRUE(m_display.isViewable(window)) << "Escape closed the panel rather than the sheet";
    }

    // A window of the application on screen besides the panel's, once there is one.
    std::optional<unsigned long> otherWindow(unsigned long window, int withinMs = patienceMs) const
    {
        std::optional<unsigned long> found;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (const unsigned long other : m_display.windowsOfProcess(m_app.processId()))
                    if (other != window && m_display.isViewable(other))
                        found = other;
                return found.has_value();
            },
            withinMs);
        return shown ? found : std::nullopt;
    }

    // The labels of the lowest row of light text in `picture` (a dialog's buttons), left to
    // right: runs of columns with ink, more than 10 pixels apart.
    static QList<QRect> buttonLabels(const QImage &picture)
    {
        const auto ink = [&picture](int x, int y) { return qGray(picture.pixel(x, y)) > 180; };
        int bottom = picture.height() - 1;
        const auto rowHasInk = [&](int y) {
            for (int x = 0; x < picture.width(); ++x)
                if (ink(x, y))
                    return true;
            return false;
        };
        while (bottom > 0 && !rowHasInk(bottom))
            --bottom;
        int top = bottom;
        while (top > 0 && rowHasInk(top - 1))
            --top;
        QList<QRect> labels;
        for (int x = 0; x < picture.width(); ++x) {
            bool column = false;
            for (int y = top; y <= bottom && !column; ++y)
                column = ink(x, y);
            if (!column)
                continue;
            if (labels.isEmpty() || x - labels.last().right() > 10)
                labels << QRect(x, top, 1, bottom - top + 1);
            else
                labels.last().setRight(x);
        }
        return labels;
    }

    // The first row's menu, its `downs`-th entry chosen by the keyboard.
    void chooseFromRowMenu(unsigned long window, int downs, const QString &keptAs = {})
    {
        std::optional<unsigned long> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            m_display.clickAt(cardOrigin(window) + rowCentre(0), 3);
            menu = otherWindow(window, 3000);
        }
        ASSERT_TRUE(menu) << "a right click on a row opened no menu";
        if (!keptAs.isEmpty()) {
            resting(m_display.geometry(*menu));
            keep(m_display.geometry(*menu), keptAs);
        }
        QStringList keys;
        for (int i = 0; i < downs; ++i)
            keys << "down:Down" << "up:Down";
        ASSERT_TRUE(XDisplay::postKeys(keys << "down:Return" << "up:Return"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*menu); }, patienceMs)) << "the menu stayed up";
    }

    test::TestCompositor m_compositor;
};

} // namespace

TEST_P(AuthenticatorSheetsX11, EachSheetOpensOverTheCodesAndEscapeClosesItBeforeThePanel)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    std::optional<unsigned long> window;
    ASSERT_NO_FATAL_FAILURE(showSeededCodes(front, window));
    keep(m_display.geometry(*window), QStringLiteral("codes"));

    // Copy, Edit, Group, Pin, Reveal.
    keepSheet(*window, QStringLiteral("edit-sheet"), [&] { chooseFromRowMenu(*window, 2, QStringLiteral("row-menu")); });
    keepSheet(*window, QStringLiteral("group-sheet"), [&] { chooseFromRowMenu(*window, 3); });
    keepSheet(*window, QStringLiteral("reveal-sheet"), [&] { chooseFromRowMenu(*window, 5); });


    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*window); }, patienceMs)) << "Escape left the panel up";
    EXPECT_EQ(dump().value("accounts").toArray().size(), 3) << "no sheet changed the vault";
}

// A user clicks once: each of the header's buttons opens its sheet at every click.
TEST_P(AuthenticatorSheetsX11, TheHeadersAddAndSettingsButtonsOpenTheirSheetsAtEachSingleClick)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    std::optional<unsigned long> window;
    ASSERT_NO_FATAL_FAILURE(showSeededCodes(front, window));
    const QRect placed = m_display.geometry(*window);
    const QImage codes = resting(headerOf(*window));
    for (const QString &name : {QStringLiteral("add"), QStringLiteral("settings")}) {
        for (int click = 0; click < 3; ++click) {
            SCOPED_TRACE(name.toStdString() + " click " + std::to_string(click + 1));
            m_display.clickAt(cardOrigin(*window) + headerButton(name));
            EXPECT_TRUE(QTest::qWaitFor([&] { return resting(headerOf(*window)) != codes; }, 5000)) << "the click opened no sheet";
            EXPECT_EQ(m_display.geometry(*window), placed) << "the click moved the panel";
            if (click == 0)
                keep(placed, name + QStringLiteral("-sheet"));
            m_display.movePointer(QPoint(5, 5)); // no button keeps its hover
            ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return resting(headerOf(*window)) == codes; }, patienceMs)) << "Escape left the sheet up";
        }
    }
}

// Delete in a row's menu asks first, in a window of its own that a user sees whole and reads
// (drawn into the card, it was cut at the card's edges); its Cancel keeps the account and its
// Delete removes it.
TEST_P(AuthenticatorSheetsX11, DeleteInARowsMenuAsksInAWindowWhoseCancelKeepsAndWhoseDeleteRemovesTheAccount)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    std::optional<unsigned long> window;
    ASSERT_NO_FATAL_FAILURE(showSeededCodes(front, window));
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "delete" : "cancel");
        // Copy, Edit, Group, Pin, Reveal, Delete.
        ASSERT_NO_FATAL_FAILURE(chooseFromRowMenu(*window, 6));
        const std::optional<unsigned long> alert = otherWindow(*window);
        ASSERT_TRUE(alert) << "Delete asked in no window of its own";
        const QRect frame = m_display.geometry(*alert);
        const QImage shown = resting(frame);
        if (!confirm)
            keep(frame, QStringLiteral("delete-confirm"));
        EXPECT_TRUE(QRect(0, 0, 1440, 900).contains(frame)) << "the question is off the screen";
        EXPECT_GE(frame.width(), 300) << "the question is squeezed";
        const QList<QRect> buttons = buttonLabels(shown);
        ASSERT_EQ(buttons.size(), 2) << "Delete and Cancel, side by side at the bottom";
        m_display.clickAt(frame.topLeft() + buttons.at(confirm ? 0 : 1).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*alert); }, patienceMs)) << "the question stayed up";
        // A deleted account stays in the vault as a mark for the sync.
        const auto live = [this] {
            int count = 0;
            for (const QJsonValue account : dump().value("accounts").toArray())
                count += account.toObject().value("deleted").toBool() ? 0 : 1;
            return count;
        };
        const int left = confirm ? 2 : 3;
        EXPECT_TRUE(QTest::qWaitFor([&] { return live() == left; }, patienceMs)) << "the vault does not hold " << left << " accounts";
        EXPECT_TRUE(m_display.isViewable(*window)) << "the panel went with the question";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AuthenticatorSheetsX11, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Composited" : "Bare"; });
