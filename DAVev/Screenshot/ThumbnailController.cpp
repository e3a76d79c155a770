#include "DAVev/Screenshot/ThumbnailController.h"

#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/ThumbView.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

const QString dismissed = QStringLiteral("dismissed");

// Without a compositor the translucent corners would show black: cut them off the window.
QRegion roundedMask(const QSize &size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(), size), ThumbView::cornerRadius, ThumbView::cornerRadius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

ThumbnailController::ThumbnailController(platform::Scheduler &scheduler, const platform::Screens &screens, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_screens(screens)
{
}

ThumbnailController::~ThumbnailController()
{
    dismiss();
}

platform::FloatingWindow *ThumbnailController::window() const
{
    return m_window;
}

ThumbView *ThumbnailController::view() const
{
    return m_view;
}

QSizeF ThumbnailController::sizeFor(const QSize &pixels)
{
    const double height = double(pixels.height()) / std::max(pixels.width(), 1) * width;
    return {width, std::clamp(height, 60.0, 150.0)};
}

void ThumbnailController::present(Presentation presentation)
{
    dismiss();
    const std::uint64_t token = m_lifecycle.begin(QStringLiteral("visible"));
    const QSizeF points = sizeFor(presentation.image.size());
    const QSize size(int(points.width()), int(std::ceil(points.height())));
    const QImage picture = presentation.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    auto *view = new ThumbView(picture, presentation.hint, size);
    const QPointer self(this);
    view->onClick = [self, onReopen = presentation.onReopen] {
        if (self)
            self->dismiss();
        onReopen();
    };
    view->onDelete = [self, onDiscard = presentation.onDiscard] {
        if (self)
            self->dismiss();
        onDiscard();
    };
    view->deleteTitle = presentation.deleteMenuTitle;
    view->onMenuTracking = [self](bool open) {
        if (!self)
            return;
        if (open)
            self->cancelTimer();
        else if (self->m_armTimer)
            self->m_armTimer();
    };

    auto *window = new platform::FloatingWindow({.level = platform::FloatingWindow::Level::floating,
                                                 .acceptsFocus = false,
                                                 .movableByBackground = false});
    window->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->setFixedSize(size);
    window->setMask(roundedMask(size));
    m_window = window;
    m_view = view;
    place(size);
    window->show();
    m_lifecycle.track(InteractionLifecycle::ResourceKind::window, [self] {
        if (self)
            self->teardownWindow();
    });

    const double interval = presentation.holdUntilAction ? heldLife : shortLife;
    m_armTimer = [self, token, interval, onExpire = presentation.onExpire] {
        if (self)
            self->armTimer(token, interval, onExpire);
    };
    m_armTimer();
}

void ThumbnailController::place(const QSize &size)
{
    const auto main = m_screens.mainScreen();
    if (!main)
        return;
    const CaptureSpace space(main->frame);
    const QRectF visible = space.globalFromQt(QRectF(main->visibleFrame));
    const QRectF global(visible.right() - width - inset, visible.top() + inset, size.width(), size.height());
    m_window->move(space.qtFromGlobal(global).topLeft().toPoint());
}

void ThumbnailController::armTimer(std::uint64_t token, double interval, const std::function<void()> &onExpire)
{
    if (!m_lifecycle.isCurrent(token) || !m_window)
        return;
    cancelTimer();
    const platform::TimerHandle timer = m_scheduler.after(interval, [self = QPointer(this), token, onExpire] {
        if (!self || !self->m_lifecycle.isCurrent(token))
            return;
        self->m_lifecycle.end(dismissed);
        self->m_timerResource.reset();
        self->m_armTimer = nullptr;
        onExpire();
    });
    m_timerResource = m_lifecycle.track(InteractionLifecycle::ResourceKind::timer, [timer] { timer.cancel(); });
}

void ThumbnailController::cancelTimer()
{
    if (const auto resource = std::exchange(m_timerResource, std::nullopt))
        m_lifecycle.release(*resource, true);
}

void ThumbnailController::dismiss()
{
    m_lifecycle.end(dismissed);
    m_timerResource.reset();
    m_armTimer = nullptr;
}

void ThumbnailController::teardownWindow()
{
    if (m_window) {
        m_window->hide();
        // The view may be inside its own click or menu handler.
        m_window->deleteLater();
    }
    m_window.clear();
    m_view.clear();
}

} // namespace tavrix
