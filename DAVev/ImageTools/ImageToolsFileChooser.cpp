#include "DAVev/ImageTools/ImageToolsFileChooser.h"

#include <QFileDialog>

namespace tavrix {

QtImageToolsFileChooser::QtImageToolsFileChooser() = default;

QtImageToolsFileChooser::~QtImageToolsFileChooser()
{
    cancel();
}

void QtImageToolsFileChooser::chooseImages(QWidget *window, Done done)
{
    auto *dialog = new QFileDialog(window);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setMimeTypeFilters({QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/heic"),
                                QStringLiteral("image/heif"), QStringLiteral("image/avif"), QStringLiteral("image/webp"),
                                QStringLiteral("image/gif"), QStringLiteral("image/tiff"), QStringLiteral("image/bmp")});
    run(dialog, std::move(done));
}

void QtImageToolsFileChooser::chooseFolder(QWidget *window, Done done)
{
    auto *dialog = new QFileDialog(window);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    run(dialog, std::move(done));
}

void QtImageToolsFileChooser::run(QFileDialog *dialog, Done done)
{
    cancel();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int code) {
        if (done)
            done(code == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>());
    });
    m_dialog = dialog;
    dialog->open();
}

void QtImageToolsFileChooser::cancel()
{
    if (!m_dialog)
        return;
    QObject::disconnect(m_dialog, &QDialog::finished, nullptr, nullptr);
    m_dialog->reject();
    m_dialog = nullptr;
}

} // namespace tavrix
