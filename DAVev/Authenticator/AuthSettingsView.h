#pragma once

#include "DAVev/Authenticator/AuthSheet.h"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AuthEncryptionSection;
class AuthField;
class AuthSyncSection;
class AuthenticatorStore;
class PanelLabel;

// The authenticator's settings: the lock switch (or why there is none), the end-to-end
// encryption and sync of the cloud vault, and the folders. A typed folder name is not
// dropped without asking.
class AuthSettingsView : public AuthSheet {
    Q_OBJECT
public:
    static inline const QString escapeId = QStringLiteral("auth.settings");

    struct Services {
        platform::Scheduler &scheduler;
        // The recovery code on the clipboard, concealed, for `lifetime` seconds.
        std::function<void(const QString &text, double lifetime)> copySensitive;
        // Asks for a folder's new name in the panel's rename alert.
        std::function<void(const QUuid &id, const QString &name)> renameFolder;
    };

    AuthSettingsView(AuthenticatorStore &store, EscapeActionRouter &escapeRouter, Services services, std::function<void()> onClose,
                     QWidget *parent = nullptr);
    ~AuthSettingsView() override;

    // Back button: asks before dropping a typed folder name, else closes. Escape first closes
    // the sync section's dialogs, then the discard alert.
    void requestClose();
    bool hasOpenDialog() const override;

    // Nothing where the owner cannot be asked: the caption then says why.
    QAbstractButton *lockSwitch() const { return m_lockSwitch; }
    PanelLabel *lockUnavailable() const { return m_lockUnavailable; }
    // The folder rows' names in order; each row's rename and delete buttons.
    QStringList folderNames() const;
    QAbstractButton *renameButton(int row) const;
    QAbstractButton *deleteButton(int row) const;
    QWidget *noFoldersCard() const { return m_noFolders; }
    AuthField *newFolderField() const { return m_newFolder; }
    QAbstractButton *addFolderButton() const { return m_addFolder; }
    void addFolder();
    QWidget *discardAlert() const { return m_discardAlert; }
    AuthEncryptionSection *encryptionSection() const { return m_encryption; }
    AuthSyncSection *syncSection() const { return m_sync; }

protected:
    void handleEscape() override;

private:
    QWidget *makeSecuritySection();
    QWidget *makeFoldersSection();
    void rebuildFolders();

    AuthenticatorStore &m_store;
    Services m_services;
    std::function<void()> m_onClose;
    QAbstractButton *m_lockSwitch = nullptr;
    PanelLabel *m_lockUnavailable = nullptr;
    QWidget *m_securitySection = nullptr;
    AuthEncryptionSection *m_encryption = nullptr;
    AuthSyncSection *m_sync = nullptr;
    QVBoxLayout *m_folderRows = nullptr;
    QWidget *m_noFolders = nullptr;
    AuthField *m_newFolder = nullptr;
    QAbstractButton *m_addFolder = nullptr;
    QPointer<QWidget> m_discardAlert;
};

} // namespace tavrix
