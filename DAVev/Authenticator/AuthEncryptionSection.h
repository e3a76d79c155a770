#pragma once

#include "DAVev/Authenticator/AuthenticatorStore.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AuthField;
class PanelLabel;
class PanelSpinner;

// Where the end-to-end encryption of the cloud vault stands, one card per state: saving the
// recovery code of a new set-up, entering the code of a vault encrypted elsewhere, or retrying
// a failed set-up. What is typed and shown here lasts while the settings sheet is open.
class AuthEncryptionSection : public QWidget {
    Q_OBJECT
public:
    static constexpr double recoveryCodeLifetime = 60;

    AuthEncryptionSection(AuthenticatorStore &store, platform::Scheduler &scheduler,
                          std::function<void(const QString &text, double lifetime)> copySensitive, QWidget *parent = nullptr);

    // The state whose card is shown.
    AuthenticatorStore::CloudEncryptionState::Kind shownKind() const { return m_shown.kind; }
    // Parts of the card on screen, or nothing.
    QWidget *spinner() const { return m_spinner; }
    PanelLabel *message() const { return m_message; }
    QLineEdit *codeLine() const { return m_codeLine; }
    QAbstractButton *copyButton() const { return m_copy; }
    QAbstractButton *confirmButton() const { return m_confirm; }
    QAbstractButton *retryButton() const { return m_retry; }
    AuthField *recoveryField() const { return m_recoveryField; }
    QAbstractButton *recoverButton() const { return m_recover; }
    PanelSpinner *recoverSpinner() const { return m_recoverSpinner; }
    // The warning line under the backup or entry card, while shown.
    PanelLabel *failureLine() const { return m_failure; }

private:
    void rebuild();
    void followBusy();
    QWidget *statusRow(const QString &title, const QString &icon, const QColor &tint, bool progress);
    QWidget *failureCard(const QString &message);
    QWidget *backupCard(const QString &code);
    QWidget *entryCard();
    void confirm();
    void recover();

    AuthenticatorStore &m_store;
    platform::Scheduler &m_scheduler;
    std::function<void(const QString &, double)> m_copySensitive;
    QVBoxLayout *m_stack = nullptr;
    QWidget *m_card = nullptr;
    AuthenticatorStore::CloudEncryptionState m_shown;
    bool m_built = false;

    // Kept while the sheet is open, whatever the state does meanwhile.
    QString m_recoveryCode;
    bool m_recoveryFailed = false;
    bool m_backupUploadFailed = false;
    bool m_copiedRecoveryCode = false;

    QWidget *m_spinner = nullptr;
    PanelLabel *m_message = nullptr;
    QLineEdit *m_codeLine = nullptr;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_confirm = nullptr;
    QAbstractButton *m_retry = nullptr;
    AuthField *m_recoveryField = nullptr;
    QAbstractButton *m_recover = nullptr;
    PanelSpinner *m_recoverSpinner = nullptr;
    PanelLabel *m_failure = nullptr;
};

} // namespace tavrix
