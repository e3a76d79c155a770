#include "DAVev/UI/ToastController.h"

#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/UI/ToastView.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/Scheduler.h"

#include <cmath>

namespace tavrix {

ToastController::ToastController(platform::Scheduler &scheduler, platform::Screens &screens, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_screens(screens)
{
}

ToastController::~ToastController()
{
    m_fade.cancel();
    m_fadeEnd.cancel();
}

ToastView *ToastController::view() const
{
    return m_window ? m_window->findChild<ToastView *>() : nullptr;
}

void ToastController::show(const QString &text, const QString &systemImage)
{
    const auto token = m_lifecycle.begin(QStringLiteral("visible"));
    ++m_transitionGen;
    ensureWindow();
    delete view();
    auto *face = new ToastView(text, systemImage, m_window.get());
    face->resize(face->sizeHint());
    face->show();
    m_window->resize(face->size());
    m_window->setOutline(PanelShape::capsule(QRectF(face->rect())), Qt::black);
    position();
    m_window->setWindowOpacity(0);
    m_window->show();
    m_window->raise();
    fade(1, fadeInDuration);

    const platform::TimerHandle expiry = m_scheduler.after(displayDuration, [self = QPointer(this), token] {
        if (self && self->m_lifecycle.isCurrent(token))
            self->dismiss();
    });
    m_lifecycle.track(InteractionLifecycle::ResourceKind::timer, [expiry] { expiry.cancel(); });
}

void ToastController::ensureWindow()
{
    if (m_window)
        return;
    m_window = std::make_unique<platform::FloatingWindow>(
        platform::FloatingWindow::Behaviour{platform::FloatingWindow::Level::floating, false, true, false});
}

void ToastController::position()
{
    const auto area = m_screens.visibleFrameUnderPointer();
    if (!area)
        return;
    const QSize size = m_window->size();
    const int x = int(std::round(area->x() + area->width() / 2.0 - size.width() / 2.0));
    // The lower edge sits a fifth of the way up the visible area.
    const int bottom = area->y() + area->height() - int(std::round(0.2 * area->height()));
    m_window->move(x, bottom - size.height());
}

void ToastController::dismiss()
{
    const int generation = ++m_transitionGen;
    m_lifecycle.end(QStringLiteral("expired"));
    if (!m_window)
        return;
    fade(0, fadeOutDuration, [self = QPointer(this), generation] {
        if (!self || self->m_transitionGen != generation)
            return;
        self->m_window->hide();
        delete self->view();
    });
}

void ToastController::fade(double target, double duration, std::function<void()> done)
{
    m_fade.cancel();
    m_fadeEnd.cancel();
    const double start = m_window->windowOpacity();
    const double startedAt = m_scheduler.now();
    m_fade = m_scheduler.every(PanelPop::frameInterval, [this, start, target, duration, startedAt] {
        const double progress = std::min(1.0, (m_scheduler.now() - startedAt) / duration);
        m_window->setWindowOpacity(start + (target - start) * progress);
    });
    m_fadeEnd = m_scheduler.after(duration, [this, target, done = std::move(done)] {
        m_fade.cancel();
        m_window->setWindowOpacity(target);
        if (done)
            done();
    });
}

} // namespace tavrix
