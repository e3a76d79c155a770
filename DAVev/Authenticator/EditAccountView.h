#pragma once

#include "DAVev/Authenticator/AuthSheet.h"
#include "DAVev/Authenticator/VaultAccount.h"

#include <QPointer>

#include <functional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AuthField;
class AuthPrimaryButton;
class AuthenticatorStore;

// The sheet that changes an account's issuer and name, and nothing else of it. Edits are
// compared with the labels the sheet opened with; they are not dropped without asking.
class EditAccountView : public AuthSheet {
    Q_OBJECT
public:
    static inline const QString escapeId = QStringLiteral("auth.edit");

    EditAccountView(AuthenticatorStore &store, VaultAccount account, EscapeActionRouter &escapeRouter, platform::Scheduler &scheduler,
                    std::function<void()> onClose, QWidget *parent = nullptr);
    ~EditAccountView() override;

    // Back button and Escape: nothing while saving; hides the alert; asks before dropping edits.
    void requestClose();
    bool hasUnsavedChanges() const;
    bool hasOpenDialog() const override;
    void save();

    AuthField *issuerField() const { return m_issuer; }
    AuthField *accountField() const { return m_account; }
    AuthPrimaryButton *saveButton() const { return m_save; }
    QWidget *discardAlert() const { return m_alert; }
    bool isBusy() const { return m_busy; }

protected:
    void handleEscape() override { requestClose(); }

private:
    AuthenticatorStore &m_store;
    VaultAccount m_original;
    std::function<void()> m_onClose;
    bool m_busy = false;
    AuthField *m_issuer = nullptr;
    AuthField *m_account = nullptr;
    AuthPrimaryButton *m_save = nullptr;
    QPointer<QWidget> m_alert;
};

} // namespace tavrix
