#include "DAVev/Core/L10n.h"
#include "DAVev/Settings/AccountSettingsView.h"
#include "tests/Authenticator/VaultTestSupport.h"
#include "tests/Settings/SettingsFixture.h"
#include "tests/Support/AccountFixture.h"
#include "tests/Support/AuthenticatorAppFixture.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/StatusMenuSettings.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::patienceMs;
using tavrix::test::TestHome;

namespace {

// The sign-out button of the signed-in account page, in the settings window: the same window
// content and page laid out here, signed in over a store of their own.
QRect signOutButtonInSettings()
{
    const test::SeparateSettingsFolders folders;
    test::SettingsFixture settings;
    settings.view->setAttribute(Qt::WA_DontShowOnScreen);
    settings.view->show();
    QCoreApplication::processEvents();
    const QWidget *slot = settings.find<QWidget>(QStringLiteral("settings.page.account"));
    test::AccountFixture account;
    account.storeSession();
    account.cache(account.service.userId, account.service.email);
    account.launch();
    if (!account.settle([&] { return account.account().isLoggedIn(); }))
        return {};
    AccountSettingsView page(&account.account(), nullptr, account.scheduler, true);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(slot->size());
    page.show();
    QCoreApplication::processEvents();
    const QWidget *button = page.findChild<QWidget *>(QStringLiteral("account.logout"));
    return button ? QRect(slot->mapTo(settings.view.get(), button->mapTo(&page, QPoint(0, 0))), button->size()) : QRect();
}

// The unsynced warning as the account page builds it, laid out here: where its sign-out button
// lies from the bottom right corner, where the buttons are aligned whatever the text's width.
QPoint signOutFromTheWarningsCorner()
{
    QMessageBox alert(QMessageBox::Warning, L10n::string("auth.unsynced"), L10n::string("auth.unsynced"));
    alert.setInformativeText(L10n::string("auth.unsynced.help"));
    alert.setTextFormat(Qt::PlainText);
    QPushButton *confirm = alert.addButton(L10n::string("account.logout"), QMessageBox::DestructiveRole);
    alert.addButton(L10n::string("common.cancel"), QMessageBox::RejectRole);
    alert.setAttribute(Qt::WA_DontShowOnScreen);
    alert.show();
    QCoreApplication::processEvents();
    return alert.rect().bottomRight() - confirm->mapTo(&alert, confirm->rect().center());
}

class AuthenticatorSignOutX11 : public test::AuthenticatorAppFixture {
protected:
    static QJsonObject threeAccounts(bool unsynced)
    {
        return {{"user", QJsonObject{{"id", userId}, {"email", "seeded@example.com"}}},
                {"hasUnsynced", unsynced},
                {"accounts", QJsonArray{QJsonObject{{"issuer", "Alpha"}}, QJsonObject{{"issuer", "Beta"}},
                                        QJsonObject{{"issuer", "Gamma"}, {"kind", "hotp"}, {"counter", 5}}}}};
    }

    static QString vaultFile()
    {
        const QStringList files = QDir(TestHome::path() + "/.tavrix").entryList({"authenticator*.vault"}, QDir::Files);
        return files.size() == 1 ? TestHome::path() + "/.tavrix/" + files.front() : QString();
    }

    // Seeds three accounts, starts the application and clicks the account page's sign-out.
    void signOutFromTheAccountPage(bool unsynced)
    {
        ASSERT_NO_FATAL_FAILURE(seed(threeAccounts(unsynced)));
        ASSERT_FALSE(vaultFile().isEmpty());
        ASSERT_EQ(vaultKeyCopies(), 2);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(AppProcess::waitForLogLine("vault load ok: 3 live / 3 total accounts"));
        const QRect button = signOutButtonInSettings();
        ASSERT_FALSE(button.isEmpty()) << "the signed-in page has no sign-out button";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_watcher.registeredItems().isEmpty(); }, patienceMs)) << "no tray item";
        const std::optional<QRect> settings = test::StatusMenuSettings::open(m_display, m_client, m_watcher.registeredItems().front(), m_app.processId());
        ASSERT_TRUE(settings);
        m_display.clickAt(settings->topLeft() + button.center());
    }

    // The window the application shows beside the settings: the warning.
    std::optional<unsigned long> unsyncedWarning() const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(window) && m_display.size(window) != test::StatusMenuSettings::windowSize && m_display.size(window).height() > 100)
                return window;
        return std::nullopt;
    }

    QDBusConnection m_client = m_bus.connect();
};

} // namespace

TEST_F(AuthenticatorSignOutX11, UnsyncedChangesAreWarnedOfAndTheVaultAndItsKeyStayForTheNextSignIn)
{
    ASSERT_NO_FATAL_FAILURE(signOutFromTheAccountPage(true));
    const QString file = vaultFile();
    ASSERT_FALSE(file.isEmpty());
    const QByteArray before = test::vaultFileBytes(file);
    const QPoint fromCorner = signOutFromTheWarningsCorner();
    std::optional<unsigned long> alert;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = unsyncedWarning()).has_value(); }, patienceMs)) << "no unsynced warning";
    test::Snapshot::keep(m_display.image(*alert), "auth-unsynced-warning-x11");
    m_display.clickAt(m_display.geometry(*alert).bottomRight() - fromCorner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*alert); }, patienceMs));
    // The sign-out ends on the service, which nobody serves here.
    ASSERT_TRUE(AppProcess::waitForLogLine("sign-out could not reach the server"));
    EXPECT_EQ(test::vaultFileBytes(file), before) << "the file is kept unchanged";
    EXPECT_EQ(vaultKeyCopies(), 2) << "its key is still in the keyring";
    EXPECT_EQ(dump().value("accounts").toArray().size(), 3) << "the key still opens it";
}

TEST_F(AuthenticatorSignOutX11, ASyncedVaultGoesWithItsKeyAtSignOut)
{
    ASSERT_NO_FATAL_FAILURE(signOutFromTheAccountPage(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return vaultFile().isEmpty(); }, patienceMs)) << "the file is gone";
    EXPECT_TRUE(QTest::qWaitFor([&] { return vaultKeyCopies() == 0; }, patienceMs)) << "and so is its key";
}
