#include "DAVev/DevTools/DevToolsFileChooser.h"

#include <QFileDialog>
#include <QImageReader>

namespace tavrix {

QtDevToolsFileChooser::QtDevToolsFileChooser() = default;

QtDevToolsFileChooser::~QtDevToolsFileChooser() = default;

void QtDevToolsFileChooser::configureOpen(QFileDialog &dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
    dialog.setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
}

void QtDevToolsFileChooser::configureSave(QFileDialog &dialog, const QString &name)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(name);
}

void QtDevToolsFileChooser::openImage(QWidget *window, Done done)
{
    auto *dialog = PanelFileDialog::create(window);
    configureOpen(*dialog);
    run(dialog, std::move(done));
}

void QtDevToolsFileChooser::savePNG(QWidget *window, const QString &name, Done done)
{
    auto *dialog = PanelFileDialog::create(window);
    configureSave(*dialog, name);
    run(dialog, std::move(done));
}

void QtDevToolsFileChooser::run(QFileDialog *dialog, Done done)
{
    m_dialog.open(dialog, [done = std::move(done)](QFileDialog &finished, int code) {
        const QStringList files = finished.selectedFiles();
        if (done)
            done(code == QDialog::Accepted && !files.isEmpty() ? std::optional(files.front()) : std::nullopt);
    });
}

void QtDevToolsFileChooser::cancel()
{
    m_dialog.cancel();
}

} // namespace tavrix
