#include "App/UpdateDialogs.h"

#include "DAVev/Core/L10n.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace tavrix {

void UpdateDialogs::alert(const QString &title, const QString &body, UpdaterController::AlertStyle style)
{
    QMessageBox box(style == UpdaterController::AlertStyle::warning ? QMessageBox::Warning : QMessageBox::Information,
                    title, title);
    box.setInformativeText(body);
    box.addButton(L(QStringLiteral("common.ok")), QMessageBox::AcceptRole);
    QApplication::setActiveWindow(&box);
    box.exec();
}

void UpdateDialogs::presentUpdate(const platform::UpdateInfo &update)
{
    QMessageBox box(QMessageBox::Information, L(QStringLiteral("update.available.title")),
                    L(QStringLiteral("update.available.title")));
    box.setInformativeText(L(QStringLiteral("update.available.body"), update.version));
    QPushButton *download = box.addButton(L(QStringLiteral("update.available.download")), QMessageBox::AcceptRole);
    box.addButton(L(QStringLiteral("update.available.later")), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == download)
        QDesktopServices::openUrl(update.downloadPage);
}

} // namespace tavrix
