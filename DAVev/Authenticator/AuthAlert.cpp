#include "DAVev/Authenticator/AuthAlert.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"

#include <QMessageBox>
#include <QPushButton>

namespace tavrix {

QMessageBox *AuthAlert::make(QWidget &owner, const QString &title)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, PanelCardView::hostWindow(owner));
    alert->setTextFormat(Qt::PlainText);
    alert->setPalette(PanelInk::darkPalette());
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    return alert;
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
