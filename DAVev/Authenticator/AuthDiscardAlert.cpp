#include "DAVev/Authenticator/AuthDiscardAlert.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"

#include <QMessageBox>
#include <QPushButton>

namespace tavrix {

QWidget *AuthDiscardAlert::open(QWidget &sheet, std::function<void()> discard)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, L("auth.unsaved.title"), L("auth.unsaved.title"), QMessageBox::NoButton,
                                  PanelCardView::hostWindow(sheet));
    alert->setInformativeText(L("auth.unsaved.body"));
    alert->setTextFormat(Qt::PlainText);
    alert->setPalette(PanelInk::darkPalette());
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *drop = alert->addButton(L("auth.unsaved.discard"), QMessageBox::DestructiveRole);
    drop->setObjectName(QStringLiteral("discard"));
    alert->addButton(L("common.cancel"), QMessageBox::RejectRole);
    QObject::connect(drop, &QPushButton::clicked, &sheet, std::move(discard));
    alert->open();
    return alert;
}

} // namespace tavrix
