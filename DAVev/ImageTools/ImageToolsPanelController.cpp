#include "DAVev/ImageTools/ImageToolsPanelController.h"

#include "DAVev/Core/Log.h"
#include "DAVev/ImageTools/ImageToolsFileChooser.h"
#include "DAVev/ImageTools/ImageToolsPanelView.h"
#include "Platform/Desktop/DesktopSettings.h"

#include <QPointer>

namespace tavrix {

ImageToolsPanelController::ImageToolsPanelController(ThemeStore &themeStore, Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_worker(QStringLiteral("me.melnor.tavrix.imgtools"), m_services.scheduler)
    , m_state({m_services.scheduler, m_worker, m_services.pasteboard, {}})
    , m_host(themeStore,
             {QStringLiteral("panel.imageTools"), baseSize, cornerRadius, ImageToolsPanelView::contentSize,
              ToolPanelHost::EscapeInTextField::toField},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
    // Escape hides as every other way does: a chooser still up goes with the panel.
    m_host.setEscapeHandler([self = QPointer(this)] {
        if (self)
            self->hide(true);
        return true;
    });
}

// Work still queued finishes before the worker goes; the state drops what it posts.
ImageToolsPanelController::~ImageToolsPanelController()
{
    m_services.chooser.cancel();
    m_state.cancelExport();
}

QWidget *ImageToolsPanelController::makeView()
{
    ImageTools::start();
    m_view = new ImageToolsPanelView({m_state, m_services.chooser, m_services.workspace,
                                      [self = QPointer(this)] {
                                          if (self && self->window())
                                              self->window()->raise();
                                      },
                                      m_services.scheduler, &platform::DesktopSettings::reduceMotion, m_services.notify});
    m_view->setHeicAvailable(ImageTools::heicAvailable());
    return m_view;
}

void ImageToolsPanelController::show()
{
    Log::event(QStringLiteral("imgtools"), QStringLiteral("panel show"));
    m_host.show();
}

void ImageToolsPanelController::hide(bool restoreFocus)
{
    m_services.chooser.cancel();
    m_state.dismissFailure();
    m_host.hide(restoreFocus);
}

void ImageToolsPanelController::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

} // namespace tavrix
