#pragma once

#include "DAVev/Panel/ToolPanelController.h"

#include <QList>
#include <QUrl>
#include <QVariantList>

#include <functional>

namespace tavrix::platform {
class Pasteboard;
} // namespace tavrix::platform

namespace tavrix {

class AirDropPanelView;
class AirDropService;

// The sending panel: what is dropped on it, the clipboard's content or chosen files go to
// the device picker. Sending hides the panel without giving focus back (the picker takes it)
// and asks the service 0.12 s later; a send that cannot happen says why. Main thread only.
class AirDropPanelController : public ToolPanelController {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{372, 468};
    static constexpr double cornerRadius = 16;
    static constexpr double sendDelay = 0.12;

    struct Services {
        AirDropService &airDrop;
        platform::Pasteboard &pasteboard;
        platform::Scheduler &scheduler;
        std::function<void(const QString &, const QString &)> toast;
        // Several existing files, or none when cancelled, in a dialog over the window of `asker`.
        std::function<QList<QUrl>(QWidget &asker)> chooseFiles;
    };

    AirDropPanelController(Services services, ThemeStore &themeStore, ToolPanelHost::Services hostServices,
                           QObject *parent = nullptr);
    ~AirDropPanelController() override;

    void show() override;
    // Orders the window to the front without taking the keyboard, when it exists.
    void raise();
    AirDropPanelView *view() const { return m_view; }

    // Several existing files from the desktop's open dialog.
    static QList<QUrl> chooseFilesInDialog(QWidget &asker);

private:
    QWidget *makeView() override;
    void sendAndClose(const QVariantList &items);
    void send(const QVariantList &items);

    Services m_services;
    AirDropPanelView *m_view = nullptr; // owned by the host's window
};

} // namespace tavrix
