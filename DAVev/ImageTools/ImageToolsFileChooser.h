#pragma once

#include "DAVev/Panel/PanelFileDialog.h"

#include <QList>
#include <QUrl>

#include <functional>

class QFileDialog;
class QWidget;

namespace tavrix {

// The open dialogs of the image tools: window-modal over the panel and asynchronous, so the
// panel keeps running while one is up. Main thread only.
class ImageToolsFileChooser {
public:
    // The chosen files or folder; empty when the user cancelled.
    using Done = std::function<void(QList<QUrl> chosen)>;

    virtual ~ImageToolsFileChooser() = default;
    // Several existing images.
    virtual void chooseImages(QWidget *window, Done done) = 0;
    // One folder.
    virtual void chooseFolder(QWidget *window, Done done) = 0;
    // Closes a dialog still up; its caller hears nothing.
    virtual void cancel() = 0;
};

// Qt's own (non-native) file dialog.
class QtImageToolsFileChooser final : public ImageToolsFileChooser {
public:
    QtImageToolsFileChooser();
    ~QtImageToolsFileChooser() override;

    void chooseImages(QWidget *window, Done done) override;
    void chooseFolder(QWidget *window, Done done) override;
    void cancel() override;

private:
    void run(QFileDialog *dialog, Done done);

    PanelFileDialog m_dialog;
};

} // namespace tavrix
