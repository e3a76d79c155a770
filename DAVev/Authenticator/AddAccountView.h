#pragma once

#include "DAVev/Authenticator/AuthSheet.h"
#include "DAVev/Authenticator/Engine/OTPAccount.h"

#include <QCoro/QCoroTask>

#include <QPointer>

#include <functional>

class QAbstractButton;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AuthField;
class AuthPrimaryButton;
class AuthenticatorStore;
class PanelLabel;

// The sheet that adds accounts: from a pasted link, from a secret typed by hand, or from the
// QR codes on the screen. Whatever a method reads goes to the store in one call and the sheet
// closes; typed input is not dropped without asking.
class AddAccountView : public AuthSheet {
    Q_OBJECT
public:
    static inline const QString escapeId = QStringLiteral("auth.add");

    enum class Method { paste, manual, scan };

    struct ScanResult {
        QList<OTPAccount> accounts;
        // False when no screen's pixels could be read (no X11 session, a refused grab).
        bool screenRead = true;
        // Why the screen could not be searched, shown as it stands; empty otherwise.
        QString problem;
    };

    struct Actions {
        // Reads the screen and returns the accounts of every QR code found, possibly none.
        std::function<QCoro::Task<ScanResult>()> scanQR;
        // Stops a screen scan under way and closes the sheet.
        std::function<void()> cancelScan;
        std::function<void()> close;
    };

    AddAccountView(AuthenticatorStore &store, EscapeActionRouter &escapeRouter, platform::Scheduler &scheduler, Actions actions,
                   QWidget *parent = nullptr);
    ~AddAccountView() override;

    // Back button and Escape.
    void requestClose();
    bool hasUnsavedChanges() const;
    bool hasOpenDialog() const override;

    Method method() const { return m_method; }
    QAbstractButton *chip(Method method) const;
    AuthField *pasteField() const { return m_paste; }
    AuthField *issuerField() const { return m_issuer; }
    AuthField *accountField() const { return m_account; }
    AuthField *secretField() const { return m_secret; }
    AuthPrimaryButton *pasteButton() const { return m_pasteAdd; }
    AuthPrimaryButton *manualButton() const { return m_manualAdd; }
    AuthPrimaryButton *scanButton() const { return m_scan; }
    // The failure shown under the method, or empty.
    QString error() const;
    bool isBusy() const { return m_busy; }
    QWidget *discardAlert() const { return m_alert; }

protected:
    void handleEscape() override { requestClose(); }

private:
    QWidget *makeChips();
    QWidget *makePasteBody();
    QWidget *makeManualBody();
    QWidget *makeScanBody();
    void setMethod(Method method);
    void setError(const char *key);
    void showError(const QString &text);
    void setBusy(bool busy);
    void addFromText(const QString &text);
    void addManual();
    void scan();
    void commit(QList<OTPAccount> accounts);

    AuthenticatorStore &m_store;
    Actions m_actions;
    Method m_method = Method::paste;
    bool m_busy = false;
    // Raised by every scan start and stop: a scan that returns under an older number is void.
    int m_scanGeneration = 0;
    QList<QAbstractButton *> m_chips;
    QList<QWidget *> m_bodies;
    AuthField *m_paste = nullptr;
    AuthField *m_issuer = nullptr;
    AuthField *m_account = nullptr;
    AuthField *m_secret = nullptr;
    AuthPrimaryButton *m_pasteAdd = nullptr;
    AuthPrimaryButton *m_manualAdd = nullptr;
    AuthPrimaryButton *m_scan = nullptr;
    QWidget *m_errorRow = nullptr;
    PanelLabel *m_errorText = nullptr;
    QPointer<QWidget> m_alert;
};

} // namespace tavrix
