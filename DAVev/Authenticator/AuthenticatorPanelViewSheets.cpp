#include "DAVev/Authenticator/AuthenticatorPanelView.h"

#include "DAVev/Authenticator/AddAccountView.h"
#include "DAVev/Authenticator/AuthAlert.h"
#include "DAVev/Authenticator/AuthSettingsView.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Authenticator/EditAccountView.h"
#include "DAVev/Authenticator/GroupPickerView.h"
#include "DAVev/Authenticator/SecretRevealView.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"
#include "Platform/Runtime/Scheduler.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrix {

QWidget *AuthenticatorPanelView::makeSheet(Page page)
{
    const QPointer<AuthenticatorPanelView> self(this);
    platform::Scheduler &scheduler = m_services.scheduler;
    switch (page) {
    case Page::adding:
        return new AddAccountView(m_store, m_escapeRouter, scheduler,
                                  {
                                      .scanQR = m_actions.scanQR,
                                      .cancelScan =
                                          [self] {
                                              if (self)
                                                  self->m_actions.cancelScan();
                                          },
                                      .close =
                                          [self] {
                                              if (self)
                                                  self->setAdding(false);
                                          },
                                  });
    case Page::editing:
        return new EditAccountView(m_store, *m_editing, m_escapeRouter, scheduler, [self] {
            if (self)
                self->setEditing(std::nullopt);
        });
    case Page::grouping:
        return new GroupPickerView(m_store, *m_grouping, m_escapeRouter, scheduler, [self] {
            if (self)
                self->setGrouping(std::nullopt);
        });
    case Page::revealing:
        return new SecretRevealView(*m_revealing, scheduler,
                                    [self] {
                                        if (self)
                                            self->setRevealing(std::nullopt);
                                    },
                                    m_actions.copy);
    case Page::settings:
        return new AuthSettingsView(m_store, m_escapeRouter,
                                    {scheduler, m_actions.copySensitive,
                                     [self](const QUuid &id, const QString &name) {
                                         if (self)
                                             self->renameFolder(id, name);
                                     }},
                                    [self] {
            if (self)
                self->setSettings(false);
        });
    case Page::locked:
    case Page::main:
        break;
    }
    return nullptr;
}

void AuthenticatorPanelView::setAdding(bool adding)
{
    m_adding = adding;
    refresh();
}

void AuthenticatorPanelView::setEditing(std::optional<VaultAccount> account)
{
    m_editing = std::move(account);
    refresh();
}

void AuthenticatorPanelView::setRevealing(std::optional<VaultAccount> account)
{
    m_revealing = std::move(account);
    refresh();
}

void AuthenticatorPanelView::setGrouping(std::optional<QUuid> id)
{
    m_grouping = id;
    refresh();
}

void AuthenticatorPanelView::setSettings(bool settings)
{
    m_settings = settings;
    refresh();
}

void AuthenticatorPanelView::setDeleting(std::optional<VaultAccount> account)
{
    m_deleting = std::move(account);
    if (m_deleting && !m_deleteDialog)
        openDeleteDialog();
    if (!m_deleting && m_deleteDialog)
        m_deleteDialog->close();
}

void AuthenticatorPanelView::openDeleteDialog()
{
    QMessageBox *alert = AuthAlert::make(*this, L("auth.delete.confirm"));
    QPushButton *remove = alert->addButton(L("auth.delete.button"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("delete"));
    alert->addButton(L("common.cancel"), QMessageBox::RejectRole);
    // The box has finished, and let its account go, before the button's own click comes here.
    connect(remove, &QPushButton::clicked, this, [this, id = m_deleting->id()] { m_store.deleteAccount(id); });
    connect(alert, &QMessageBox::finished, this, [this] { m_deleting.reset(); });
    m_deleteDialog = alert;
    alert->open();
}

bool AuthenticatorPanelView::hasOpenDialog() const
{
    const auto open = [](const QWidget *dialog) { return dialog && dialog->isVisible(); };
    if (open(m_deleteDialog) || open(m_renameDialog))
        return true;
    const auto *sheet = qobject_cast<const AuthSheet *>(m_pageWidget);
    return sheet && sheet->hasOpenDialog();
}

void AuthenticatorPanelView::renameFolder(const QUuid &id, const QString &name)
{
    m_renameTarget = RenameTarget{id, name};
    openRenameDialog();
}

void AuthenticatorPanelView::openRenameDialog()
{
    if (m_renameDialog)
        m_renameDialog->close();
    auto *dialog = new QDialog(PanelCardView::hostWindow(*this), Qt::Sheet);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(L("auth.group.rename"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setPalette(PanelInk::darkPalette());
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(L("auth.group.rename"), dialog);
    title->setTextFormat(Qt::PlainText);
    auto *field = new QLineEdit(m_renameTarget->name, dialog);
    field->setObjectName(QStringLiteral("renameField"));
    LineFieldBound::apply(*field);
    field->setPlaceholderText(L("auth.group.name"));
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(L("common.cancel"), dialog);
    auto *save = new QPushButton(L("auth.edit.save"), dialog);
    save->setObjectName(QStringLiteral("save"));
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addWidget(title);
    column->addWidget(field);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, [this, dialog, field] {
        if (m_renameTarget)
            m_store.renameFolder(m_renameTarget->id, field->text());
        dialog->accept();
    });
    connect(dialog, &QDialog::finished, this, [this] { m_renameTarget.reset(); });
    m_renameDialog = dialog;
    dialog->open();
}

void AuthenticatorPanelView::closeOverlayOrPanel()
{
    if (m_deleting) {
        setDeleting(std::nullopt);
    } else if (m_renameTarget) {
        m_renameTarget.reset();
        if (m_renameDialog)
            m_renameDialog->close();
    } else if (m_adding) {
        setAdding(false);
    } else if (m_editing) {
        setEditing(std::nullopt);
    } else if (m_revealing) {
        setRevealing(std::nullopt);
    } else if (m_grouping) {
        setGrouping(std::nullopt);
    } else if (m_settings) {
        setSettings(false);
    } else {
        m_actions.close();
    }
}

} // namespace tavrix
