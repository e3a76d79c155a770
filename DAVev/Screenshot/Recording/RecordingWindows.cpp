#include "DAVev/Screenshot/Recording/RecordingWindows.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Panel/BarCapsule.h"
#include "DAVev/Screenshot/CaptureBarLayout.h"
#include "DAVev/Screenshot/Recording/ExclusionPlacement.h"
#include "DAVev/Screenshot/Recording/RecordOutlineView.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Runtime/Scheduler.h"

#include <algorithm>

namespace tavrix {

namespace {

const QString windowsCategory = QStringLiteral("record");

// Puts `window`, `size` big, at a y-up `origin`.
void putBarAt(platform::OverrideRedirectWindow &window, const CaptureSpace &space, const QPointF &origin, const QSize &size)
{
    window.move(space.qtFromGlobal(QRectF(origin, QSizeF(size))).topLeft().toPoint());
}

} // namespace

RecordingWindows::RecordingWindows(Services services, QObject *parent) : QObject(parent), m_services(services) {}

RecordingWindows::~RecordingWindows()
{
    teardownSelection();
    teardownRecordingUI();
}

QString RecordingWindows::startBarLine(const QSizeF &size, const QPointF &origin, bool visible)
{
    const auto whole = [](double value) { return QString::number(qint64(value)); };
    return QStringLiteral("start bar size=") + whole(size.width()) + QStringLiteral("x") + whole(size.height())
        + QStringLiteral(" origin=") + whole(origin.x()) + QStringLiteral(",") + whole(origin.y())
        + QStringLiteral(" visible=") + (visible ? QStringLiteral("true") : QStringLiteral("false"));
}

CaptureSpace RecordingWindows::space() const
{
    return CaptureSpace::of(m_services.screens);
}

platform::OverrideRedirectWindow *RecordingWindows::barWindow()
{
    auto *window = new platform::OverrideRedirectWindow(platform::OverrideRedirectWindow::barLevel);
    // The overlay keeps the keyboard through the start-bar step; no bar ever takes it.
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    return window;
}

void RecordingWindows::follow(platform::OverrideRedirectWindow &window, QWidget &view)
{
    const QSize size = view.sizeHint();
    view.resize(size);
    window.resize(size);
    BarCapsule::shape(window, size);
}

void RecordingWindows::dispose(QPointer<platform::OverrideRedirectWindow> &window)
{
    // A bar's own button may be what ends it: the window goes once that click is handled.
    if (window) {
        window->hide();
        window->deleteLater();
    }
    window = nullptr;
}

void RecordingWindows::showStartBar(const RecordStartBar::State &state, RecordStartBar::Callbacks callbacks, const QRectF &region,
                                    const std::optional<platform::Screens::Screen> &screen)
{
    if (m_startWindow)
        return;
    m_pendingRegion = region;
    m_startScreen = screen;
    platform::OverrideRedirectWindow *window = barWindow();
    auto *bar = new RecordStartBar(state, std::move(callbacks), m_services.scheduler, window);
    m_startWindow = window;
    m_startBar = bar;
    follow(*window, *bar);
    putBarAt(*window, space(), QPointF(), window->size());
    connect(bar, &RecordStartBar::fittingSizeChanged, this, &RecordingWindows::scheduleStartBarFit);
    placeStartBar();
    window->show();
    const QRectF frame = space().globalFromQt(QRectF(window->geometry()));
    Log::event(windowsCategory, startBarLine(frame.size(), frame.topLeft(), window->isVisible()));
}

void RecordingWindows::setStartBarState(const RecordStartBar::State &state)
{
    if (!m_startBar)
        return;
    const RecordStartBar::State before = m_startBar->state();
    m_startBar->setState(state);
    if (state.separateAudioTracks != before.separateAudioTracks || (state.camera && !before.camera)
        || (state.clickEffects && !before.clickEffects))
        scheduleStartBarFit();
}

void RecordingWindows::scheduleStartBarFit()
{
    m_startBarFit.cancel();
    m_startBarFit = m_services.scheduler.post([self = QPointer(this)] {
        if (self)
            self->resizeStartBarToFit();
    });
}

void RecordingWindows::moveStartBar(const QRectF &region)
{
    m_pendingRegion = region;
    placeStartBar();
}

void RecordingWindows::placeStartBar()
{
    if (!m_startWindow || !m_startScreen || m_pendingRegion == QRectF())
        return;
    const CaptureSpace global = space();
    const QSize size = m_startWindow->size();
    const QPointF origin =
        CaptureBarLayout::origin(QSizeF(size), m_pendingRegion, global.globalFromQt(QRectF(m_startScreen->visibleFrame)));
    putBarAt(*m_startWindow, global, origin, size);
    placeStartNotice();
}

void RecordingWindows::resizeStartBarToFit()
{
    if (!m_startWindow || !m_startBar)
        return;
    const QSize size = m_startBar->sizeHint();
    if (size.width() <= 1 || size.height() <= 1 || size == m_startWindow->size())
        return;
    follow(*m_startWindow, *m_startBar);
    placeStartBar();
}

void RecordingWindows::removeStartBar()
{
    removeStartNotice();
    m_startBarFit.cancel();
    m_startBar = nullptr;
    dispose(m_startWindow);
}

void RecordingWindows::showStartNotice(const QString &text, const QString &systemImage)
{
    if (!m_startWindow)
        return;
    removeStartNotice();
    platform::OverrideRedirectWindow *window = barWindow();
    auto *notice = new ToastView(text, systemImage, window);
    m_noticeWindow = window;
    m_notice = notice;
    follow(*window, *notice);
    placeStartNotice();
    window->show();
}

void RecordingWindows::removeStartNotice()
{
    m_notice = nullptr;
    dispose(m_noticeWindow);
}

// Centred on the bar, a gap away from it on the side away from the selection, unless the screen
// ends there.
void RecordingWindows::placeStartNotice()
{
    if (!m_noticeWindow || !m_startWindow)
        return;
    constexpr int gap = 8;
    const QRect bar = m_startWindow->geometry();
    const QSize size = m_noticeWindow->size();
    const QRect screen = m_startScreen ? m_startScreen->frame : bar;
    const int above = bar.top() - gap - size.height();
    const int below = bar.bottom() + 1 + gap;
    const bool barBelowSelection = bar.center().y() >= space().qtFromGlobal(m_pendingRegion).center().y();
    QPoint origin(bar.center().x() - size.width() / 2, barBelowSelection ? below : above);
    if (origin.y() + size.height() > screen.bottom() + 1)
        origin.setY(above);
    if (origin.y() < screen.top())
        origin.setY(below);
    origin.setX(std::clamp(origin.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    m_noticeWindow->move(origin);
}

void RecordingWindows::showOutline(const QRectF &region, const platform::Screens::Screen &screen)
{
    if (m_outlineWindow)
        return;
    const QRectF frame = space().globalFromQt(QRectF(screen.frame));
    // Clicks go to the applications being recorded.
    auto *window =
        platform::OverrideRedirectWindow::clickThrough(platform::OverrideRedirectWindow::overlayLevel, screen.frame);
    auto *view = new RecordOutlineView(region.translated(-frame.topLeft()), screen.frame.size());
    view->setParent(window);
    view->move(0, 0);
    const auto compose = [window, view](bool composited) {
        view->setComposited(composited);
        window->setMask(view->shape());
    };
    platform::CompositorWatch &compositor = platform::CompositorWatch::shared();
    compose(compositor.isPresent());
    connect(&compositor, &platform::CompositorWatch::presentChanged, window, compose);
    m_outlineWindow = window;
    m_outlineView = view;
    window->show();
}

void RecordingWindows::showControlBar(const QRectF &region, const platform::Screens::Screen &screen,
                                      const RecordControlBar::State &state, RecordControlBar::Callbacks callbacks)
{
    if (m_notchControls || m_controlWindow)
        return;
    m_recordedRegion = region;
    m_recordedScreen = screen;
    m_saidOverRegion = false;
    platform::OverrideRedirectWindow *window = barWindow();
    auto *bar = new RecordControlBar(state, std::move(callbacks), m_services.scheduler, window);
    m_controlWindow = window;
    m_controlBar = bar;
    // A take longer than 99:59 gains a digit: the bar grows with it rather than cut the time.
    connect(bar, &RecordControlBar::fittingSizeChanged, this, &RecordingWindows::fitControlBar);
    fitControlBar();
    window->show();
}

void RecordingWindows::fitControlBar()
{
    if (!m_controlWindow || !m_controlBar || !m_recordedScreen)
        return;
    follow(*m_controlWindow, *m_controlBar);
    const CaptureSpace global = space();
    QList<ExclusionPlacement::ScreenFrames> screens;
    for (const platform::Screens::Screen &screen : m_services.screens.screens())
        screens << ExclusionPlacement::ScreenFrames{global.globalFromQt(QRectF(screen.frame)), global.globalFromQt(QRectF(screen.visibleFrame))};
    const QSize size = m_controlWindow->size();
    const ExclusionPlacement::Placement placement = ExclusionPlacement::origin(
        QSizeF(size), m_recordedRegion, global.globalFromQt(QRectF(m_recordedScreen->visibleFrame)), screens);
    if (placement.overRegion && !std::exchange(m_saidOverRegion, true))
        Log::event(windowsCategory, QStringLiteral("control bar over the recorded region"));
    putBarAt(*m_controlWindow, global, placement.origin, size);
}

void RecordingWindows::setControlBarState(const RecordControlBar::State &state)
{
    if (m_controlBar)
        m_controlBar->setState(state);
}

std::vector<std::uint32_t> RecordingWindows::recordingExclusionWindowIDs() const
{
    std::vector<std::uint32_t> ids;
    if (m_controlWindow)
        ids.push_back(std::uint32_t(m_controlWindow->winId()));
    if (m_outlineWindow)
        ids.push_back(std::uint32_t(m_outlineWindow->winId()));
    if (m_notchControls && notchWindowNumber) {
        if (const std::optional<std::uint32_t> number = notchWindowNumber(); number && *number > 0)
            ids.push_back(*number);
    }
    return ids;
}

void RecordingWindows::teardownSelection()
{
    removeStartBar();
}

void RecordingWindows::teardownRecordingUI()
{
    m_outlineView = nullptr;
    dispose(m_outlineWindow);
    m_controlBar = nullptr;
    dispose(m_controlWindow);
    m_recordedScreen.reset();
}

} // namespace tavrix
