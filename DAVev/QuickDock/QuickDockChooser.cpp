#include "DAVev/QuickDock/QuickDockChooser.h"

#include <QAbstractItemView>
#include <QFileDialog>

namespace tavrix {

void QuickDockChooser::configure(QFileDialog &dialog, QuickDockKind kind)
{
    // Qt's own dialog: only it lets several folders be chosen at once.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (kind == QuickDockKind::apps) {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(QStringLiteral("Applications (*.desktop)"));
        dialog.setDirectory(QString::fromLatin1(applicationsFolder));
        return;
    }
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    for (auto *view : dialog.findChildren<QAbstractItemView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QStringList QuickDockChooser::choose(QuickDockKind kind, QWidget *parent)
{
    QFileDialog dialog(parent);
    configure(dialog, kind);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList{};
}

} // namespace tavrix
