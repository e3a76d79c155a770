#include "DAVev/Screenshot/ColorPickerController.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/ColorHUD.h"
#include "DAVev/UI/ToastController.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/Scheduler.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace tavrix {

namespace {

const QString category = QStringLiteral("color");

bool isEscape(const QEvent &event)
{
    return static_cast<const QKeyEvent &>(event).key() == Qt::Key_Escape;
}

} // namespace

QColor ColorPickerController::accent()
{
    return QColor::fromRgbF(0.37f, 0.79f, 0.65f);
}

ColorPickerController::ColorPickerController(Services services, QObject *parent)
    : QObject(parent), m_services(services), m_fade(services.scheduler)
{
}

ColorPickerController::~ColorPickerController()
{
    m_fade.cancel();
    m_hudLifecycle.end(QStringLiteral("dismissed"));
}

ColorHUD *ColorPickerController::hud() const
{
    return m_window ? m_window->findChild<ColorHUD *>() : nullptr;
}

void ColorPickerController::pick()
{
    Log::event(category, QStringLiteral("sampler open"));
    dismiss(true);
    const std::uint64_t token = m_sampleLifecycle.begin(QStringLiteral("sampling"));
    m_services.sampler.sample([self = QPointer(this), token](const platform::ColorSample &sample) {
        if (self)
            self->answer(token, sample);
    });
}

void ColorPickerController::answer(std::uint64_t token, const platform::ColorSample &sample)
{
    // A newer pick has begun since: this answer belongs to a sampling that is over.
    if (!m_sampleLifecycle.isCurrent(token))
        return;
    if (const auto *colour = std::get_if<QColor>(&sample)) {
        m_sampleLifecycle.end(QStringLiteral("completed"));
        handle(*colour);
    } else if (const auto *failure = std::get_if<platform::ColorSampleFailure>(&sample)) {
        m_sampleLifecycle.end(QStringLiteral("failed"));
        fail(failure->message);
    } else {
        m_sampleLifecycle.end(QStringLiteral("cancelled"));
    }
}

void ColorPickerController::handle(const QColor &colour)
{
    const ColorInfo info = ColorInfo::from(colour);
    m_services.pasteboard.write({.text = info.hex});
    Log::event(category, QStringLiteral("pick ") + info.hex);
    showHUD(info);
}

void ColorPickerController::fail(const QString &message)
{
    Log::error(category, QStringLiteral("sampler failed: ") + message);
    m_services.toast.show(L10n::string(QStringLiteral("color.pickFailed")), QStringLiteral("exclamationmark.triangle.fill"));
}

void ColorPickerController::showHUD(const ColorInfo &info)
{
    const std::uint64_t token = m_hudLifecycle.begin(QStringLiteral("visible"));
    const int generation = ++m_transitionGen;
    ensureWindow();
    delete hud();
    auto *face = new ColorHUD(
        info,
        [self = QPointer(this)](const QString &value) {
            if (self)
                self->copy(value);
        },
        accent(), m_window.get());
    face->resize(face->sizeHint());
    face->show();
    m_window->resize(face->size());
    m_window->setMask(face->outline());
    if (const auto area = m_services.screens.visibleFrameUnderPointer())
        m_window->move(ToastController::position(*area, m_window->size()));
    m_window->setWindowOpacity(0);
    m_window->show();
    m_window->raise();
    m_fade.run(*m_window, 1, fadeInDuration);
    if (m_hudLifecycle.isCurrent(token) && m_transitionGen == generation) {
        installMonitors();
        scheduleFallback();
    }
}

void ColorPickerController::ensureWindow()
{
    if (m_window)
        return;
    m_window = std::make_unique<platform::FloatingWindow>(
        platform::FloatingWindow::Behaviour{platform::FloatingWindow::Level::floating, false, false, false});
}

void ColorPickerController::installMonitors()
{
    const QPointer<ColorPickerController> self(this);
    m_hudLifecycle.addGlobalMonitor({QEvent::MouseButtonPress}, [self](const QEvent &event) {
        const Qt::MouseButton button = static_cast<const QMouseEvent &>(event).button();
        if (self && (button == Qt::LeftButton || button == Qt::RightButton))
            self->dismiss();
    });
    // Looks at nothing but whether the key is Escape, and keeps nothing of it.
    m_hudLifecycle.addGlobalMonitor({QEvent::KeyPress}, [self](const QEvent &event) {
        if (self && isEscape(event))
            self->dismiss();
    });
    m_hudLifecycle.addLocalMonitor({QEvent::KeyPress}, [self](QEvent &event) {
        if (!self || !isEscape(event))
            return false;
        self->dismiss();
        return true;
    });
}

void ColorPickerController::copy(const QString &value)
{
    m_services.pasteboard.write({.text = value});
    scheduleFallback();
}

void ColorPickerController::scheduleFallback()
{
    if (!m_hudLifecycle.isActive())
        return;
    if (const auto earlier = std::exchange(m_fallbackResource, std::nullopt))
        m_hudLifecycle.release(*earlier, true);
    const platform::TimerHandle timer = m_services.scheduler.after(displayDuration, [self = QPointer(this)] {
        if (self)
            self->dismiss();
    });
    m_fallbackResource = m_hudLifecycle.track(InteractionLifecycle::ResourceKind::timer, [timer] { timer.cancel(); });
}

void ColorPickerController::dismiss(bool atOnce)
{
    const int generation = ++m_transitionGen;
    m_hudLifecycle.end(QStringLiteral("dismissed"));
    m_fallbackResource.reset();
    if (!m_window || !m_window->isVisible())
        return;
    if (atOnce) {
        m_fade.cancel();
        m_window->hide();
        return;
    }
    m_fade.run(*m_window, 0, fadeOutDuration, [self = QPointer(this), generation] {
        if (self && self->m_transitionGen == generation)
            self->m_window->hide();
    });
}

} // namespace tavrix
