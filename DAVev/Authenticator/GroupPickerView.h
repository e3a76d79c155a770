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

class AuthField;
class AuthenticatorStore;

// The sheet that files one account into a folder, takes it out of every folder, or makes a
// new folder and files it there. Every choice goes straight to the store and the sheet stays
// open; a typed folder name is not dropped without asking.
class GroupPickerView : public AuthSheet {
    Q_OBJECT
public:
    static inline const QString escapeId = QStringLiteral("auth.groupPicker");

    GroupPickerView(AuthenticatorStore &store, QUuid accountID, EscapeActionRouter &escapeRouter, platform::Scheduler &scheduler,
                    std::function<void()> onClose, QWidget *parent = nullptr);
    ~GroupPickerView() override;

    // Back button and Escape: hides the discard alert, asks before dropping a typed name, else closes.
    void requestClose();

    // The rows' titles in order and which one carries the check mark.
    QStringList rowTitles() const;
    int markedRow() const;
    QAbstractButton *row(int index) const;
    AuthField *field() const { return m_field; }
    QAbstractButton *addButton() const { return m_add; }
    QWidget *discardAlert() const { return m_alert; }
    bool hasOpenDialog() const override { return m_alert && m_alert->isVisible(); }
    void add();

protected:
    void handleEscape() override { requestClose(); }

private:
    void rebuildRows();
    std::optional<QUuid> currentFolder() const;

    AuthenticatorStore &m_store;
    QUuid m_accountID;
    std::function<void()> m_onClose;
    QVBoxLayout *m_rows = nullptr;
    AuthField *m_field = nullptr;
    QAbstractButton *m_add = nullptr;
    QPointer<QWidget> m_alert;
};

} // namespace tavrix
