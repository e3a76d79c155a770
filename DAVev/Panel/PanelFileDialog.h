#pragma once

#include <QPointer>

#include <functional>

class QFileDialog;

namespace tavrix {

// One open or save dialog of a panel at a time: window-modal over the panel and asynchronous,
// so the panel keeps running while it is up; a new dialog or a cancel closes the one before,
// whose caller then hears nothing. Main thread only.
class PanelFileDialog {
public:
    // Called once when the user ends the dialog, with the dialog and its result code.
    using Finished = std::function<void(QFileDialog &dialog, int code)>;

    ~PanelFileDialog();

    // Takes `dialog` (deleted when it closes) and opens it.
    void open(QFileDialog *dialog, Finished finished);
    void cancel();

private:
    QPointer<QFileDialog> m_dialog;
};

} // namespace tavrix
