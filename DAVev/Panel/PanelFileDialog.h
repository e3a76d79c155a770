#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace tavrix {

// Every file dialog of the product is made by `create`. One open or save dialog of a panel at a time: window-modal over the panel and asynchronous,
// so the panel keeps running while it is up; a new dialog or a cancel closes the one before,
// whose caller then hears nothing. Main thread only.
class PanelFileDialog {
public:
    // Called once when the user ends the dialog, with the dialog and its result code.
    using Finished = std::function<void(QFileDialog &dialog, int code)>;

    ~PanelFileDialog();

    // Qt's own dialog (the platform's needs a desktop portal that may not answer), a window of
    // its own over the window the user sees `asker` in, never inside a panel's card, where it was
    // drawn black and took no keys, and modal over that window alone. Without an asker it stands
    // alone; without a place it opens in the home folder. The caller owns it.
    static QFileDialog *create(QWidget *asker, const QString &title = {}, const QString &place = {});

    // Takes `dialog` (deleted when it closes) and opens it.
    void open(QFileDialog *dialog, Finished finished);
    void cancel();

private:
    static void takeKeyboardBack(const QFileDialog &dialog);

    QPointer<QFileDialog> m_dialog;
};

} // namespace tavrix
