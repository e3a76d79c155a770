#include "DAVev/ImageTools/ImageToolsFileChooser.h"

#include <QFileDialog>

namespace tavrix {

QtImageToolsFileChooser::QtImageToolsFileChooser() = default;

QtImageToolsFileChooser::~QtImageToolsFileChooser() = default;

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
    m_dialog.open(dialog, [done = std::move(done)](QFileDialog &finished, int code) {
        if (done)
            done(code == QDialog::Accepted ? finished.selectedUrls() : QList<QUrl>());
    });
}

void QtImageToolsFileChooser::cancel()
{
    m_dialog.cancel();
}

} // namespace tavrix
