#include "DAVev/Authenticator/AddAccountView.h"
#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/AuthPrimaryButton.h"
#include "DAVev/Authenticator/EditAccountView.h"
#include "DAVev/Authenticator/Engine/Base32.h"
#include "DAVev/Core/QRCodec.h"
#include "tests/Authenticator/OTPTestSupport.h"
#include "tests/Authenticator/PanelTestSupport.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavrix;
using test::AuthPanelFixture;
using test::panelOtp;
using Page = AuthenticatorPanelView::Page;
using Method = AddAccountView::Method;

namespace {

const QString addSheetLink = QStringLiteral("otpauth://totp/GitHub:ann?secret=JBSWY3DPEHPK3PXP&issuer=GitHub");

// A migration link carrying one account per name, each with a one-byte secret.
QString addSheetMigrationLink(const QStringList &names)
{
    test::ProtobufWriter payload;
    for (const QString &name : names)
        payload.bytesField(1, test::ProtobufWriter().bytesField(1, "k").bytesField(2, name.toUtf8()).bytes());
    return "otpauth-migration://offline?data=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(payload.bytes().toBase64())));
}

// A monitor's picture: the QR codes of `texts` side by side on white.
QImage addSheetScreen(const QStringList &texts)
{
    QImage screen(1200, 500, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    int x = 40;
    for (const QString &text : texts) {
        const QImage code = *QRCodec::generate(text, 4, 4);
        painter.drawImage(x, 40, code);
        x += code.width() + 60;
    }
    return screen;
}

struct AddSheetFixture : AuthPanelFixture {
    AddSheetFixture()
    {
        add({panelOtp("a", "Old")});
        view = &show();
        view->setAdding(true);
        sheet = qobject_cast<AddAccountView *>(view->currentPage());
        scheduler.runPending();
        QCoreApplication::processEvents();
    }
    int liveAccounts() const { return int(store->visibleAccounts().size()); }
    // A scan of a screen showing `link`, held at its grab.
    void startHeldScan(const QString &link)
    {
        grabber.hold = true;
        grabber.answer = addSheetScreen({link});
        sheet->chip(Method::scan)->click();
        sheet->scanButton()->click();
        settle();
    }
    // Lets the store and a scan run to their end.
    void settle()
    {
        for (int turn = 0; turn < 20; ++turn) {
            scheduler.advance(0.05);
            QCoreApplication::processEvents();
        }
    }

    AuthenticatorPanelView *view = nullptr;
    AddAccountView *sheet = nullptr;
};

struct EditSheetFixture : AuthPanelFixture {
    explicit EditSheetFixture(std::optional<QString> issuer = QStringLiteral("GitHub"))
    {
        add({panelOtp("ann", std::move(issuer))});
        view = &show();
        view->setEditing(store->snapshot().accounts.front());
        sheet = qobject_cast<EditAccountView *>(view->currentPage());
        scheduler.runPending();
        QCoreApplication::processEvents();
    }
    const OTPAccount &stored() const { return store->snapshot().accounts.front().otp; }

    AuthenticatorPanelView *view = nullptr;
    EditAccountView *sheet = nullptr;
};

} // namespace

TEST(AddAccountSheet, OpensOnPasteWithItsFieldFocusedAndNoError)
{
    AddSheetFixture f;
    ASSERT_NE(f.sheet, nullptr);
    EXPECT_EQ(f.sheet->method(), Method::paste);
    EXPECT_TRUE(f.sheet->pasteField()->isVisibleTo(f.sheet));
    EXPECT_FALSE(f.sheet->issuerField()->isVisibleTo(f.sheet));
    EXPECT_EQ(f.sheet->window()->focusWidget(), f.sheet->pasteField());
    EXPECT_TRUE(f.sheet->error().isEmpty());
    test::Snapshot::onDark(*f.sheet, "auth-add-paste");
    f.sheet->chip(Method::manual)->click();
    EXPECT_TRUE(f.sheet->secretField()->isVisibleTo(f.sheet));
    test::Snapshot::onDark(*f.sheet, "auth-add-manual");
}

TEST(AddAccountSheet, EscapeAndBackCloseABlankSheetAndAskWhenAnyFieldHoldsText)
{
    const std::function<AuthField *(AddAccountView &)> fields[] = {
        [](AddAccountView &s) { return s.pasteField(); }, [](AddAccountView &s) { return s.issuerField(); },
        [](AddAccountView &s) { return s.accountField(); }, [](AddAccountView &s) { return s.secretField(); }};
    for (const bool back : {false, true}) {
        const auto close = [back](AddSheetFixture &f) {
            if (back)
                f.sheet->findChild<QAbstractButton *>("back")->click();
            else
                f.controller().escapeRouter().handle();
        };
        {
            AddSheetFixture blank;
            blank.sheet->pasteField()->setText(" \n\t");
            close(blank);
            EXPECT_EQ(blank.view->page(), Page::main) << "blank input closes at once";
        }
        for (const auto &field : fields) {
            AddSheetFixture f;
            field(*f.sheet)->setText("x");
            close(f);
            QCoreApplication::processEvents();
            ASSERT_NE(f.sheet->discardAlert(), nullptr) << "asks, whichever method holds the text";
            EXPECT_TRUE(f.sheet->discardAlert()->isVisible());
            EXPECT_FALSE(f.controller().handleEscape()) << "the alert answers Escape itself";
            close(f);
            QCoreApplication::processEvents();
            EXPECT_TRUE(!f.sheet->discardAlert() || !f.sheet->discardAlert()->isVisible()) << "a second request hides the question";
            EXPECT_EQ(f.view->page(), Page::adding);
            EXPECT_EQ(field(*f.sheet)->text(), "x");
        }
    }
    AddSheetFixture f;
    f.sheet->secretField()->setText("JBSW");
    f.sheet->requestClose();
    QCoreApplication::processEvents();
    f.sheet->discardAlert()->findChild<QAbstractButton *>("discard")->click();
    EXPECT_EQ(f.view->page(), Page::main) << "Discard closes";
}

TEST(AddAccountSheet, PasteAddsEveryAccountOfTheLinkInOneCallOrSaysWhatIsWrong)
{
    const struct {
        QString text;
        const char *error;
    } failures[] = {
        {" \n ", "Paste a link first."},
        {"https://example.com", "That is not a link with accounts in it. Check it and paste it again."},
        {"otpauth-migration://offline?data=", "That is not a link with accounts in it. Check it and paste it again."},
    };
    for (const auto &failure : failures) {
        AddSheetFixture f;
        f.sheet->pasteField()->setText(failure.text);
        f.sheet->pasteButton()->click();
        f.settle();
        EXPECT_EQ(f.view->page(), Page::adding) << failure.text.toStdString();
        EXPECT_EQ(f.sheet->error(), failure.error) << failure.text.toStdString();
        EXPECT_EQ(f.sheet->pasteField()->text(), failure.text) << "the input stays";
        f.sheet->chip(Method::paste)->click();
        EXPECT_TRUE(f.sheet->error().isEmpty()) << "the current chip clears the error";
    }

    AddSheetFixture one;
    one.sheet->pasteField()->setText(" \n " + addSheetLink + "\r\n ");
    one.sheet->pasteButton()->click();
    one.settle();
    EXPECT_EQ(one.view->page(), Page::main);
    EXPECT_EQ(one.liveAccounts(), 2);

    AddSheetFixture batch;
    batch.sheet->pasteField()->setText(addSheetMigrationLink({"a@x", "b@x", "c@x"}));
    batch.sheet->pasteButton()->click();
    batch.settle();
    EXPECT_EQ(batch.view->page(), Page::main);
    EXPECT_EQ(batch.liveAccounts(), 4);
    EXPECT_EQ(batch.store->snapshot().accounts.size(), 4);
}

TEST(AddAccountSheet, ManualEntryMakesAThirtySecondSixDigitSha1AccountOrSaysWhatIsMissing)
{
    const struct {
        QString issuer, name, secret;
        const char *error;
    } failures[] = {
        {"GitHub", "ann", "", "Enter the secret key and a service or account name."},
        {"", "  ", "JBSWY3DPEHPK3PXP", "Enter the secret key and a service or account name."},
        {"GitHub", "ann", "A", "The secret key is not valid. Use the letters A–Z and digits 2–7 the service shows."},
        {"GitHub", "ann", "JBSW!", "The secret key is not valid. Use the letters A–Z and digits 2–7 the service shows."},
    };
    for (const auto &failure : failures) {
        AddSheetFixture f;
        f.sheet->chip(Method::manual)->click();
        f.sheet->issuerField()->setText(failure.issuer);
        f.sheet->accountField()->setText(failure.name);
        f.sheet->secretField()->setText(failure.secret);
        f.sheet->manualButton()->click();
        f.settle();
        EXPECT_EQ(f.sheet->error(), failure.error) << failure.secret.toStdString();
        EXPECT_EQ(f.view->page(), Page::adding);
    }

    const struct {
        QString issuer, name;
        std::optional<QString> storedIssuer;
        QString storedName;
    } successes[] = {
        {" GitHub ", " ann ", QStringLiteral("GitHub"), "ann"},
        {"GitHub", "", QStringLiteral("GitHub"), ""},
        {"   ", "", std::nullopt, ""},
    };
    for (const auto &success : successes) {
        AddSheetFixture f;
        f.sheet->chip(Method::manual)->click();
        f.sheet->issuerField()->setText(success.issuer);
        f.sheet->accountField()->setText(success.name);
        f.sheet->secretField()->setText("jbsw y3dp ehpk 3pxp");
        f.sheet->manualButton()->click();
        f.settle();
        ASSERT_EQ(f.view->page(), Page::main) << success.issuer.toStdString();
        const OTPAccount &added = f.store->snapshot().accounts.back().otp;
        EXPECT_EQ(added.issuer, success.storedIssuer);
        EXPECT_EQ(added.accountName, success.storedName);
        EXPECT_EQ(added.secret, Base32::decode("JBSWY3DPEHPK3PXP"));
        EXPECT_EQ(added.type, OTPType::totp);
        EXPECT_EQ(added.algorithm, OTPAlgorithm::sha1);
        EXPECT_EQ(added.digits, OTPDigits::six());
        EXPECT_EQ(added.period, 30);
        EXPECT_EQ(added.counter, 0u);
        EXPECT_FALSE(added.id.isNull());
        EXPECT_NE(added.id, f.store->snapshot().accounts.front().id());
    }
}

TEST(AddAccountSheet, AScanTakesThePanelAwayAndAddsTheAccountsOfEveryScreenInOrder)
{
    AddSheetFixture f;
    f.screens.all = {{QRect(0, 0, 1200, 500), QRect(0, 0, 1200, 500)}, {QRect(1200, 0, 1200, 500), QRect(1200, 0, 1200, 500)}};
    const QString migration = addSheetMigrationLink({"m1", "m2", "m3"});
    f.grabber.answerFor = [&](const QRect &rect) -> platform::ScreenGrab {
        if (rect.x() == 0)
            return addSheetScreen({migration.left(20).toUpper() + migration.mid(20) + "\n", "https://example.com"});
        return addSheetScreen({addSheetLink, "otpauth://totp/Two:b?secret=GEZDGNBV"});
    };
    f.sheet->chip(Method::scan)->click();
    f.sheet->pasteField()->setText("typed");
    f.sheet->scanButton()->click();
    EXPECT_TRUE(f.sheet->isBusy());
    EXPECT_EQ(f.sheet->scanButton()->text(), "Scanning…");
    for (const AuthPrimaryButton *button : {f.sheet->pasteButton(), f.sheet->manualButton(), f.sheet->scanButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(f.controller().isScanning());
    EXPECT_TRUE(f.controller().isVisible()) << "the panel counts as open while it is away";
    EXPECT_FALSE(f.panel->window()->isVisible()) << "the window left the screen at once";
    EXPECT_TRUE(f.grabber.requests.isEmpty()) << "nothing is read before the window is off the screen";
    f.sheet->chip(Method::manual)->click();
    EXPECT_EQ(f.sheet->method(), Method::manual) << "the chips still work";
    EXPECT_TRUE(f.sheet->isBusy());

    f.settle();
    EXPECT_EQ(f.grabber.requests.size(), 2);
    EXPECT_TRUE(f.panel->window()->isVisible()) << "the window came back";
    EXPECT_FALSE(f.controller().isScanning());
    EXPECT_EQ(f.view->page(), Page::main) << "the accounts were added and the sheet closed";
    QStringList names;
    for (const VaultAccount &account : f.store->snapshot().accounts)
        names << account.otp.accountName;
    EXPECT_EQ(names, (QStringList{"a", "m1", "m2", "m3", "ann", "b"})) << "screen order, then the reader's; the migration first";
}

TEST(AddAccountSheet, AScanThatFindsNothingSaysWhyAndEscapeDuringAScanClosesWithoutAsking)
{
    {
        AddSheetFixture f;
        f.grabber.answer = addSheetScreen({"https://example.com"});
        f.sheet->chip(Method::scan)->click();
        f.sheet->scanButton()->click();
        f.settle();
        EXPECT_EQ(f.sheet->error(), "No account QR code was found on your screens.");
        EXPECT_TRUE(f.sheet->scanButton()->isEnabled());
        EXPECT_EQ(f.sheet->scanButton()->text(), "Scan screen");
    }
    {
        AddSheetFixture f;
        f.grabber.answer = platform::ScreenGrabError{"refused"};
        f.sheet->chip(Method::scan)->click();
        f.sheet->scanButton()->click();
        f.settle();
        EXPECT_EQ(f.sheet->error(), "Scanning the screen needs an X11 session");
    }
    AddSheetFixture f;
    f.sheet->issuerField()->setText("typed");
    f.startHeldScan(addSheetLink);
    ASSERT_TRUE(f.grabber.isHolding());
    EXPECT_TRUE(f.controller().handleEscape()) << "Escape reaches the sheet while the window is away";
    EXPECT_EQ(f.view->page(), Page::main) << "closed without asking";
    EXPECT_FALSE(f.controller().isScanning());
    EXPECT_TRUE(f.panel->window()->isVisible());
    f.grabber.release();
    f.settle();
    EXPECT_EQ(f.liveAccounts(), 1) << "a stopped scan adds nothing";
}

TEST(AddAccountSheet, TheSheetClosesEvenWhenTheStoreRefusesTheAccounts)
{
    AddSheetFixture f;
    f.user.reset();
    f.sheet->pasteField()->setText(addSheetLink);
    f.sheet->pasteButton()->click();
    f.settle();
    EXPECT_NE(f.view->page(), Page::adding);
}

// A search kept from the last show would hide the account just added: a successful add clears
// it, a refused one leaves it.
TEST(AddAccountSheet, ASuccessfulAddClearsTheKeptSearchSoTheNewAccountIsListed)
{
    for (const bool signedIn : {true, false}) {
        AddSheetFixture f;
        f.store->setQuery(QStringLiteral("old"));
        if (!signedIn)
            f.user.reset();
        f.sheet->chip(Method::manual)->click();
        f.sheet->issuerField()->setText(QStringLiteral("Omega"));
        f.sheet->secretField()->setText(QStringLiteral("JBSWY3DPEHPK3PXP"));
        f.sheet->manualButton()->click();
        f.settle();
        ASSERT_EQ(f.view->page(), Page::main) << signedIn;
        EXPECT_EQ(f.store->query(), signedIn ? QString() : QStringLiteral("old")) << signedIn;
        QStringList listed;
        for (const VaultAccount &account : f.store->visibleAccounts())
            listed << account.otp.issuer.value_or(QString());
        EXPECT_EQ(listed.contains(QStringLiteral("Omega")), signedIn) << listed.join(u',').toStdString();
    }
}

TEST(ScreenScan, HidingEndsItCancelledAndAShowMeanwhileMakesItStale)
{
    AddSheetFixture f;
    f.startHeldScan(addSheetLink);
    f.controller().hide(false);
    EXPECT_FALSE(f.controller().isScanning());
    f.grabber.release();
    f.settle();
    EXPECT_FALSE(f.panel->window()->isVisible()) << "the window stays away";
    EXPECT_EQ(f.liveAccounts(), 1);

    AddSheetFixture g;
    g.startHeldScan(addSheetLink);
    g.controller().show();
    g.grabber.release();
    g.settle();
    EXPECT_FALSE(g.controller().isScanning()) << "ended as stale";
    EXPECT_EQ(g.liveAccounts(), 1) << "a stale scan adds nothing";
}

TEST(EditAccountSheet, EscapeClosesAtOnceWithoutEditsAndAsksAfterOne)
{
    {
        EditSheetFixture f;
        ASSERT_NE(f.sheet, nullptr);
        EXPECT_EQ(f.sheet->window()->focusWidget(), f.sheet->issuerField()) << "the issuer field has the focus";
        EXPECT_EQ(f.sheet->issuerField()->text(), "GitHub");
        test::Snapshot::onDark(*f.sheet, "auth-edit");
        f.controller().escapeRouter().handle();
        EXPECT_EQ(f.view->page(), Page::main);
    }
    {
        EditSheetFixture f(std::nullopt);
        EXPECT_FALSE(f.sheet->hasUnsavedChanges()) << "no issuer reads as an empty field";
        f.sheet->accountField()->setText("ann ");
        EXPECT_TRUE(f.sheet->hasUnsavedChanges()) << "a trailing space is a change";
        f.controller().escapeRouter().handle();
        QCoreApplication::processEvents();
        ASSERT_NE(f.sheet->discardAlert(), nullptr);
        f.controller().escapeRouter().handle();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.view->page(), Page::editing);
        EXPECT_EQ(f.sheet->accountField()->text(), "ann ") << "Escape again keeps the edit";
        f.sheet->requestClose();
        QCoreApplication::processEvents();
        f.sheet->discardAlert()->findChild<QAbstractButton *>("discard")->click();
        EXPECT_EQ(f.view->page(), Page::main);
        EXPECT_EQ(f.stored().accountName, "ann") << "Discard saves nothing";
    }
}

TEST(EditAccountSheet, SaveTrimsBothLabelsOntoTheCurrentRecordAndIgnoresEscapeMeanwhile)
{
    const struct {
        QString issuer, name;
        std::optional<QString> storedIssuer;
        QString storedName;
    } cases[] = {
        {"  ", " bob ", std::nullopt, "bob"},
        {"", "", std::nullopt, ""},
        {" Git Hub ", "ann", QStringLiteral("Git Hub"), "ann"},
        {"GitHub", "ann", QStringLiteral("GitHub"), "ann"},
    };
    for (const auto &each : cases) {
        EditSheetFixture f;
        // A change that reaches the store meanwhile does not reset what the sheet compares.
        test::waitFor(f.store->toggleFavorite(f.stored().id));
        EXPECT_FALSE(f.sheet->hasUnsavedChanges());
        f.sheet->issuerField()->setText(each.issuer);
        f.sheet->accountField()->setText(each.name);
        f.keychain.hold();
        QTest::keyClick(f.sheet->accountField(), Qt::Key_Return);
        EXPECT_EQ(f.view->page(), Page::editing) << "Return saves nothing";
        f.sheet->saveButton()->click();
        EXPECT_TRUE(f.sheet->isBusy());
        EXPECT_FALSE(f.sheet->saveButton()->isEnabled());
        f.controller().escapeRouter().handle();
        EXPECT_EQ(f.view->page(), Page::editing) << "Escape does nothing during a save";
        f.keychain.release();
        QCoreApplication::processEvents();
        f.scheduler.runPending();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.view->page(), Page::main);
        EXPECT_EQ(f.stored().issuer, each.storedIssuer) << each.issuer.toStdString();
        EXPECT_EQ(f.stored().accountName, each.storedName);
        EXPECT_TRUE(f.store->snapshot().accounts.front().isPinned()) << "the labels went onto the current record";
    }
}
