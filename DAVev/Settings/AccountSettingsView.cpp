#include "DAVev/Settings/AccountSettingsView.h"

#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Help/SettingsSection.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Settings/AccountErrorRow.h"
#include "DAVev/Settings/AccountFieldRow.h"
#include "DAVev/Settings/ProviderMark.h"
#include "DAVev/Settings/SettingsButton.h"
#include "DAVev/Settings/SettingsCard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavrix {

namespace {

QString text(const char *key)
{
    return L10n::string(QString::fromLatin1(key));
}

constexpr int formContentWidth = 360;
constexpr int formPadding = 16;
constexpr int buttonHeight = 38;

QStackedWidget *faces(QWidget *first, QWidget *second)
{
    auto *stack = new QStackedWidget;
    stack->addWidget(first);
    stack->addWidget(second);
    stack->setAttribute(Qt::WA_TransparentForMouseEvents);
    return stack;
}

QWidget *centred(QWidget *child)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(child, 0, Qt::AlignCenter);
    return holder;
}

void setDimmed(QWidget *widget, bool dimmed)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(dimmed ? 0.6 : 1);
}

} // namespace

AccountSettingsView::AccountSettingsView(AccountStore *account, AuthenticatorStore *authenticator, platform::Scheduler &scheduler,
                                         bool reduceMotion, QWidget *parent)
    : QWidget(parent), m_account(account), m_authenticator(authenticator), m_scheduler(scheduler), m_reduceMotion(reduceMotion)
{
    setObjectName(QStringLiteral("settings.page.account"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (!m_account) {
        column->addWidget(new PanelLabel(settings_section::title(SettingsSection::account), PanelText::font(16, QFont::DemiBold), PanelInk::primary()));
        auto *line = new PanelLabel(text("settings.account.unavailable"), PanelText::font(13, QFont::Normal), PanelInk::secondary());
        line->setWordWrap(true);
        column->addWidget(line);
        column->addStretch();
        return;
    }
    m_activeProvider = m_account->webSignInProvider();
    m_wasSignedIn = m_account->isLoggedIn();
    buildHeader(column);
    m_form = buildLoginForm();
    column->addWidget(m_form);
    m_loggedIn = buildLoggedIn();
    column->addWidget(m_loggedIn);
    column->addStretch();

    connect(m_account, &AccountStore::userChanged, this, &AccountSettingsView::refresh);
    connect(m_account, &AccountStore::errorTextChanged, this, &AccountSettingsView::refresh);
    connect(m_account, &AccountStore::busyChanged, this, [this] {
        if (!m_account->isBusy())
            m_activeProvider.reset();
        refresh();
    });
    connect(m_account, &AccountStore::webSignInChanged, this, [this] {
        if (m_account->webSignInProvider())
            m_activeProvider = m_account->webSignInProvider();
        refresh();
    });
    refresh();
}

void AccountSettingsView::buildHeader(QVBoxLayout *column)
{
    auto *header = new QVBoxLayout;
    header->setSpacing(3);
    header->addWidget(new PanelLabel(text("account.title"), PanelText::font(16, QFont::DemiBold), PanelInk::primary()));
    m_subtitle = new PanelLabel(QString(), PanelText::font(12, QFont::Normal), PanelInk::secondary());
    m_subtitle->setWordWrap(true);
    header->addWidget(m_subtitle);
    column->addLayout(header);
}

QWidget *AccountSettingsView::buildLoginForm()
{
    auto *form = new SettingsCard(14, 11);
    form->setObjectName(QStringLiteral("account.form"));
    form->setMaximumWidth(formContentWidth + 2 * formPadding);
    QVBoxLayout *stack = form->content();
    stack->setContentsMargins(formPadding, formPadding, formPadding, formPadding);

    m_email = new AccountFieldRow(QStringLiteral("envelope"), text("account.email"), false, m_reduceMotion, m_scheduler);
    m_password = new AccountFieldRow(QStringLiteral("lock"), text("account.password"), true, m_reduceMotion, m_scheduler);
    m_email->field()->setObjectName(QStringLiteral("account.email"));
    m_password->field()->setObjectName(QStringLiteral("account.password"));
    for (AccountFieldRow *row : {m_email, m_password}) {
        connect(row->field(), &QLineEdit::textChanged, this, &AccountSettingsView::refresh);
        stack->addWidget(row);
    }
    connect(m_email->field(), &QLineEdit::returnPressed, this, [this] { m_password->field()->setFocus(Qt::OtherFocusReason); });
    connect(m_password->field(), &QLineEdit::returnPressed, this, &AccountSettingsView::doLogin);

    m_formError = new AccountErrorRow(m_reduceMotion, m_scheduler);
    stack->addWidget(m_formError);

    auto *title = new PanelLabel(text("account.login"), PanelText::font(13, QFont::DemiBold), PanelInk::white(1));
    title->setAlignment(Qt::AlignCenter);
    m_loginFace = faces(title, centred(new PanelSpinner(16, PanelInk::white(1), m_scheduler)));
    m_login = new PanelPlainButton(m_loginFace, [this] { doLogin(); });
    m_login->setObjectName(QStringLiteral("account.login"));
    m_login->setFixedHeight(buttonHeight);
    m_login->setAccessibleName(text("account.login"));
    stack->addSpacing(2);
    stack->addWidget(m_login);
    stack->addSpacing(1);
    stack->addWidget(buildSignUpRow());
    stack->addSpacing(2);
    stack->addWidget(buildSocialSection());
    return form;
}

QWidget *AccountSettingsView::buildSignUpRow()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    line->addStretch();
    line->addWidget(new PanelLabel(text("account.register.prompt"), PanelText::font(12, QFont::Normal), PanelInk::secondary()));
    auto *register_ = new PanelPlainButton(new PanelLabel(text("account.register"), PanelText::font(12, QFont::Normal), PanelInk::accent()),
                                           [this] { m_account->openWeb(QStringLiteral("/?signup=1")); });
    register_->setObjectName(QStringLiteral("account.register"));
    line->addWidget(register_);
    line->addStretch();
    return row;
}

QWidget *AccountSettingsView::buildSocialSection()
{
    auto *section = new QWidget;
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto *divider = new QHBoxLayout;
    divider->setContentsMargins(0, 2, 0, 4);
    divider->setSpacing(10);
    divider->addWidget(PanelRule::horizontal(PanelInk::white(0.12)), 1, Qt::AlignVCenter);
    divider->addWidget(new PanelLabel(text("account.oauth.divider"), PanelText::font(11, QFont::Normal), PanelInk::tertiary()));
    divider->addWidget(PanelRule::horizontal(PanelInk::white(0.12)), 1, Qt::AlignVCenter);
    stack->addLayout(divider);
    stack->addWidget(buildSocialButton(CorvathOAuthProviderV3::apple, "account.oauth.apple"));
    stack->addWidget(buildSocialButton(CorvathOAuthProviderV3::google, "account.oauth.google"));
    stack->addWidget(buildSocialButton(CorvathOAuthProviderV3::github, "account.oauth.github"));
    // No browser tells us that its tab was closed: the wait ends here.
    m_cancelWebSignIn = new SettingsButton(text("common.cancel"), SettingsButton::Role::standard);
    m_cancelWebSignIn->setObjectName(QStringLiteral("account.oauth.cancel"));
    connect(m_cancelWebSignIn, &QPushButton::clicked, this, [this] { m_account->cancelWebSignIn(); });
    stack->addWidget(m_cancelWebSignIn, 0, Qt::AlignHCenter);
    return section;
}

PanelPlainButton *AccountSettingsView::buildSocialButton(CorvathOAuthProviderV3 provider, const char *label)
{
    auto *face = new QWidget;
    auto *line = new QHBoxLayout(face);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(9);
    line->addStretch();
    auto *slot = faces(new ProviderMark(provider), new PanelSpinner(ProviderMark::side, PanelInk::primary(), m_scheduler));
    slot->setFixedSize(ProviderMark::side, ProviderMark::side);
    line->addWidget(slot);
    line->addWidget(new PanelLabel(text(label), PanelText::font(13, QFont::Medium), PanelInk::primary()));
    line->addStretch();
    auto *button = new PanelPlainButton(face, [this, provider] { doOAuth(provider); },
                                        PanelPlainButton::Fill{PanelInk::white(0.05), 9, PanelInk::white(0.12)});
    button->setObjectName(QStringLiteral("account.oauth.") + CorvathOAuthProviderV3Names::rawValue(provider));
    button->setAccessibleName(text(label));
    button->setMinimumHeight(buttonHeight);
    m_socialButtons.insert(provider, button);
    m_socialSlots.insert(provider, slot);
    return button;
}

QWidget *AccountSettingsView::buildLoggedIn()
{
    auto *part = new QWidget;
    part->setObjectName(QStringLiteral("account.signedIn"));
    auto *stack = new QVBoxLayout(part);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto *account = new SettingsCard(12, 0);
    auto *accountRow = new QHBoxLayout;
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_name = new PanelLabel(QString(), PanelText::font(14, QFont::Medium), PanelInk::primary());
    m_name->setObjectName(QStringLiteral("account.name"));
    m_emailLine = new PanelLabel(QString(), PanelText::font(12, QFont::Normal), PanelInk::secondary());
    m_emailLine->setObjectName(QStringLiteral("account.emailLine"));
    lines->addWidget(m_name);
    lines->addWidget(m_emailLine);
    accountRow->addLayout(lines, 1);
    auto *logout = new SettingsButton(text("account.logout"), SettingsButton::Role::standard);
    logout->setObjectName(QStringLiteral("account.logout"));
    connect(logout, &QPushButton::clicked, this, &AccountSettingsView::askLogout);
    accountRow->addWidget(logout);
    account->content()->addLayout(accountRow);
    stack->addWidget(account);

    auto *refreshCard = new SettingsCard(12, 0);
    auto *refreshRow = new QHBoxLayout;
    refreshRow->addStretch();
    m_refresh = new SettingsButton(QStringLiteral("arrow.clockwise"), text("common.refresh"), SettingsButton::Role::standard);
    m_refresh->setObjectName(QStringLiteral("account.refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_account->refresh(); });
    refreshRow->addWidget(m_refresh);
    refreshCard->content()->addLayout(refreshRow);
    stack->addWidget(refreshCard);

    m_loggedInError = new PanelLabel(QString(), PanelText::font(12, QFont::Normal), PanelInk::danger());
    m_loggedInError->setObjectName(QStringLiteral("account.signedIn.error"));
    m_loggedInError->setWordWrap(true);
    stack->addWidget(m_loggedInError);
    return part;
}

bool AccountSettingsView::canSubmit() const
{
    return m_email && !m_email->field()->text().trimmed().isEmpty() && !m_password->field()->text().isEmpty();
}

void AccountSettingsView::refresh()
{
    const std::optional<AuthUser> &user = m_account->user();
    const bool busy = m_account->isBusy();
    if (user && !m_wasSignedIn)
        m_password->field()->clear();
    m_wasSignedIn = user.has_value();
    m_subtitle->setText(text(user ? "account.subtitle.in" : "account.subtitle.out"));
    m_form->setVisible(!user);
    m_loggedIn->setVisible(user.has_value());

    const QString error = m_account->errorText().value_or(QString());
    m_formError->setMessage(m_account->errorText());
    m_loggedInError->setVisible(m_account->errorText().has_value());
    m_loggedInError->setText(error);

    m_email->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_login->setEnabled(canSubmit() && !busy);
    m_login->setFill(PanelPlainButton::Fill{PanelInk::withOpacity(PanelInk::accent(), canSubmit() ? 1 : 0.35), 9});
    m_loginFace->setCurrentIndex(busy && !m_activeProvider ? 1 : 0);
    for (auto it = m_socialButtons.cbegin(); it != m_socialButtons.cend(); ++it) {
        it.value()->setEnabled(!busy);
        setDimmed(it.value(), busy);
        m_socialSlots.value(it.key())->setCurrentIndex(busy && m_activeProvider == it.key() ? 1 : 0);
    }
    m_cancelWebSignIn->setVisible(m_account->webSignInProvider().has_value());

    const QString displayName = user ? user->displayName.value_or(QString()) : QString();
    m_name->setText(!displayName.isEmpty() ? displayName : user ? user->email : text("account.loggedIn"));
    m_emailLine->setText(user ? user->email : QString());
    m_refresh->setEnabled(!busy);
}

void AccountSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_account)
        m_account->refreshIfStale();
}

void AccountSettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_password)
        m_password->field()->clear();
}

void AccountSettingsView::doLogin()
{
    if (!canSubmit() || m_account->isBusy())
        return;
    m_activeProvider.reset();
    m_account->login(m_email->field()->text(), m_password->field()->text());
}

void AccountSettingsView::doOAuth(CorvathOAuthProviderV3 provider)
{
    if (m_account->isBusy())
        return;
    m_activeProvider = provider;
    m_account->loginWithOAuth(provider);
    refresh();
}

void AccountSettingsView::askLogout()
{
    if (!m_authenticator || !m_authenticator->hasUnsynced()) {
        performLogout();
        return;
    }
    if (m_alert)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, text("auth.unsynced"), text("auth.unsynced"), QMessageBox::NoButton, window());
    alert->setInformativeText(text("auth.unsynced.help"));
    alert->setTextFormat(Qt::PlainText);
    alert->setPalette(PanelInk::darkPalette());
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *confirm = alert->addButton(text("account.logout"), QMessageBox::DestructiveRole);
    alert->addButton(text("common.cancel"), QMessageBox::RejectRole);
    const QPointer<QPushButton> confirmed(confirm);
    connect(alert, &QMessageBox::finished, this, [this, alert, confirmed] {
        if (confirmed && alert->clickedButton() == confirmed)
            performLogout();
    });
    m_alert = alert;
    alert->open();
}

void AccountSettingsView::performLogout()
{
    m_account->logout(AccountStore::SignOutReason::userInitiated);
}

} // namespace tavrix
