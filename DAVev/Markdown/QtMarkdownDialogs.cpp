#include "DAVev/Markdown/QtMarkdownDialogs.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace tavrix {

namespace {

// Window-modal and run to its answer: the editor's logic waits for it.
std::optional<QString> runFileDialog(QFileDialog &dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

using Dialog = std::unique_ptr<QFileDialog>;

QString folderOrHome(const std::optional<QString> &folder)
{
    return folder.value_or(QDir::homePath());
}

} // namespace

std::optional<QString> QtMarkdownDialogs::openDocument(const std::optional<QString> &folder)
{
    const Dialog owned(PanelFileDialog::create(m_window, L10n::string(QStringLiteral("md.open")), folderOrHome(folder)));
    QFileDialog &dialog = *owned;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setMimeTypeFilters({QStringLiteral("text/markdown"), QStringLiteral("text/plain")});
    QStringList filters = dialog.nameFilters();
    filters.prepend(QStringLiteral("Markdown (*.md *.markdown)"));
    dialog.setNameFilters(filters);
    dialog.setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("md.open")));
    return runFileDialog(dialog);
}

std::optional<QString> QtMarkdownDialogs::saveDocument(const std::optional<QString> &folder)
{
    const Dialog owned(PanelFileDialog::create(m_window, L10n::string(QStringLiteral("md.saveAs")),
                       QDir(folderOrHome(folder)).filePath(QString::fromLatin1(untitledName))));
    QFileDialog &dialog = *owned;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Markdown (*.md)"));
    dialog.setDefaultSuffix(QStringLiteral("md"));
    return runFileDialog(dialog);
}

std::optional<QString> QtMarkdownDialogs::chooseImage()
{
    const Dialog owned(PanelFileDialog::create(m_window, L10n::string(QStringLiteral("md.fmt.image")), QDir::homePath()));
    QFileDialog &dialog = *owned;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tiff *.tif *.heic *.svg)"));
    dialog.setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("md.fmt.image")));
    return runFileDialog(dialog);
}

std::optional<QString> QtMarkdownDialogs::exportDestination(const QString &proposedPath, MarkdownExportFormat format)
{
    const QString extension = markdownExportSuffix(format).mid(1); // without its dot
    // An untitled document proposes a bare name: it goes in the home folder, as Save's does, not
    // in whatever folder the process was started from.
    const Dialog owned(PanelFileDialog::create(m_window, L10n::string(QStringLiteral("md.export")), QDir::home().filePath(proposedPath)));
    QFileDialog &dialog = *owned;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(extension.toUpper() + QStringLiteral(" (*.") + extension + QStringLiteral(")"));
    dialog.setDefaultSuffix(extension);
    return runFileDialog(dialog);
}

int QtMarkdownDialogs::alert(Alert alert, const QString &detail)
{
    const AlertTexts keys = texts(alert);
    QMessageBox box(QMessageBox::Warning, title(alert, detail), body(alert, detail), QMessageBox::NoButton, m_window);
    box.setWindowModality(Qt::WindowModal);
    QList<QAbstractButton *> buttons;
    for (const QString &key : keys.buttonKeys)
        buttons.append(box.addButton(L10n::string(key), QMessageBox::ActionRole));
    if (buttons.isEmpty()) {
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.constFirst()));
        box.setEscapeButton(buttons.constLast());
    }
    box.exec();
    const auto chosen = buttons.indexOf(box.clickedButton());
    // Closed without a button: the last one, which is the cancel of every alert that has one.
    return chosen >= 0 ? int(chosen) : std::max(0, int(buttons.size()) - 1);
}

void QtMarkdownDialogs::tell(Alert alert, const QString &detail)
{
    if (m_told)
        m_told->close();
    auto *box = new QMessageBox(QMessageBox::Warning, title(alert, detail), body(alert, detail), QMessageBox::Ok, m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    m_told = box;
}

void QtMarkdownDialogs::notify(const QString &title, const QString &text)
{
    QMessageBox box(title.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, title, text, QMessageBox::Ok, m_window);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

} // namespace tavrix
