#include "DAVev/ImageTools/ImageToolsFileChooser.h"

#include "DAVev/Core/L10n.h"

#include <QDir>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace tavrix {

namespace {

// One filter for every image the panel reads, so that no kind hides behind another's filter.
QString imagesFilter()
{
    const QMimeDatabase mimes;
    QStringList globs;
    for (const char *type : {"image/jpeg", "image/png", "image/heic", "image/heif", "image/avif", "image/webp",
                             "image/gif", "image/tiff", "image/bmp"})
        globs << mimes.mimeTypeForName(QLatin1String(type)).globPatterns();
    globs.removeDuplicates();
    return QStringLiteral("%1 (%2)").arg(L10n::string(QStringLiteral("imgtools.chooser.images")), globs.join(QLatin1Char(' ')));
}

// The chooser opens on the user's pictures, not wherever the process was started.
QString startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QDir(pictures).exists() ? pictures : QDir::homePath();
}

} // namespace

QtImageToolsFileChooser::QtImageToolsFileChooser() = default;

QtImageToolsFileChooser::~QtImageToolsFileChooser() = default;

void QtImageToolsFileChooser::chooseImages(QWidget *window, Done done)
{
    auto *dialog = PanelFileDialog::create(window);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(imagesFilter());
    dialog->setDirectory(startFolder());
    run(dialog, std::move(done));
}

void QtImageToolsFileChooser::chooseFolder(QWidget *window, Done done)
{
    auto *dialog = PanelFileDialog::create(window);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setDirectory(startFolder());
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
