#include "DAVev/Screenshot/CaptureSession.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/CaptureToolbar.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Desktop/WindowSystem.h"
#include "Platform/Runtime/Scheduler.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace tavrix {

namespace {

const QString category = QStringLiteral("capture");
constexpr double toolbarGap = 10;
constexpr double toolbarMargin = 4;

CaptureSpace globalSpace()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return CaptureSpace(primary ? primary->geometry() : QRect());
}

} // namespace

// The still's task: a free coroutine that holds the session weakly, so a late result after
// the session or its interaction is gone does nothing.
class CaptureSessionStill {
public:
    static QCoro::Task<> await(QPointer<CaptureSession> session, std::uint64_t token, std::shared_ptr<bool> cancelled,
                               ScreenCapture::Sources sources)
    {
        ScreenCapture::Result result = co_await ScreenCapture::captureActiveDisplay(sources);
        if (*cancelled || !session)
            co_return;
        session->stillArrived(token, std::move(result));
    }
};

CaptureSession::CaptureSession(Services services, QObject *parent) : QObject(parent), m_services(services)
{
    // The toolbar's size follows the tool: fit it again once the new row exists.
    connect(&m_state, &CaptureToolState::toolChanged, this, [this] {
        m_services.scheduler.post([self = QPointer(this)] {
            if (self)
                self->refitToolbar();
        });
    });
}

CaptureSession::~CaptureSession()
{
    m_lifecycle.end(QStringLiteral("closed"));
}

InlineCaptureView *CaptureSession::view() const
{
    return m_view;
}

OverlayWindow *CaptureSession::overlay() const
{
    return m_overlay;
}

platform::OverrideRedirectWindow *CaptureSession::toolbar() const
{
    return m_toolbar;
}

CaptureToolbar *CaptureSession::toolbarView() const
{
    return m_toolbarView;
}

void CaptureSession::begin()
{
    if (isActive()) {
        Log::event(category, QStringLiteral("begin ignored — session already active"));
        return;
    }
    const std::uint64_t token = m_lifecycle.begin(QStringLiteral("capturing"));
    m_lifecycle.track(InteractionLifecycle::ResourceKind::other, [self = QPointer(this)] {
        if (self)
            self->teardownResources();
    });
    Log::event(category, QStringLiteral("begin"));
    m_focusAtBegin = m_services.windowSystem.activeWindow();
    m_captureCancelled = std::make_shared<bool>(false);
    CaptureSessionStill::await(QPointer(this), token, m_captureCancelled,
                               {m_services.screens, m_services.windowSystem, m_services.grabber});
}

void CaptureSession::stillArrived(std::uint64_t token, ScreenCapture::Result result)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    m_captureCancelled.reset();
    const auto *capture = std::get_if<ScreenCapture::Capture>(&result);
    if (!capture) {
        Log::error(category, QStringLiteral("capture failed: ") + ScreenCapture::describe(result));
        m_lifecycle.end(QStringLiteral("capture failed"));
        return;
    }
    auto *overlay = new OverlayWindow(makeView(capture->image), capture->screen.frame);
    m_overlay = overlay;
    if (!overlay->present())
        Log::error(category, QStringLiteral("keyboard grab failed — Escape comes through the session's keyboard"));
    m_lifecycle.update(QStringLiteral("selecting"));
    Log::event(category, QStringLiteral("overlay shown"));
}

InlineCaptureView *CaptureSession::makeView(const QImage &still)
{
    auto *view = new InlineCaptureView(still, m_services.scheduler);
    const QPointer self(this);
    view->onCancel = [self] {
        if (self)
            self->close();
    };
    view->onSelectionRectChanged = [self](const QRectF &rect) {
        if (!self)
            return;
        self->m_lastSelectionScreenRect = rect;
        self->positionToolbar(rect);
    };
    view->onSelectionCommitted = [self] {
        if (self)
            self->showToolbar();
    };
    view->onRequestMoveTool = [self] {
        if (self)
            self->m_state.setTool(CaptureTool::move);
    };
    m_view = view;
    m_state.view = view;
    // Each capture starts with the move tool and no fill; width and colour carry over.
    m_state.setTool(CaptureTool::move);
    m_state.setFillMode(false);
    m_state.syncToView();
    return view;
}

void CaptureSession::showToolbar()
{
    if (isActive())
        m_lifecycle.update(QStringLiteral("editing"));
    if (!m_toolbar) {
        auto *window = new platform::OverrideRedirectWindow(platform::OverrideRedirectWindow::barLevel);
        window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_TranslucentBackground);
        auto *toolbar = new CaptureToolbar(m_state, m_services.scheduler, window);
        toolbar->onColorBoardClosed = [self = QPointer(this)] {
            // The popup took the keyboard; the overlay takes it back.
            if (self && self->m_overlay && self->m_overlay->windowHandle())
                self->m_overlay->windowHandle()->setKeyboardGrabEnabled(true);
        };
        const QSize size = toolbar->sizeHint();
        toolbar->resize(size);
        window->resize(size);
        m_toolbar = window;
        m_toolbarView = toolbar;
    }
    m_toolbar->show();
    m_toolbar->raise();
    positionToolbar(m_lastSelectionScreenRect);
}

QPointF CaptureSession::toolbarOrigin(const QRectF &rect, const QSizeF &size, const QRectF &visible)
{
    const double w = size.width(), h = size.height();
    double y = rect.y() - h - toolbarGap;
    if (y < visible.y())
        y = rect.y() + rect.height() + toolbarGap;
    double x = rect.center().x() - w / 2;
    x = std::max(x, visible.x() + toolbarMargin);
    x = std::min(x, visible.x() + visible.width() - w - toolbarMargin);
    y = std::max(y, visible.y() + toolbarMargin);
    y = std::min(y, visible.y() + visible.height() - h - toolbarMargin);
    return {x, y};
}

QRectF CaptureSession::visibleFrameFor(const QRectF &rect) const
{
    const CaptureSpace space = globalSpace();
    for (const platform::Screens::Screen &screen : m_services.screens.screens()) {
        if (space.globalFromQt(QRectF(screen.frame)).intersects(rect))
            return space.globalFromQt(QRectF(screen.visibleFrame));
    }
    if (const auto main = m_services.screens.mainScreen())
        return space.globalFromQt(QRectF(main->visibleFrame));
    return rect;
}

void CaptureSession::positionToolbar(const QRectF &rect)
{
    if (!m_toolbar || rect.isNull())
        return;
    const QSizeF size = m_toolbar->size();
    const QPointF origin = toolbarOrigin(rect, size, visibleFrameFor(rect));
    const QRectF qt = globalSpace().qtFromGlobal(QRectF(origin, size));
    m_toolbar->move(qt.topLeft().toPoint());
}

void CaptureSession::refitToolbar()
{
    if (!m_toolbar || !m_toolbarView)
        return;
    const QSize size = m_toolbarView->sizeHint();
    if (size.width() <= 1 || size.height() <= 1 || size == m_toolbar->size())
        return;
    m_toolbarView->resize(size);
    m_toolbar->resize(size);
    positionToolbar(m_lastSelectionScreenRect);
}

bool CaptureSession::handleEscape()
{
    if (!isActive())
        return false;
    if (m_view)
        return m_view->handleEscape();
    close();
    return true;
}

void CaptureSession::close()
{
    Log::event(category, QStringLiteral("close"));
    m_lifecycle.end(QStringLiteral("closed"));
}

void CaptureSession::teardownResources()
{
    if (m_captureCancelled)
        *m_captureCancelled = true;
    m_captureCancelled.reset();
    const auto focus = std::exchange(m_focusAtBegin, std::nullopt);
    if (m_toolbar) {
        m_toolbar->hide();
        m_toolbar->deleteLater();
    }
    m_toolbar.clear();
    m_toolbarView.clear();
    if (m_overlay) {
        m_overlay->dismiss();
        // The canvas may be inside its own event handler (Escape, a click): delete it later.
        m_overlay->deleteLater();
        if (focus)
            m_services.windowSystem.activate(*focus);
    }
    m_overlay.clear();
    m_state.view.clear();
    m_view.clear();
    m_lastSelectionScreenRect = QRectF();
}

} // namespace tavrix
