#include "DAVev/Screenshot/CaptureSession.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "Platform/Desktop/WindowSystem.h"

namespace tavrix {

namespace {

const QString category = QStringLiteral("capture");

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

CaptureSession::CaptureSession(Services services, QObject *parent) : QObject(parent), m_services(services) {}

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
        if (self)
            self->m_lastSelectionScreenRect = rect;
    };
    view->onSelectionCommitted = [self] {
        if (self)
            self->m_lifecycle.update(QStringLiteral("editing"));
    };
    view->onRequestMoveTool = [view = QPointer(view)] {
        if (view)
            view->setTool(CaptureTool::move);
    };
    m_view = view;
    return view;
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
    if (m_overlay) {
        m_overlay->dismiss();
        // The canvas may be inside its own event handler (Escape, a click): delete it later.
        m_overlay->deleteLater();
        if (focus)
            m_services.windowSystem.activate(*focus);
    }
    m_overlay.clear();
    m_view.clear();
    m_lastSelectionScreenRect = QRectF();
}

} // namespace tavrix
