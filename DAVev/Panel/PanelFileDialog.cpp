#include "DAVev/Panel/PanelFileDialog.h"

#include "DAVev/Panel/PanelCardView.h"

#include <QDir>
#include <QFileDialog>

namespace tavrix {

PanelFileDialog::~PanelFileDialog()
{
    cancel();
}

QFileDialog *PanelFileDialog::create(QWidget *asker, const QString &title, const QString &place)
{
    // Qt's own default is the process's working folder, which means nothing to a user who
    // started the app from a menu.
    const QString folder = place.isEmpty() ? QDir::homePath() : place;
    auto *dialog = new QFileDialog(asker ? PanelCardView::hostWindow(*asker) : nullptr, title, folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Modal over the window that asked only, also when run by exec(): the status item and the
    // application's other windows keep answering meanwhile.
    if (asker)
        dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

void PanelFileDialog::open(QFileDialog *dialog, Finished finished)
{
    cancel();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, finished = std::move(finished)](int code) {
        takeKeyboardBack(*dialog);
        if (finished)
            finished(*dialog, code);
    });
    m_dialog = dialog;
    dialog->open();
}

// The window manager hands the keyboard to the application behind once the dialog goes, Qt
// still believing the window it stood over has it: that window asks for it back.
void PanelFileDialog::takeKeyboardBack(const QFileDialog &dialog)
{
    QWidget *asker = dialog.parentWidget();
    if (!asker || !asker->isVisible())
        return;
    asker->raise();
    asker->activateWindow();
}

void PanelFileDialog::cancel()
{
    if (!m_dialog)
        return;
    QObject::disconnect(m_dialog, &QDialog::finished, nullptr, nullptr);
    m_dialog->reject();
    m_dialog = nullptr;
}

} // namespace tavrix
