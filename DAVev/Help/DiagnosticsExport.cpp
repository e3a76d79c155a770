#include "DAVev/Help/DiagnosticsExport.h"

#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Panel/PanelFileDialog.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/Places.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace tavrix {

DiagnosticsExport::Chooser DiagnosticsExport::saveDialog()
{
    return [](const QString &fileName, const QString &folder, QWidget *parent) -> std::optional<Choice> {
        const std::unique_ptr<QFileDialog> owned(PanelFileDialog::create(parent));
        QFileDialog &dialog = *owned;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(L10n::string(QStringLiteral("settings.diagnostics.export.filter")) + QStringLiteral(" (*.txt)"));
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setDirectory(folder);
        dialog.selectFile(fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        // The dialog has asked before accepting a name that was taken.
        return Choice{path, QFileInfo::exists(path)};
    };
}

QString DiagnosticsExport::proposedFileName(const QDateTime &localTime)
{
    return QStringLiteral("Tavrix-Diagnostics-") + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".txt");
}

QString DiagnosticsExport::withoutHome(const QString &report, const QString &home)
{
    const QString folder = QDir::cleanPath(home);
    if (home.isEmpty() || folder == QStringLiteral("/"))
        return report;
    // "/home/ann" but not "/home/anna": the folder ends where a path separator or a character
    // that cannot continue a name follows.
    const QRegularExpression mention(QRegularExpression::escape(folder) + QStringLiteral("(?![^\\s/:;,'\"()\\[\\]<>])"));
    QString out = report;
    return out.replace(mention, QStringLiteral("~"));
}

std::optional<DiagnosticsExport::Result> DiagnosticsExport::run(DiagnosticsCenter &center, const Chooser &choose, QWidget *parent)
{
    const QString report = DiagnosticsCenter::report(center.snapshot(true));
    const QString home = platform::Places::home();
    const std::optional<Choice> choice = choose(proposedFileName(QDateTime::currentDateTime()), home, parent);
    if (!choice || choice->path.isEmpty())
        return std::nullopt;
    const QByteArray bytes = withoutHome(report, home).toUtf8();
    std::optional<QString> error;
    if (choice->replaceConfirmed)
        error = platform::AtomicFile::write(choice->path, bytes);
    else if (auto failure = platform::AtomicFile::writeNew(choice->path, bytes))
        error = failure->message;
    if (error) {
        Log::error(QStringLiteral("diagnostics"), QStringLiteral("export failed: ") + *error);
        return Result::failure;
    }
    return Result::success;
}

} // namespace tavrix
