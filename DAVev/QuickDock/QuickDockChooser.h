#pragma once

#include "DAVev/QuickDock/QuickDockKind.h"

#include <QStringList>

class QFileDialog;
class QWidget;

namespace tavrix {

// The open dialog of a dock's add tile: desktop entries from the system's application folder
// for the application dock, folders for the folder dock; several at once in both.
class QuickDockChooser {
public:
    static constexpr const char *applicationsFolder = "/usr/share/applications";

    static void configure(QFileDialog &dialog, QuickDockKind kind);
    // Runs the dialog modally; the chosen paths in the dialog's order, none when cancelled.
    static QStringList choose(QuickDockKind kind, QWidget *parent);
};

} // namespace tavrix
