#pragma once

#include "DAVev/Panel/PanelFileDialog.h"

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace tavrix {

// The open and save dialogs of the toolbox: window-modal over the panel and asynchronous, so
// that the panel keeps running while one is up. Main thread only.
class DevToolsFileChooser {
public:
    // The chosen path, or nothing when the user cancelled (or the dialog was cancelled for them).
    using Done = std::function<void(std::optional<QString> path)>;

    virtual ~DevToolsFileChooser() = default;
    // One existing file of a type the image reader reads.
    virtual void openImage(QWidget *window, Done done) = 0;
    // A PNG target, proposing `name`, confirming before it replaces a file.
    virtual void savePNG(QWidget *window, const QString &name, Done done) = 0;
    // Closes a dialog still up; its caller hears nothing.
    virtual void cancel() = 0;
};

// Qt's own file dialog, as the dock's chooser uses it.
class QtDevToolsFileChooser final : public DevToolsFileChooser {
public:
    QtDevToolsFileChooser();
    ~QtDevToolsFileChooser() override;

    void openImage(QWidget *window, Done done) override;
    void savePNG(QWidget *window, const QString &name, Done done) override;
    void cancel() override;

    static void configureOpen(QFileDialog &dialog);
    static void configureSave(QFileDialog &dialog, const QString &name);

private:
    void run(QFileDialog *dialog, Done done);

    PanelFileDialog m_dialog;
};

} // namespace tavrix
