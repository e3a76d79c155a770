#pragma once

#include "DAVev/Net/CorvathOAuthProviderV3.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMessageBox;
class QStackedWidget;
class QPushButton;
class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AccountErrorRow;
class AccountFieldRow;
class AccountStore;
class AuthenticatorStore;
class PanelLabel;
class PanelPlainButton;
class SettingsCard;

// The account page of the settings window: the sign-in form with e-mail, password and the
// three providers while signed out, the account card while signed in. Everything it shows
// comes from the account store and is redrawn on each of its changes; every operation is the
// store's. Without a store the page only says that signing in is unavailable.
class AccountSettingsView : public QWidget {
    Q_OBJECT
public:
    AccountSettingsView(AccountStore *account, AuthenticatorStore *authenticator, platform::Scheduler &scheduler, bool reduceMotion,
                        QWidget *parent = nullptr);

    const std::optional<CorvathOAuthProviderV3> &activeProvider() const { return m_activeProvider; }
    // The sign-out question while it is open.
    QMessageBox *unsyncedAlert() const { return m_alert; }
    bool canSubmit() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    QWidget *buildLoginForm();
    QWidget *buildSignUpRow();
    QWidget *buildSocialSection();
    PanelPlainButton *buildSocialButton(CorvathOAuthProviderV3 provider, const char *label);
    QWidget *buildLoggedIn();
    void refresh();
    void doLogin();
    void doOAuth(CorvathOAuthProviderV3 provider);
    void askLogout();
    void performLogout();

    AccountStore *m_account;
    AuthenticatorStore *m_authenticator;
    platform::Scheduler &m_scheduler;
    bool m_reduceMotion;
    std::optional<CorvathOAuthProviderV3> m_activeProvider;
    bool m_wasSignedIn = false;

    PanelLabel *m_subtitle = nullptr;
    QWidget *m_form = nullptr;
    AccountFieldRow *m_email = nullptr;
    AccountFieldRow *m_password = nullptr;
    AccountErrorRow *m_formError = nullptr;
    PanelPlainButton *m_login = nullptr;
    QStackedWidget *m_loginFace = nullptr;
    QMap<CorvathOAuthProviderV3, PanelPlainButton *> m_socialButtons;
    QMap<CorvathOAuthProviderV3, QStackedWidget *> m_socialSlots;
    QPushButton *m_cancelWebSignIn = nullptr;
    QWidget *m_loggedIn = nullptr;
    PanelLabel *m_name = nullptr;
    PanelLabel *m_emailLine = nullptr;
    QPushButton *m_refresh = nullptr;
    PanelLabel *m_loggedInError = nullptr;
    QPointer<QMessageBox> m_alert;
};

} // namespace tavrix
