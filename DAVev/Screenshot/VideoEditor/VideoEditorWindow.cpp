#include "DAVev/Screenshot/VideoEditor/VideoEditorWindow.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/PanelInk.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrix {

VideoEditorWindow::VideoEditorWindow(VideoEditorModel &model, const VideoEditorServices &services,
                                     VideoEditorView::Callbacks callbacks)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMaximizeButtonHint),
      m_view(new VideoEditorView(model, services, std::move(callbacks), this))
{
    setObjectName(QStringLiteral("videoEditor"));
    const auto title = [this] { setWindowTitle(L(QStringLiteral("video.editor.title"))); };
    title();
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, title);
    setPalette(PanelInk::darkPalette());
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setMinimumSize(VideoEditorView::minimumContentSize);
    resize(contentSize);
}

void VideoEditorWindow::open()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame({}, contentSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}

void VideoEditorWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (onCloseRequested)
        onCloseRequested();
}

} // namespace tavrix
