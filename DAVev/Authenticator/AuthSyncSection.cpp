#include "DAVev/Authenticator/AuthSyncSection.h"

#include "DAVev/Authenticator/AuthAlert.h"
#include "DAVev/Authenticator/AuthSettingsLook.h"
#include "DAVev/Authenticator/AuthenticatorPanelView.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/StringFormat.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelBadge.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "Platform/Runtime/Scheduler.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrix {

namespace {

using SyncEncryptionKind = AuthenticatorStore::CloudEncryptionState::Kind;

// Counts what the operation would drop, then runs it at once when nothing would go.
QCoro::Task<void> checkThenSync(QPointer<AuthenticatorStore> store, bool push, std::function<void(std::optional<int>)> mustAsk)
{
    if (!store)
        co_return;
    // Named, not built inside the co_await: this compiler destroys such temporaries twice.
    QCoro::Task<std::optional<int>> counting = push ? store->serverOnlyLiveCount() : store->localOnlyLiveCount();
    const std::optional<int> dropped = co_await counting;
    if (!store)
        co_return;
    if (dropped == 0) {
        QCoro::Task<void> syncing = push ? store->pushToCloud() : store->pullFromCloud();
        co_await syncing;
        co_return;
    }
    mustAsk(dropped);
}

} // namespace

AuthSyncSection::AuthSyncSection(AuthenticatorStore &store, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_store(store), m_scheduler(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(AuthSettingsLook::sectionTitle(QStringLiteral("auth.settings.sync")));
    header->addStretch(1);
    m_badge = new PanelBadge(L("auth.unsynced"), PanelInk::warning());
    m_badge->setObjectName(QStringLiteral("unsynced"));
    header->addWidget(m_badge);
    stack->addLayout(header);
    m_last = new PanelLabel({}, PanelText::caption(), PanelInk::tertiary());
    m_last->setObjectName(QStringLiteral("lastSync"));
    stack->addWidget(m_last);

    m_rows = new QWidget;
    m_rows->setAttribute(Qt::WA_TranslucentBackground);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    QPointer<AuthenticatorStore> owner(&store);
    m_merge = AuthSettingsLook::rowButton(L("auth.sync.merge"), QStringLiteral("arrow.triangle.merge"), PanelInk::primary(), true, [owner] {
        if (owner)
            owner->mergeWithCloud();
    });
    m_pull = AuthSettingsLook::rowButton(L("auth.sync.pull"), QStringLiteral("arrow.down.circle"), PanelInk::warning(), true,
                                         [this] { pullCheck(); });
    m_push = AuthSettingsLook::rowButton(L("auth.sync.push"), QStringLiteral("arrow.up.circle"), PanelInk::warning(), true,
                                         [this] { pushCheck(); });
    m_merge->setObjectName(QStringLiteral("merge"));
    m_pull->setObjectName(QStringLiteral("pull"));
    m_push->setObjectName(QStringLiteral("push"));
    for (QAbstractButton *button : {m_merge, m_pull, m_push})
        rows->addWidget(button);
    stack->addWidget(m_rows);
    setGraphicsEffect(new QGraphicsOpacityEffect(this));

    for (const auto signal : {&AuthenticatorStore::hasUnsyncedChanged, &AuthenticatorStore::lastSyncedAtChanged,
                              &AuthenticatorStore::cloudEncryptionStateChanged, &AuthenticatorStore::isCloudEncryptionBusyChanged})
        connect(&m_store, signal, this, &AuthSyncSection::follow);
    follow();
}

AuthSyncSection::~AuthSyncSection()
{
    for (QWidget *dialog : {m_pushConfirm.data(), m_pullConfirm.data(), m_checkAlert.data()})
        if (dialog)
            dialog->deleteLater();
}

void AuthSyncSection::follow()
{
    m_badge->setVisible(m_store.hasUnsynced());
    const std::optional<double> last = m_store.lastSyncedAt();
    m_last->setText(last ? StringFormat::format(L10n::string(QStringLiteral("auth.sync.last")),
                                                {AuthenticatorPanelView::relative(*last, m_scheduler.now())}, QLocale(L10n::currentCode()))
                         : L("auth.sync.never"));
    const bool ready = m_store.cloudEncryptionState().kind == SyncEncryptionKind::ready;
    m_rows->setEnabled(ready && !m_store.isCloudEncryptionBusy());
    static_cast<QGraphicsOpacityEffect *>(graphicsEffect())->setOpacity(ready ? 1 : dimmedOpacity);
}

double AuthSyncSection::opacity() const
{
    return static_cast<QGraphicsOpacityEffect *>(graphicsEffect())->opacity();
}

void AuthSyncSection::pullCheck()
{
    check(false);
}

void AuthSyncSection::pushCheck()
{
    check(true);
}

void AuthSyncSection::check(bool push)
{
    checkThenSync(QPointer(&m_store), push, [self = QPointer(this), push](std::optional<int> count) {
        if (!self)
            return;
        if (count)
            self->askToDrop(push, *count);
        else
            self->showCheckFailed();
    });
}

void AuthSyncSection::askToDrop(bool push, int count)
{
    const QString title = Lp(QString::fromLatin1(push ? "auth.sync.push.confirm" : "auth.sync.pull.confirm"), count);
    QMessageBox *alert = AuthAlert::make(*this, title);
    QPushButton *go = alert->addButton(L(QString::fromLatin1(push ? "auth.sync.push.button" : "auth.sync.pull.button")),
                                       QMessageBox::DestructiveRole);
    go->setObjectName(QStringLiteral("confirm"));
    alert->addButton(L("common.cancel"), QMessageBox::RejectRole);
    connect(go, &QPushButton::clicked, this, [store = QPointer(&m_store), push] {
        if (store)
            push ? store->pushToCloud() : store->pullFromCloud();
    });
    (push ? m_pushConfirm : m_pullConfirm) = alert;
    alert->open();
}

void AuthSyncSection::showCheckFailed()
{
    QMessageBox *alert = AuthAlert::make(*this, L("auth.sync.checkFail"));
    alert->addButton(L("common.ok"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("ok"));
    m_checkAlert = alert;
    alert->open();
}

bool AuthSyncSection::closeDialog()
{
    for (QWidget *dialog : {m_pushConfirm.data(), m_pullConfirm.data(), m_checkAlert.data()}) {
        if (dialog && dialog->isVisible()) {
            dialog->close();
            return true;
        }
    }
    return false;
}

bool AuthSyncSection::hasOpenDialog() const
{
    for (const QWidget *dialog : {m_pushConfirm.data(), m_pullConfirm.data(), m_checkAlert.data()})
        if (dialog && dialog->isVisible())
            return true;
    return false;
}

} // namespace tavrix
