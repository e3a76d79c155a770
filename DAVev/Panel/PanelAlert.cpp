#include "DAVev/Panel/PanelAlert.h"

#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"

#include <QMessageBox>

namespace tavrix {

QMessageBox *PanelAlert::make(QWidget &owner, const QString &title)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, PanelCardView::hostWindow(owner));
    alert->setTextFormat(Qt::PlainText);
    alert->setPalette(PanelInk::darkPalette());
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    return alert;
}

} // namespace tavrix
