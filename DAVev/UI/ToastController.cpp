#include "DAVev/UI/ToastController.h"

#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/UI/ToastView.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace tavrix {

ToastController::ToastController(platform::Scheduler &scheduler, platform::Screens &screens, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_screens(screens), m_fade(scheduler)
{
}

ToastController::~ToastController() = default;

ToastView *ToastController::view() const
{
    return m_window ? m_window->findChild<ToastView *>() : nullptr;
}

double ToastController::readingTime(const QString &text)
{
    double words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const QChar::Script script = c.script();
        if (script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana
            || script == QChar::Script_Hangul) {
            words += 1.0 / 3;
            inWord = false;
        } else if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            ++words;
            inWord = true;
        }
    }
    return std::max(displayDuration, 1 + words / 3);
}

void ToastController::show(const QString &text, const QString &systemImage)
{
    if (!m_unreadFailure) {
        present(text, systemImage);
        return;
    }
    // The same words again say nothing new.
    const bool known = *m_unreadFailure == text
                       || std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Waiting &waiting) { return waiting.text == text; });
    if (!known)
        m_waiting.push_back({text, systemImage});
}

void ToastController::present(const QString &text, const QString &systemImage)
{
    const auto token = m_lifecycle.begin(QStringLiteral("visible"));
    ++m_transitionGen;
    const bool failure = systemImage == failureSymbol;
    m_unreadFailure = failure ? std::optional(text) : std::nullopt;
    ensureWindow();
    delete view();
    auto *face = new ToastView(text, systemImage, m_window.get());
    face->resize(face->sizeHint());
    face->show();
    m_window->resize(face->size());
    m_window->setOutline(PanelShape::capsule(QRectF(face->rect())), Qt::black);
    place();
    m_window->setWindowOpacity(0);
    m_window->show();
    // Shown again while up: over what came up since.
    m_window->raiseInLevel();
    m_fade.run(*m_window, 1, fadeInDuration);

    const double duration = failure ? readingTime(text) : displayDuration;
    const platform::TimerHandle expiry = m_scheduler.after(duration, [self = QPointer(this), token] {
        if (self && self->m_lifecycle.isCurrent(token))
            self->expire();
    });
    m_lifecycle.track(InteractionLifecycle::ResourceKind::timer, [expiry] { expiry.cancel(); });
}

void ToastController::expire()
{
    m_unreadFailure.reset();
    if (m_waiting.empty()) {
        dismiss();
        return;
    }
    const Waiting next = m_waiting.front();
    m_waiting.pop_front();
    present(next.text, next.systemImage);
}

void ToastController::ensureWindow()
{
    if (m_window)
        return;
    // Not placed by the window manager: a managed window would stay under a capture.
    m_window.reset(platform::OverrideRedirectWindow::clickThrough(platform::OverrideRedirectWindow::noticeLevel, QRect()));
}

QPoint ToastController::position(const QRect &area, const QSize &size)
{
    const int x = int(std::round(area.x() + area.width() / 2.0 - size.width() / 2.0));
    const int bottom = area.y() + area.height() - int(std::round(0.2 * area.height()));
    return {x, bottom - size.height()};
}

void ToastController::place()
{
    if (const auto area = m_screens.visibleFrameUnderPointer())
        m_window->move(position(*area, m_window->size()));
}

void ToastController::dismiss()
{
    const int generation = ++m_transitionGen;
    m_lifecycle.end(QStringLiteral("expired"));
    if (!m_window)
        return;
    m_fade.run(*m_window, 0, fadeOutDuration, [self = QPointer(this), generation] {
        if (!self || self->m_transitionGen != generation)
            return;
        self->m_window->hide();
        delete self->view();
    });
}

} // namespace tavrix
