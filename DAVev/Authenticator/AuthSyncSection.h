#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AuthenticatorStore;
class PanelLabel;

// Merge, pull and push of the cloud vault by hand. Pull and push first ask the store how many
// accounts they would drop and, when any would go, ask the user with that number. Usable only
// while the end-to-end encryption is set up and the store is not busy with it.
class AuthSyncSection : public QWidget {
    Q_OBJECT
public:
    static constexpr double dimmedOpacity = 0.55;

    AuthSyncSection(AuthenticatorStore &store, platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~AuthSyncSection() override;

    // Closes the topmost of its dialogs (push, then pull, then the check alert); false when none is up.
    bool closeDialog();
    bool hasOpenDialog() const;

    QAbstractButton *mergeButton() const { return m_merge; }
    QAbstractButton *pullButton() const { return m_pull; }
    QAbstractButton *pushButton() const { return m_push; }
    QWidget *unsyncedBadge() const { return m_badge; }
    PanelLabel *lastSyncLine() const { return m_last; }
    double opacity() const;
    QWidget *pushConfirmation() const { return m_pushConfirm; }
    QWidget *pullConfirmation() const { return m_pullConfirm; }
    QWidget *checkAlert() const { return m_checkAlert; }

    void pullCheck();
    void pushCheck();

private:
    void follow();
    void check(bool push);
    void askToDrop(bool push, int count);
    void showCheckFailed();

    AuthenticatorStore &m_store;
    platform::Scheduler &m_scheduler;
    QWidget *m_rows = nullptr;
    QAbstractButton *m_merge = nullptr;
    QAbstractButton *m_pull = nullptr;
    QAbstractButton *m_push = nullptr;
    QWidget *m_badge = nullptr;
    PanelLabel *m_last = nullptr;
    QPointer<QWidget> m_pushConfirm;
    QPointer<QWidget> m_pullConfirm;
    QPointer<QWidget> m_checkAlert;
};

} // namespace tavrix
