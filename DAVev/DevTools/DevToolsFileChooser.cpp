#include "DAVev/DevTools/DevToolsFileChooser.h"

#include <QFileDialog>
#include <QImageReader>

namespace tavrix {

QtDevToolsFileChooser::QtDevToolsFileChooser() = default;

QtDevToolsFileChooser::~QtDevToolsFileChooser() = default;

void QtDevToolsFileChooser::configureOpen(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
    dialog.setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
}

void QtDevToolsFileChooser::configureSave(QFileDialog &dialog, const QString &name)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(name);
}

void QtDevToolsFileChooser::openImage(QWidget *window, Done done)
{
    auto *dialog = new QFileDialog(window);
    configureOpen(*dialog);
    run(dialog, std::move(done));
}

void QtDevToolsFileChooser::savePNG(QWidget *window, const QString &name, Done done)
{
    auto *dialog = new QFileDialog(window);
    configureSave(*dialog, name);
    run(dialog, std::move(done));
}

void QtDevToolsFileChooser::run(QFileDialog *dialog, Done done)
{
    cancel();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int code) {
        const QStringList files = dialog->selectedFiles();
        if (done)
            done(code == QDialog::Accepted && !files.isEmpty() ? std::optional(files.front()) : std::nullopt);
    });
    m_dialog = dialog;
    dialog->open();
}

void QtDevToolsFileChooser::cancel()
{
    if (!m_dialog)
        return;
    QObject::disconnect(m_dialog, &QDialog::finished, nullptr, nullptr);
    m_dialog->reject();
    m_dialog = nullptr;
}

} // namespace tavrix
