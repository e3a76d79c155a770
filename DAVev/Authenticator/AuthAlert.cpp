#include "DAVev/Authenticator/AuthAlert.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelAlert.h"

#include <QMessageBox>
#include <QPushButton>

namespace tavrix {

QMessageBox *AuthAlert::make(QWidget &owner, const QString &title)
{
    return PanelAlert::make(owner, title);
}

QWidget *AuthAlert::openDiscard(QWidget &sheet, std::function<void()> discard)
{
    QMessageBox *alert = make(sheet, L("auth.unsaved.title"));
    alert->setInformativeText(L("auth.unsaved.body"));
    QPushButton *drop = alert->addButton(L("auth.unsaved.discard"), QMessageBox::DestructiveRole);
    drop->setObjectName(QStringLiteral("discard"));
    alert->addButton(L("common.cancel"), QMessageBox::RejectRole);
    QObject::connect(drop, &QPushButton::clicked, &sheet, std::move(discard));
    alert->open();
    return alert;
}

} // namespace tavrix
