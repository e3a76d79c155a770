#include "DAVev/Authenticator/EditAccountView.h"

#include "DAVev/Authenticator/AuthAlert.h"
#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/AuthPrimaryButton.h"
#include "DAVev/Authenticator/AuthSheetHeader.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/L10n.h"
#include "Platform/Runtime/Scheduler.h"

#include <QVBoxLayout>

namespace tavrix {

namespace {

QCoro::Task<void> saveLabels(QPointer<AuthenticatorStore> store, QUuid id, std::optional<QString> issuer, QString name,
                             std::function<void()> close)
{
    if (!store)
        co_return;
    co_await store->updateAccount(id, std::move(issuer), std::move(name));
    close();
}

} // namespace

EditAccountView::EditAccountView(AuthenticatorStore &store, VaultAccount account, EscapeActionRouter &escapeRouter,
                                 platform::Scheduler &scheduler, std::function<void()> onClose, QWidget *parent)
    : AuthSheet(escapeRouter, escapeId, parent), m_store(store), m_original(std::move(account)), m_onClose(std::move(onClose))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AuthSheetHeader(L("auth.edit.title"), [this] { requestClose(); }));
    auto *form = new QVBoxLayout;
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(10);
    m_issuer = new AuthField(L("auth.add.manual.issuer"), false);
    m_issuer->setObjectName(QStringLiteral("issuer"));
    m_issuer->setText(m_original.otp.issuer.value_or(QString()));
    m_account = new AuthField(L("auth.add.manual.account"), false);
    m_account->setObjectName(QStringLiteral("account"));
    m_account->setText(m_original.otp.accountName);
    m_save = new AuthPrimaryButton(L("auth.edit.save"), std::nullopt, [this] { save(); });
    m_save->setObjectName(QStringLiteral("save"));
    form->addWidget(m_issuer);
    form->addWidget(m_account);
    form->addWidget(m_save);
    outer->addLayout(form);
    outer->addStretch(1);
    scheduler.post([self = QPointer(this)] {
        if (self)
            self->m_issuer->setFocus();
    });
}

EditAccountView::~EditAccountView()
{
    if (m_alert)
        m_alert->deleteLater();
}

bool EditAccountView::hasUnsavedChanges() const
{
    // Canonically equal texts are the same text.
    const auto differs = [](const QString &typed, const QString &original) {
        return typed.normalized(QString::NormalizationForm_C) != original.normalized(QString::NormalizationForm_C);
    };
    return differs(m_issuer->text(), m_original.otp.issuer.value_or(QString())) || differs(m_account->text(), m_original.otp.accountName);
}

bool EditAccountView::hasOpenDialog() const
{
    return m_alert && m_alert->isVisible();
}

void EditAccountView::requestClose()
{
    if (m_busy)
        return;
    if (m_alert) {
        m_alert->close();
        return;
    }
    if (hasUnsavedChanges()) {
        m_alert = AuthAlert::openDiscard(*this, m_onClose);
        return;
    }
    m_onClose();
}

void EditAccountView::save()
{
    if (m_busy)
        return;
    m_busy = true;
    m_save->setEnabled(false);
    const QString issuer = m_issuer->text().trimmed();
    saveLabels(QPointer(&m_store), m_original.id(), issuer.isEmpty() ? std::nullopt : std::optional(issuer), m_account->text().trimmed(),
               m_onClose);
}

} // namespace tavrix
