#include "DAVev/Screenshot/LongCaptureSession.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Panel/BarCapsule.h"
#include "DAVev/Screenshot/CaptureBarLayout.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/LongCaptureBar.h"
#include "DAVev/Screenshot/LongFrameView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Desktop/WindowSystem.h"

namespace tavrix {

namespace {

const QString longCategory = QStringLiteral("long");
constexpr double tickInterval = 0.25;

bool usable(const QRectF &region)
{
    return region.width() > 8 && region.height() > 8;
}

bool sameScreen(const platform::Screens::Screen &a, const platform::Screens::Screen &b)
{
    return a.name.isEmpty() ? a.frame == b.frame : a.name == b.name;
}

} // namespace

// A still in flight: holds the session weakly, so a still that lands after the session, its
// interaction or the still itself is gone does nothing.
class LongCaptureStill {
public:
    static QCoro::Task<> await(QPointer<LongCaptureSession> session, std::uint64_t token, std::shared_ptr<bool> cancelled,
                               platform::ScreenGrabber &grabber, QRect pixels)
    {
        platform::ScreenGrab grab = co_await grabber.grab(pixels);
        if (*cancelled || !session)
            co_return;
        session->stillArrived(token, std::move(grab));
    }
};

LongCaptureSession::LongCaptureSession(Services services, QObject *parent)
    : QObject(parent), m_services(services), m_stitcher(services.scheduler, services.stitching)
{
}

LongCaptureSession::~LongCaptureSession()
{
    m_lifecycle.end(QStringLiteral("closed"));
}

OverlayWindow *LongCaptureSession::frameWindow() const
{
    return m_frameWindow;
}

platform::OverrideRedirectWindow *LongCaptureSession::controlWindow() const
{
    return m_controlWindow;
}

LongCaptureBar *LongCaptureSession::controlBar() const
{
    return m_controlBar;
}

CaptureSpace LongCaptureSession::space() const
{
    return CaptureSpace::of(m_services.screens);
}

void LongCaptureSession::start(const QRectF &region)
{
    if (isActive()) {
        Log::event(longCategory, QStringLiteral("start ignored — already active"));
        return;
    }
    if (!usable(region))
        return;
    const CaptureSpace global = space();
    std::optional<platform::Screens::Screen> screen;
    for (const platform::Screens::Screen &candidate : m_services.screens.screens()) {
        if (global.globalFromQt(QRectF(candidate.frame)).intersects(region)) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        screen = m_services.screens.mainScreen();
    if (!screen)
        return;
    m_token = m_lifecycle.begin(QStringLiteral("setting up"));
    m_lifecycle.track(InteractionLifecycle::ResourceKind::other, [self = QPointer(this)] {
        if (self)
            self->teardownResources();
    });
    m_finishPending = false;
    m_finishing = false;
    m_stillPixels.reset();
    m_stitcher.reset();
    m_screen = screen;
    Log::event(longCategory, QStringLiteral("start"));
    beginScrolling(region, m_token);
}

void LongCaptureSession::beginScrolling(const QRectF &region, std::uint64_t token)
{
    if (!usable(region) || !m_screen) {
        if (isActive())
            cancel();
        return;
    }
    m_region = region;
    showFrame(region.translated(-space().globalFromQt(QRectF(m_screen->frame)).topLeft()));
    showControlBar();
    const QPointer self(this);
    m_setup = m_services.scheduler.post([self, token] {
        if (self)
            self->setUp(token);
    });
    Log::event(longCategory, QStringLiteral("scrolling region=%1x%2").arg(int(region.width())).arg(int(region.height())));
    m_timer = m_services.scheduler.every(tickInterval, [self, token] {
        if (self)
            self->captureTick(token);
    });
    m_lifecycle.track(InteractionLifecycle::ResourceKind::timer, [timer = m_timer] { timer.cancel(); });
}

void LongCaptureSession::showFrame(const QRectF &regionInScreen)
{
    auto *view = new LongFrameView(regionInScreen, m_screen->frame.size());
    auto *window = new OverlayWindow(view, m_screen->frame);
    // Only the ring is part of the window, and no input lands on it: the wheel reaches the
    // application under the region, and a grab of the region's pixels never sees the ring.
    // With alpha, compositors (whose picture the grab reads) draw no shadow of the whole screen
    // under it: `xcompmgr -c` darkens every still under an opaque one.
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setMask(view->ring());
    window->setWindowFlag(Qt::WindowTransparentForInput);
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    m_frameWindow = window;
}

void LongCaptureSession::showControlBar()
{
    auto *window = new platform::OverrideRedirectWindow(platform::OverrideRedirectWindow::barLevel);
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    const QPointer self(this);
    auto *bar = new LongCaptureBar(
        [self] {
            if (self)
                self->finish();
        },
        [self] {
            if (self && self->isActive())
                self->cancel();
        },
        m_services.scheduler, window);
    bar->adjustSize();
    window->resize(bar->size());
    BarCapsule::shape(*window, bar->size());
    const CaptureSpace global = space();
    const QPointF origin = CaptureBarLayout::origin(QSizeF(bar->size()), m_region,
                                                    global.globalFromQt(QRectF(m_screen->visibleFrame)));
    window->move(global.qtFromGlobal(QRectF(origin, QSizeF(bar->size()))).topLeft().toPoint());
    window->show();
    m_controlWindow = window;
    m_controlBar = bar;
}

void LongCaptureSession::setUp(std::uint64_t token)
{
    m_setup = {};
    // After Done there is nothing left to set up for.
    if (!m_lifecycle.isCurrent(token) || m_finishing)
        return;
    const std::optional<QRect> pixels = findStillPixels();
    if (!pixels) {
        cancel();
        onFailure();
        return;
    }
    m_stillPixels = pixels;
    m_lifecycle.update(QStringLiteral("capturing"));
    captureTick(token);
}

std::optional<QRect> LongCaptureSession::findStillPixels()
{
    std::optional<platform::Screens::Screen> screen;
    for (const platform::Screens::Screen &candidate : m_services.screens.screens()) {
        if (sameScreen(candidate, *m_screen))
            screen = candidate;
    }
    if (!screen)
        return std::nullopt;
    m_screen = screen;
    const QRect screenPixels = CaptureSpace::rootPixels(*screen, m_services.windowSystem.screens());
    const QRectF frame = space().globalFromQt(QRectF(screen->frame));
    const double ratio = double(screenPixels.width()) / std::max(frame.width(), 1.0);
    const QRect pixels = CaptureSpace::rootFromLocal(stillRegion().translated(-frame.topLeft()), screenPixels, frame.height(), ratio);
    if (pixels.isEmpty())
        return std::nullopt;
    return pixels;
}

QRectF LongCaptureSession::stillRegion() const
{
    if (!m_controlWindow)
        return m_region;
    const QRectF bar = space().globalFromQt(QRectF(m_controlWindow->geometry()));
    if (!bar.intersects(m_region))
        return m_region;
    // The bar would be in every still: keep the taller part of the region beside its band.
    const QRectF above(m_region.x(), bar.bottom(), m_region.width(), m_region.bottom() - bar.bottom());
    const QRectF below(m_region.x(), m_region.y(), m_region.width(), bar.y() - m_region.y());
    const QRectF taller = above.height() >= below.height() ? above : below;
    return taller.height() > 0 ? taller : m_region;
}

void LongCaptureSession::captureTick(std::uint64_t token)
{
    if (!m_lifecycle.isCurrent(token) || m_finishing || m_capturing)
        return;
    if (!m_stillPixels)
        return;
    m_capturing = true;
    m_stillCancelled = std::make_shared<bool>(false);
    LongCaptureStill::await(QPointer(this), token, m_stillCancelled, m_services.grabber, *m_stillPixels);
}

void LongCaptureSession::stillArrived(std::uint64_t token, platform::ScreenGrab grab)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    m_stillCancelled.reset();
    // A failed still is skipped; the next tick tries again.
    if (auto *still = std::get_if<QImage>(&grab))
        m_stitcher.add(std::move(*still));
    m_capturing = false;
    if (m_finishPending)
        completeFinish(token);
}

void LongCaptureSession::finish()
{
    if (!isActive() || m_finishing)
        return;
    const std::uint64_t token = m_token;
    m_finishing = true;
    m_lifecycle.update(QStringLiteral("finishing"));
    m_timer.cancel();
    closeWindows();
    Log::event(longCategory, QStringLiteral("finish"));
    if (m_capturing)
        m_finishPending = true;
    else
        completeFinish(token);
}

void LongCaptureSession::completeFinish(std::uint64_t token)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    m_finishPending = false;
    m_stitcher.finish([self = QPointer(this), token](LongStitcher::Result result) {
        if (!self || !self->m_lifecycle.isCurrent(token))
            return;
        self->m_capturing = false;
        self->m_finishing = false;
        self->m_lifecycle.end(result.image.isNull() ? QStringLiteral("failed") : QStringLiteral("finished"));
        if (result.image.isNull()) {
            self->onFailure();
            return;
        }
        if (result.cutShort)
            self->onCutShort();
        self->onFinish(std::move(result.image));
    });
}

bool LongCaptureSession::handleEscape()
{
    if (!isActive() || m_finishing)
        return false;
    cancel();
    return true;
}

void LongCaptureSession::cancel()
{
    Log::event(longCategory, QStringLiteral("cancel"));
    m_lifecycle.end(QStringLiteral("cancelled"));
}

void LongCaptureSession::closeWindows()
{
    // Done and Cancel close the bar from inside its own click: delete later.
    if (m_frameWindow) {
        m_frameWindow->hide();
        m_frameWindow->deleteLater();
    }
    if (m_controlWindow) {
        m_controlWindow->hide();
        m_controlWindow->deleteLater();
    }
    m_frameWindow.clear();
    m_controlWindow.clear();
    m_controlBar.clear();
}

void LongCaptureSession::teardownResources()
{
    m_finishPending = false;
    m_finishing = false;
    m_timer.cancel();
    m_setup.cancel();
    if (m_stillCancelled)
        *m_stillCancelled = true;
    m_stillCancelled.reset();
    closeWindows();
    m_capturing = false;
    m_stitcher.reset();
}

} // namespace tavrix
