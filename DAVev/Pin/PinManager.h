#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix::platform {
class Pasteboard;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class PinnedImageWindow;

// Makes pins from the clipboard's picture, an image file or any image, and keeps the open
// ones. No feature opens it yet: whoever first needs pins creates the manager.
// Main thread only.
class PinManager : public QObject {
    Q_OBJECT
public:
    // Asks the user for one existing image file; nothing when the choice is cancelled.
    using FileChooser = std::function<std::optional<QString>()>;

    struct Services {
        platform::Pasteboard &pasteboard;
        platform::Screens &screens;
        FileChooser chooseFile = openImageDialog;
    };

    explicit PinManager(Services services, QObject *parent = nullptr);
    ~PinManager() override;

    void pin(const QImage &image);
    // Once the clipboard's owner answered; `done` hears false, and nothing is shown, when it held
    // no picture.
    void pinFromClipboard(std::function<void(bool pinned)> done = {});
    // A cancelled choice or a file that does not read as an image does nothing.
    void pinFromFile();
    void closeAll();

    std::vector<PinnedImageWindow *> windows() const;
    // Pins made so far; closing pins never lowers it.
    int counter() const { return m_counter; }

    // The desktop's open dialog, for one existing file of the types QImageReader reads.
    static std::optional<QString> openImageDialog();

private:
    void dismiss(PinnedImageWindow &window);

    Services m_services;
    std::vector<std::unique_ptr<PinnedImageWindow>> m_windows;
    int m_counter = 0;
};

} // namespace tavrix
