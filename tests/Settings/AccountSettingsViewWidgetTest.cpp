#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Settings/AccountErrorRow.h"
#include "DAVev/Settings/AccountFieldRow.h"
#include "DAVev/Settings/AccountSettingsView.h"
#include "DAVev/Settings/SettingsButton.h"
#include "tests/Support/AccountFixture.h"
#include "tests/Support/FakeOwnerAuthentication.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::AccountFixture;
using test::FakeCorvathService;
using test::Snapshot;

namespace {

// The page over a real store against the test service, shown in a window of its own.
struct Page : AccountFixture {
    explicit Page(bool reduceMotion = false) : reduceMotion(reduceMotion) { open(); }
    ~Page() { view.reset(); }

    void open()
    {
        view.reset();
        view = std::make_unique<AccountSettingsView>(&account(), &authenticator, scheduler, reduceMotion);
        view->setPalette(PanelInk::darkPalette());
        view->resize(520, 640);
        view->show();
        QApplication::processEvents();
    }
    template <typename T>
    T *find(const char *name) const
    {
        T *found = view->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit *email() const { return find<QLineEdit>("account.email"); }
    QLineEdit *password() const { return find<QLineEdit>("account.password"); }
    PanelPlainButton *login() const { return find<PanelPlainButton>("account.login"); }
    PanelPlainButton *provider(const char *name) const { return find<PanelPlainButton>(name); }
    int providerFace(const char *name) const { return provider(name)->findChild<QStackedWidget *>()->currentIndex(); }
    int loginFace() const { return login()->findChild<QStackedWidget *>()->currentIndex(); }
    AccountErrorRow *errorRow() const { return find<AccountErrorRow>("account.error"); }
    bool errorShown() const { return !errorRow()->isHidden(); }
    bool formShown() const { return !find<QWidget>("account.form")->isHidden(); }
    void type(const QString &emailText, const QString &passwordText)
    {
        email()->setText(emailText);
        password()->setText(passwordText);
    }
    void signIn()
    {
        type(service.email, service.password);
        QTest::mouseClick(login(), Qt::LeftButton);
        ASSERT_TRUE(settle([&] { return account().isLoggedIn() && !account().isBusy(); }));
    }
    int loginRequests() const { return requestsTo("/api/v3/auth/login"); }

    // A sign-in the service refuses, leaving its detail on the page.
    void failSignIn(const QByteArray &detail = "wrong password")
    {
        server.script("/api/v3/auth/login", {FakeCorvathService::problem(401, "INVALID_CREDENTIALS", detail)});
        type(service.email, service.password);
        QTest::mouseClick(login(), Qt::LeftButton);
        ASSERT_TRUE(settle([&] { return !account().isBusy(); }));
    }

    bool reduceMotion;
    test::FakeOwnerAuthentication owner;
    AuthenticatorStore authenticator{{QStringLiteral("production"), keychain, preferences, scheduler, owner}};
    std::unique_ptr<AccountSettingsView> view;
};

} // namespace

TEST(AccountSettingsView, IdleFormThenAPasswordSignInThenTheAccountCard)
{
    Page p;
    EXPECT_TRUE(p.formShown());
    EXPECT_FALSE(p.errorShown());
    EXPECT_FALSE(p.login()->isEnabled());
    EXPECT_TRUE(p.find<QPushButton>("account.oauth.cancel")->isHidden());
    Snapshot::onDark(*p.view, "account-idle");

    p.type(p.service.email, p.service.password);
    EXPECT_TRUE(p.login()->isEnabled());
    p.keychain.hold();
    QTest::mouseClick(p.login(), Qt::LeftButton);
    ASSERT_TRUE(p.settle([&] { return p.keychain.heldCount() > 0; }));
    EXPECT_EQ(p.loginFace(), 1) << "the login button spins";
    for (const char *name : {"account.oauth.apple", "account.oauth.google", "account.oauth.github"}) {
        EXPECT_EQ(p.providerFace(name), 0) << name << " keeps its mark";
        EXPECT_FALSE(p.provider(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(p.email()->parentWidget()->isEnabled());
    Snapshot::onDark(*p.view, "account-busy-password");
    p.keychain.release();
    ASSERT_TRUE(p.settle([&] { return p.account().isLoggedIn() && !p.account().isBusy(); }));

    EXPECT_FALSE(p.formShown());
    EXPECT_TRUE(p.password()->text().isEmpty()) << "a successful sign-in clears the password";
    // The account document has no display name.
    EXPECT_EQ(p.find<PanelLabel>("account.name")->text(), "ann@example.com");
    EXPECT_EQ(p.find<PanelLabel>("account.emailLine")->text(), "ann@example.com");
    Snapshot::onDark(*p.view, "account-signed-in");
    for (const char *name : {"account.logout", "account.refresh", "account.oauth.cancel"}) {
        auto *button = p.find<SettingsButton>(name);
        ASSERT_NE(button, nullptr) << name << " is drawn by the widget style";
        EXPECT_EQ(button->role(), SettingsButton::Role::standard) << name;
    }

    QTest::mouseClick(p.find<QPushButton>("account.logout"), Qt::LeftButton);
    ASSERT_TRUE(p.settle([&] { return !p.account().isLoggedIn(); }));
    EXPECT_TRUE(p.formShown());
    EXPECT_EQ(p.email()->text(), "ann@example.com");
    EXPECT_TRUE(p.password()->text().isEmpty());
}

TEST(AccountSettingsView, WhatTheFormAcceptsAndWhereReturnGoes)
{
    struct Case {
        QString email;
        QString password;
        bool submittable;
    };
    const Case cases[] = {
        {"   ", "secret", false},
        {"\n ann@example.com \t", "secret", true},
        {"ann@example.com", "   ", true},
        {"ann@example.com", "", false},
    };
    for (const Case &c : cases) {
        Page p;
        p.type(c.email, c.password);
        EXPECT_EQ(p.view->canSubmit(), c.submittable) << c.email.toStdString() << "/" << c.password.toStdString();
        EXPECT_EQ(p.login()->isEnabled(), c.submittable);
        p.password()->setFocus();
        QTest::keyClick(p.password(), Qt::Key_Return);
        EXPECT_EQ(p.account().isBusy(), c.submittable) << "Return in the password field signs in only when the form can be sent";
    }

    Page p;
    p.type(p.service.email, p.service.password);
    p.view->activateWindow();
    p.email()->setFocus();
    QTest::keyClick(p.email(), Qt::Key_Return);
    EXPECT_TRUE(p.password()->hasFocus());
    EXPECT_FALSE(p.account().isBusy()) << "Return in the e-mail field only moves on";
}

TEST(AccountSettingsView, AClickOnARowsIconOrPaddingFocusesItsField)
{
    Page p;
    p.view->activateWindow();
    auto *row = qobject_cast<AccountFieldRow *>(p.password()->parentWidget());
    ASSERT_NE(row, nullptr);
    for (const QPoint at : {QPoint(4, AccountFieldRow::height / 2), QPoint(20, AccountFieldRow::height / 2), QPoint(row->width() - 3, 2)}) {
        p.email()->setFocus();
        QTest::mouseClick(row, Qt::LeftButton, {}, at);
        EXPECT_TRUE(p.password()->hasFocus()) << at.x() << "," << at.y();
    }
}

TEST(AccountSettingsView, AGoogleSignInSpinsOnlyItsMarkAndCancelEndsItQuietly)
{
    Page p;
    QTest::mouseClick(p.provider("account.oauth.google"), Qt::LeftButton);
    ASSERT_TRUE(p.account().isBusy());
    EXPECT_EQ(p.view->activeProvider(), CorvathOAuthProviderV3::google);
    EXPECT_EQ(p.providerFace("account.oauth.google"), 1);
    EXPECT_EQ(p.providerFace("account.oauth.apple"), 0);
    EXPECT_EQ(p.providerFace("account.oauth.github"), 0);
    EXPECT_EQ(p.loginFace(), 0) << "the login button keeps its text";
    EXPECT_FALSE(p.find<QPushButton>("account.oauth.cancel")->isHidden());
    ASSERT_EQ(p.workspace.journal.size(), 1);
    EXPECT_TRUE(p.workspace.journal.front().startsWith("open url " + p.server.url("/api/v3/auth/oauth/google/authorize").toString()));
    Snapshot::onDark(*p.view, "account-busy-google");

    // A page opened while the browser waits shows the same attempt.
    p.open();
    EXPECT_EQ(p.view->activeProvider(), CorvathOAuthProviderV3::google);
    EXPECT_EQ(p.providerFace("account.oauth.google"), 1);

    QTest::mouseClick(p.find<QPushButton>("account.oauth.cancel"), Qt::LeftButton);
    ASSERT_TRUE(p.settle([&] { return !p.account().isBusy(); }));
    EXPECT_EQ(p.view->activeProvider(), std::nullopt);
    EXPECT_EQ(p.providerFace("account.oauth.google"), 0);
    EXPECT_FALSE(p.errorShown());
    EXPECT_TRUE(p.find<QPushButton>("account.oauth.cancel")->isHidden());
    EXPECT_EQ(p.server.requestCount(), 0);
}

TEST(AccountSettingsView, TheUnsyncedQuestionCancelKeepsTheUserAndConfirmSignsOut)
{
    for (const bool confirm : {false, true}) {
        Page p;
        p.signIn();
        p.authenticator.setHasUnsynced(true);
        QTest::mouseClick(p.find<QPushButton>("account.logout"), Qt::LeftButton);
        QMessageBox *alert = p.view->unsyncedAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), L10n::string("auth.unsynced"));
        EXPECT_EQ(alert->informativeText(), L10n::string("auth.unsynced.help"));
        if (!confirm)
            Snapshot::of(*p.view->window(), "account-confirm-sign-out");
        const auto role = confirm ? QMessageBox::DestructiveRole : QMessageBox::RejectRole;
        QAbstractButton *choice = nullptr;
        for (QAbstractButton *button : alert->buttons())
            if (alert->buttonRole(button) == role)
                choice = button;
        ASSERT_NE(choice, nullptr);
        choice->click();
        ASSERT_TRUE(p.settle([&] { return !p.view->unsyncedAlert(); }));
        QTest::qWait(20);
        EXPECT_EQ(p.account().isLoggedIn(), !confirm);
    }
}

TEST(AccountSettingsView, TheNameLineFallsBackToTheEmail)
{
    for (const QString &name : {QString(), QString("Ann Lee")}) {
        Page p;
        p.service.accountDisplayName = name;
        p.signIn();
        EXPECT_EQ(p.find<PanelLabel>("account.name")->text(), name.isEmpty() ? "ann@example.com" : name);
        EXPECT_EQ(p.find<PanelLabel>("account.emailLine")->text(), "ann@example.com");
    }
}

TEST(AccountSettingsView, RegisterOpensTheSignUpPage)
{
    Page p;
    QTest::mouseClick(p.find<PanelPlainButton>("account.register"), Qt::LeftButton);
    ASSERT_EQ(p.workspace.journal.size(), 1);
    EXPECT_EQ(p.workspace.journal.front(), "open url " + p.server.url("/").toString() + "?signup=1");
}

TEST(AccountSettingsView, EachShowingAsksForARefreshWhenStale)
{
    Page p;
    p.storeSession();
    p.launch();
    p.open();
    ASSERT_TRUE(p.settle([&] { return p.requestsTo("/api/v3/tavrix/me") == 1 && !p.account().isRefreshing(); }));
    p.scheduler.advance(AccountStore::refreshTTL);
    p.view->hide();
    p.view->show();
    ASSERT_TRUE(p.settle([&] { return p.requestsTo("/api/v3/tavrix/me") == 2 && !p.account().isRefreshing(); }));
    p.view->hide();
    p.view->show();
    QTest::qWait(50);
    EXPECT_EQ(p.requestsTo("/api/v3/tavrix/me"), 2) << "the store decides: within the half hour nothing more";
}

TEST(AccountSettingsView, AServerDetailIsShownAsWritten)
{
    Page p;
    p.failSignIn("<b>x</b>");
    ASSERT_TRUE(p.errorShown());
    EXPECT_EQ(p.errorRow()->text(), "<b>x</b>");
    p.scheduler.advance(0.15);
    // The grab shows the tags as text.
    Snapshot::onDark(*p.view, "account-error");
}

TEST(AccountSettingsView, TheErrorRowFadesInAndOutOnTheSchedulersClock)
{
    Page p;
    p.failSignIn();
    AccountErrorRow *row = p.errorRow();
    ASSERT_TRUE(row->isVisible());
    EXPECT_TRUE(row->isFading());
    EXPECT_EQ(row->opacity(), 0) << "it starts transparent";
    p.scheduler.advance(0.075);
    EXPECT_GT(row->opacity(), 0.5) << "ease-out: more than half way at half time";
    EXPECT_LT(row->opacity(), 1);
    p.scheduler.advance(0.075);
    EXPECT_EQ(row->opacity(), 1);
    EXPECT_FALSE(row->isFading());
    EXPECT_EQ(p.scheduler.pendingCount(), 0u) << "nothing ticks once it rests";

    // A new attempt clears the error: the row fades out with its old text, then leaves the form.
    p.keychain.hold();
    QTest::mouseClick(p.login(), Qt::LeftButton);
    ASSERT_FALSE(p.account().errorText().has_value());
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->opacity(), 1);
    EXPECT_EQ(row->text(), "wrong password");
    p.scheduler.advance(0.075);
    EXPECT_GT(row->opacity(), 0);
    EXPECT_LT(row->opacity(), 0.5);
    p.scheduler.advance(0.075);
    EXPECT_FALSE(p.errorShown());
    EXPECT_FALSE(row->isFading());
    p.keychain.release();
}

TEST(AccountSettingsView, TheErrorRowJumpsUnderReduceMotionAndWhileThePageIsHidden)
{
    struct Case {
        const char *name;
        bool reduceMotion;
        bool hideMidFade;
    };
    for (const Case &c : {Case{"reduce motion", true, false}, Case{"window hidden during the fade", false, true}}) {
        SCOPED_TRACE(c.name);
        Page p(c.reduceMotion);
        p.failSignIn();
        AccountErrorRow *row = p.errorRow();
        if (c.hideMidFade) {
            auto *field = qobject_cast<AccountFieldRow *>(p.email()->parentWidget());
            ASSERT_NE(field, nullptr);
            p.email()->setFocus();
            p.scheduler.advance(0.05);
            ASSERT_GT(field->focusProgress(), 0) << "the field's border is on its way too";
            ASSERT_LT(field->focusProgress(), 1);
            p.view->hide();
            EXPECT_EQ(p.scheduler.pendingCount(), 0u) << "nothing ticks for a hidden page";
        }
        EXPECT_FALSE(row->isFading());
        EXPECT_EQ(row->opacity(), 1);
        EXPECT_FALSE(row->isHidden());

        // Cleared while reduce motion holds or nobody sees the page: gone at once.
        p.keychain.hold();
        p.account().login(p.service.email, p.service.password);
        ASSERT_FALSE(p.account().errorText().has_value());
        EXPECT_TRUE(row->isHidden());
        EXPECT_FALSE(row->isFading());
        EXPECT_EQ(row->opacity(), 0);
        p.keychain.release();
        ASSERT_TRUE(p.settle([&] { return !p.account().isBusy(); }));
    }
}
