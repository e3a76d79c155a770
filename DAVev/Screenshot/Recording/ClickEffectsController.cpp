#include "DAVev/Screenshot/Recording/ClickEffectsController.h"

#include "DAVev/Screenshot/Recording/ClickEffectsView.h"
#include "DAVev/Screenshot/Recording/KeystrokePill.h"
#include "DAVev/Screenshot/Recording/KeystrokeText.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Runtime/Scheduler.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace tavrix {

namespace {

const platform::EventTypes pressTypes{QEvent::MouseButtonPress};
const platform::EventTypes keyTypes{QEvent::KeyPress};

// An X shape that lets nothing through: Qt takes an empty mask for none at all.
const QRegion nothingShown(-1, -1, 1, 1);

} // namespace

ClickEffectsController::ClickEffectsController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

ClickEffectsController::~ClickEffectsController()
{
    m_lifecycle.end(QStringLiteral("stopped"));
}

void ClickEffectsController::start(const platform::Screens::Screen &screen)
{
    if (m_window)
        return;
    const std::uint64_t token = m_lifecycle.begin(QStringLiteral("visible"));
    auto *window =
        platform::OverrideRedirectWindow::clickThrough(platform::OverrideRedirectWindow::overlayLevel, screen.frame);
    m_origin = screen.frame.topLeft();
    auto *view = new ClickEffectsView(m_services.scheduler, screen.frame.size(), window);
    m_window = window;
    m_view = view;
    platform::CompositorWatch &compositor = platform::CompositorWatch::shared();
    view->setComposited(compositor.isPresent());
    connect(&compositor, &platform::CompositorWatch::presentChanged, view, &ClickEffectsView::setComposited);
    connect(view, &ClickEffectsView::shapeChanged, this, &ClickEffectsController::applyShape);
    applyShape();
    window->show();
    m_lifecycle.track(InteractionLifecycle::ResourceKind::window, [self = QPointer(this)] {
        if (self)
            self->teardownWindow();
    });
    installMonitors(token);
}

void ClickEffectsController::stop()
{
    m_lifecycle.end(QStringLiteral("stopped"));
}

void ClickEffectsController::installMonitors(std::uint64_t token)
{
    const auto onPress = [self = QPointer(this), token](const QEvent &event) {
        if (self)
            self->pressed(token, static_cast<const QMouseEvent &>(event).button());
    };
    // Presses that go to other applications carry the first-group keysym already.
    const auto onGlobalKey = [self = QPointer(this), token](const QEvent &event) {
        const auto &key = static_cast<const QKeyEvent &>(event);
        if (self)
            self->keyPressed(token, key.nativeVirtualKey(), key.nativeModifiers());
    };
    const auto onLocalKey = [self = QPointer(this), token](QEvent &event) {
        const auto &key = static_cast<const QKeyEvent &>(event);
        if (self)
            self->keyPressed(token, self->localKeysym(key), key.nativeModifiers());
        return false;
    };
    m_lifecycle.addGlobalMonitor(pressTypes, onPress);
    m_lifecycle.addLocalMonitor(pressTypes, [onPress](QEvent &event) {
        onPress(event);
        return false;
    });
    m_lifecycle.addGlobalMonitor(keyTypes, onGlobalKey);
    m_lifecycle.addLocalMonitor(keyTypes, onLocalKey);
}

std::uint32_t ClickEffectsController::localKeysym(const QKeyEvent &event) const
{
    if (m_services.firstGroupKeysym && event.nativeScanCode() != 0)
        if (const std::optional<std::uint32_t> keysym = m_services.firstGroupKeysym(event.nativeScanCode()))
            return *keysym;
    return event.nativeVirtualKey();
}

void ClickEffectsController::pressed(std::uint64_t token, Qt::MouseButton button)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    // Where the pointer is now, as the press is seen; the event's own position may be the
    // window's.
    const QPoint at = m_services.screens.pointer();
    const bool right = button == Qt::RightButton;
    whileCurrent(token, [at, right](ClickEffectsController &self) { self.ripple(at, right); });
}

void ClickEffectsController::keyPressed(std::uint64_t token, std::uint32_t keysym, std::uint32_t state)
{
    QString text = KeystrokeText::format(keysym, state);
    if (text.isEmpty())
        return;
    whileCurrent(token, [text = std::move(text)](ClickEffectsController &self) {
        if (self.m_view)
            self.m_view->pill().show(text);
    });
}

void ClickEffectsController::whileCurrent(std::uint64_t token, std::function<void(ClickEffectsController &)> work)
{
    m_services.scheduler.post([self = QPointer(this), token, work = std::move(work)] {
        if (self && self->m_lifecycle.isCurrent(token))
            work(*self);
    });
}

void ClickEffectsController::ripple(const QPoint &global, bool right)
{
    if (!m_view)
        return;
    m_view->ripple(QPointF(global - m_origin), right);
}

void ClickEffectsController::applyShape()
{
    if (!m_window || !m_view)
        return;
    const QRegion shape = m_view->shape();
    m_window->setMask(shape.isEmpty() ? nothingShown : shape);
}

void ClickEffectsController::teardownWindow()
{
    if (m_view) {
        disconnect(m_view, nullptr, this, nullptr);
        m_view->stop();
    }
    m_view = nullptr;
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
    }
    m_window = nullptr;
}

} // namespace tavrix
