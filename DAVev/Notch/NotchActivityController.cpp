#include "DAVev/Notch/NotchActivityController.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Notch/NotchGeometry.h"
#include "DAVev/Notch/NotchPanel.h"
#include "DAVev/Notch/NotchRecordingView.h"
#include "DAVev/Panel/PanelTween.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Recording/ExclusionPlacement.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "Platform/Runtime/Scheduler.h"

#include <cmath>
#include <utility>

namespace tavrix {

NotchActivityController::NotchActivityController(RecordSession &session, Services services, QObject *parent)
    : QObject(parent), m_session(session), m_services(std::move(services)), m_resize(new PanelTween(m_services.scheduler, this))
{
    connect(&m_session, &RecordSession::changed, this, &NotchActivityController::visibilityChanged);
    connect(&m_session, &RecordSession::changed, this, &NotchActivityController::followRegion);
}

NotchActivityController::~NotchActivityController()
{
    m_lifecycle.end(QStringLiteral("hidden"));
}

std::optional<std::uint32_t> NotchActivityController::activeWindowNumber() const
{
    if (!m_window || !m_window->isVisible())
        return std::nullopt;
    return std::uint32_t(m_window->winId());
}

// Shown while a countdown or a take runs; a change reaches the panel on a later turn.
void NotchActivityController::visibilityChanged()
{
    const bool visible = m_session.isRecording() || m_session.countdown().has_value();
    if (visible == std::exchange(m_visible, visible))
        return;
    m_services.scheduler.post([self = QPointer(this), visible] {
        if (!self)
            return;
        if (visible)
            self->show();
        else
            self->m_lifecycle.end(QStringLiteral("hidden"));
    });
}

void NotchActivityController::show()
{
    if (!m_session.notchControlsThisRecording() || m_window)
        return;
    const std::optional<platform::Screens::Screen> screen = NotchGeometry::activeScreen(m_services.screens);
    if (!screen)
        return;
    m_lifecycle.begin(QStringLiteral("visible"));
    m_lifecycle.track(InteractionLifecycle::ResourceKind::task, [self = QPointer(this)] {
        if (self) {
            self->m_hoverWork.cancel();
            self->m_hoverWork = {};
        }
    });
    m_activeScreen = screen;
    m_expanded = false;
    m_saidOverRegion = false;
    // X11 reports no notch: the tab of a screen without one.
    const NotchGeometry::Notch notch;
    m_collapsedSize = NotchGeometry::collapsedSize(notch);
    m_expandedSize = QSizeF(m_collapsedSize.width(), NotchGeometry::expandedHeight);
    m_layout = {
        .notchGap = NotchGeometry::gap(notch),
        .earWidth = NotchGeometry::earWidth,
        .collapsedHeight = m_collapsedSize.height(),
        .expandedHeight = NotchGeometry::expandedHeight,
        .topExtend = 0,
    };
    const QPointer self(this);
    NotchRecordingView::Actions actions{
        .onHover = [self](bool inside) { if (self) self->hover(inside); },
        .onPause = [self] { if (self) self->m_session.togglePause(); },
        .onStop = [self] { if (self) self->m_session.stop(); },
        .onCancel = [self] { if (self) self->cancel(); },
    };
    const bool reduceMotion = m_services.reduceMotion();
    auto *panel = new NotchPanel;
    m_view = new NotchRecordingView(m_session, m_layout, std::move(actions),
                                    {.scheduler = m_services.scheduler, .reduceMotion = [reduceMotion] { return reduceMotion; }}, panel);
    m_window = panel;
    m_placedRegion = m_session.region();
    place(m_collapsedSize.height());
    panel->show();
    m_lifecycle.track(InteractionLifecycle::ResourceKind::window, [self] {
        if (self)
            self->teardownWindow();
    });
}

void NotchActivityController::cancel()
{
    if (m_session.countdown())
        m_session.cancelCountdown();
    else if (m_session.isRecording())
        m_session.finishCancel();
    else if (!m_session.isCancelling())
        m_session.cancelSelection();
}

void NotchActivityController::hover(bool inside)
{
    if (!m_session.isRecording())
        return;
    m_hoverWork.cancel();
    if (inside) {
        m_hoverWork = m_services.scheduler.after(hoverDelay, [self = QPointer(this)] {
            if (self)
                self->setExpanded(true);
        });
        return;
    }
    m_hoverWork = {};
    setExpanded(false);
}

void NotchActivityController::setExpanded(bool expanded)
{
    if (!m_window || !m_activeScreen || m_expanded == expanded)
        return;
    m_expanded = expanded;
    const double from = m_window->height();
    const double to = (expanded ? m_expandedSize : m_collapsedSize).height();
    m_resize->start(PanelTween::Curve::cubic(resizeDuration, QPointF(0.3, 0.9), QPointF(0.25, 1.0)),
                    [this, from, to](double progress) { place(from + (to - from) * progress); }, {});
}

// The recorded region is known once the take starts: the tab leaves it when another screen can hold it.
void NotchActivityController::followRegion()
{
    if (!m_window || m_session.region() == m_placedRegion)
        return;
    m_placedRegion = m_session.region();
    place(m_window->height());
}

// The tab at the top centre of its screen, `height` high, unless that is over the recorded
// region and another screen is clear of it.
void NotchActivityController::place(double animatedHeight)
{
    if (!m_window || !m_activeScreen)
        return;
    // A whole height keeps the top edge on the screen's top.
    const double height = std::round(animatedHeight);
    const std::optional<platform::Screens::Screen> main = m_services.screens.mainScreen();
    const CaptureSpace space(main ? main->frame : m_activeScreen->frame);
    const double width = m_collapsedSize.width();
    QRectF frame = NotchGeometry::frame(space.globalFromQt(QRectF(m_activeScreen->frame)), width, height);
    if (!m_placedRegion.isEmpty() && frame.intersects(m_placedRegion)) {
        QList<ExclusionPlacement::ScreenFrames> screens;
        for (const platform::Screens::Screen &screen : m_services.screens.screens())
            screens << ExclusionPlacement::ScreenFrames{space.globalFromQt(QRectF(screen.frame)), space.globalFromQt(QRectF(screen.visibleFrame))};
        if (const ExclusionPlacement::ScreenFrames *other = ExclusionPlacement::firstScreenOutside(m_placedRegion, screens))
            frame = NotchGeometry::frame(other->frame, width, height);
        else if (!std::exchange(m_saidOverRegion, true))
            Log::event(QStringLiteral("record"), QStringLiteral("notch tab over the recorded region"));
    }
    const QRect placed = space.qtFromGlobal(frame).toAlignedRect();
    m_window->setFrame(placed, NotchRecordingView::bottomRadius(NotchRecordingView::progress(height, m_layout)));
    if (m_view)
        m_view->setGeometry(QRect(QPoint(), placed.size()));
}

void NotchActivityController::teardownWindow()
{
    const QPointer<NotchPanel> window = std::exchange(m_window, nullptr);
    m_view = nullptr;
    // Without a window the resize's last frame places nothing.
    m_resize->finish();
    if (window) {
        window->hide();
        window->deleteLater();
    }
    m_activeScreen.reset();
    m_expanded = false;
}

} // namespace tavrix
