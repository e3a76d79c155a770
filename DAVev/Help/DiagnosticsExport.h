#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tavrix {

class DiagnosticsCenter;

// Saves the diagnostics centre's report where the user chooses, owner-only from the first byte
// and with the home folder written as "~", so the file can go into a bug report as it is.
class DiagnosticsExport {
public:
    enum class Result { success, failure };

    // Where the user chose to save. `replaceConfirmed`: a file stood there and the user agreed to
    // replace it; otherwise the name was free and a file appearing there meanwhile is kept.
    struct Choice {
        QString path;
        bool replaceConfirmed = false;
    };
    // Asks for the target, proposing `fileName` in `folder`; nothing when the user cancels.
    using Chooser = std::function<std::optional<Choice>(const QString &fileName, const QString &folder, QWidget *parent)>;

    // A modal save dialog for plain text that confirms before replacing a file.
    static Chooser saveDialog();

    // "Tavrix-Diagnostics-" + the local time as "yyyy-MM-dd_HH-mm-ss" + ".txt".
    static QString proposedFileName(const QDateTime &localTime);
    // `report` with every mention of the folder `home` (itself or a path below it) as "~".
    static QString withoutHome(const QString &report, const QString &home);

    // Takes a snapshot with fresh permissions, asks for the target and writes the report.
    // Nothing when the user cancels; a failure is logged under "diagnostics".
    static std::optional<Result> run(DiagnosticsCenter &center, const Chooser &choose, QWidget *parent);
};

} // namespace tavrix
