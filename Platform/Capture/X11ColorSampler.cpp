#include "Platform/Capture/X11ColorSampler.h"

#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Runtime/Scheduler.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace tavrix::platform {

namespace {

constexpr int loupeCells = 11;
constexpr int loupeZoom = 10;
constexpr int loupeSide = loupeCells * loupeZoom;

// The root pixels of a screen: its logical frame at its device pixel ratio.
QRect rootPixels(const QScreen &screen)
{
    const QRect frame = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    return QRect(QPoint(qRound(frame.x() * ratio), qRound(frame.y() * ratio)), QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
}

// One monitor's still with the crosshair and the loupe where the pointer is.
class SamplerOverlay : public OverrideRedirectWindow {
public:
    SamplerOverlay(QImage still, const QRect &frame) : OverrideRedirectWindow(overlayLevel), m_still(std::move(still))
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setCursor(Qt::BlankCursor);
        setGeometry(frame);
    }

    // The still's pixel under a point of this overlay.
    QPoint pixelAt(QPointF local) const
    {
        const double ratio = double(m_still.width()) / std::max(1, width());
        return QPoint(std::clamp(int(local.x() * ratio), 0, m_still.width() - 1), std::clamp(int(local.y() * ratio), 0, m_still.height() - 1));
    }
    QColor colourAt(QPointF local) const { return m_still.pixelColor(pixelAt(local)); }
    void setPointer(std::optional<QPointF> local)
    {
        m_pointer = local;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), m_still);
        if (!m_pointer)
            return;
        const QPointF at = *m_pointer;
        const QLineF arms[] = {{at.x(), at.y() - 12, at.x(), at.y() - 3},
                               {at.x(), at.y() + 3, at.x(), at.y() + 12},
                               {at.x() - 12, at.y(), at.x() - 3, at.y()},
                               {at.x() + 3, at.y(), at.x() + 12, at.y()}};
        for (const QPen &pen : {edgePen(3), QPen(QColor(255, 255, 255, 230), 1)}) {
            painter.setPen(pen);
            for (const QLineF &arm : arms)
                painter.drawLine(arm);
        }
        paintLoupe(painter, at);
    }

private:
    // A dark line under the white marks, so they stay visible over white as over black.
    static QPen edgePen(double width)
    {
        QPen pen(QColor(0, 0, 0, 170), width);
        pen.setCapStyle(Qt::SquareCap);
        return pen;
    }

    void paintLoupe(QPainter &painter, QPointF at)
    {
        const QPoint centre = pixelAt(at);
        QPointF origin = at + QPointF(18, 18);
        if (origin.x() + loupeSide > width())
            origin.setX(at.x() - 18 - loupeSide);
        if (origin.y() + loupeSide > height())
            origin.setY(at.y() - 18 - loupeSide);
        const QRect source(centre - QPoint(loupeCells / 2, loupeCells / 2), QSize(loupeCells, loupeCells));
        const QRectF target(origin, QSizeF(loupeSide, loupeSide));
        painter.fillRect(target, Qt::black);
        painter.drawImage(target, m_still.copy(source));
        painter.setPen(edgePen(1));
        painter.drawRect(target.adjusted(-1, -1, 1, 1));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(target);
        const QRectF middle(origin + QPointF(loupeCells / 2 * loupeZoom, loupeCells / 2 * loupeZoom), QSizeF(loupeZoom, loupeZoom));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(middle.adjusted(-1, -1, 1, 1));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(middle);
    }

    QImage m_still;
    std::optional<QPointF> m_pointer;
};

// An overlay may go while it is delivering the click or key that ended the sampling.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
using OverlayPointer = std::unique_ptr<SamplerOverlay, DeleteLater>;

} // namespace

// One sampling from its stills to its answer; ends once, whichever way.
class X11ColorSampler::Session : public QObject {
public:
    Session(Scheduler &scheduler, std::function<void(ColorSample)> handler) : m_scheduler(scheduler), m_handler(std::move(handler)) {}
    ~Session() override { closeOverlays(); }

    bool isDone() const { return !m_handler; }
    const std::vector<OverlayPointer> &overlays() const { return m_overlays; }

    void addOverlay(QImage still, const QRect &frame) { m_overlays.push_back(OverlayPointer(new SamplerOverlay(std::move(still), frame))); }

    // Shows the overlays and takes pointer and keyboard; false when the server refuses.
    bool present()
    {
        for (const auto &overlay : m_overlays) {
            overlay->installEventFilter(this);
            overlay->show();
            overlay->raise();
        }
        // The marks are drawn from the start where the pointer rests, not from its first move.
        follow(QCursor::pos());
        SamplerOverlay &first = *m_overlays.front();
        first.activateWindow();
        QWindow *window = first.windowHandle();
        return window && window->setMouseGrabEnabled(true) && window->setKeyboardGrabEnabled(true);
    }

    void finish(ColorSample sample)
    {
        if (isDone())
            return;
        closeOverlays();
        m_scheduler.post([handler = std::exchange(m_handler, {}), sample = std::move(sample)] { handler(sample); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove: follow(static_cast<QMouseEvent *>(event)->globalPosition()); return true;
        case QEvent::MouseButtonPress: {
            auto *press = static_cast<QMouseEvent *>(event);
            if (press->button() == Qt::LeftButton)
                pick(press->globalPosition());
            return true;
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                finish(ColorSampleCancelled{});
            return true;
        default: return QObject::eventFilter(watched, event);
        }
    }

private:
    // With the pointer grabbed by the first overlay, every event arrives there: find the monitor
    // by the global position.
    SamplerOverlay *overlayAt(QPointF global) const
    {
        for (const auto &overlay : m_overlays)
            if (overlay->geometry().contains(global.toPoint()))
                return overlay.get();
        return nullptr;
    }
    void follow(QPointF global)
    {
        for (const auto &overlay : m_overlays)
            overlay->setPointer(overlay.get() == overlayAt(global) ? std::optional(global - overlay->geometry().topLeft()) : std::nullopt);
    }
    void pick(QPointF global)
    {
        if (SamplerOverlay *overlay = overlayAt(global))
            finish(overlay->colourAt(global - overlay->geometry().topLeft()));
    }
    void closeOverlays()
    {
        for (const auto &overlay : m_overlays) {
            if (QWindow *window = overlay->windowHandle()) {
                window->setMouseGrabEnabled(false);
                window->setKeyboardGrabEnabled(false);
            }
            overlay->removeEventFilter(this);
            overlay->hide();
        }
        m_overlays.clear();
    }

    Scheduler &m_scheduler;
    std::function<void(ColorSample)> m_handler;
    std::vector<OverlayPointer> m_overlays;
};

namespace {

QCoro::Task<> run(std::shared_ptr<X11ColorSampler::Session> session, ScreenGrabber &grabber)
{
    // Every still is taken before any overlay covers the screen.
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect frame = screen->geometry();
        ScreenGrab grab = co_await grabber.grab(rootPixels(*screen));
        if (session->isDone())
            co_return;
        if (const auto *error = std::get_if<ScreenGrabError>(&grab)) {
            session->finish(ColorSampleFailure{QStringLiteral("the screen could not be read: ") + error->message});
            co_return;
        }
        session->addOverlay(std::get<QImage>(std::move(grab)), frame);
    }
    if (session->overlays().empty())
        session->finish(ColorSampleFailure{QStringLiteral("there is no screen to sample")});
    else if (!session->present())
        session->finish(ColorSampleFailure{QStringLiteral("the pointer or the keyboard is grabbed by another application")});
}

} // namespace

X11ColorSampler::X11ColorSampler(ScreenGrabber &grabber, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_grabber(grabber), m_scheduler(scheduler)
{
}

X11ColorSampler::~X11ColorSampler()
{
    if (m_session)
        m_session->finish(ColorSampleCancelled{});
}

void X11ColorSampler::sample(std::function<void(ColorSample)> handler)
{
    // A new request ends one still running.
    if (m_session)
        m_session->finish(ColorSampleCancelled{});
    m_session = std::make_shared<Session>(m_scheduler, std::move(handler));
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        m_session->finish(ColorSampleFailure{QStringLiteral("sampling the screen needs an X11 session")});
        return;
    }
    run(m_session, m_grabber);
}

QList<QWidget *> X11ColorSampler::overlays() const
{
    QList<QWidget *> out;
    if (m_session)
        for (const auto &overlay : m_session->overlays())
            out << overlay.get();
    return out;
}

} // namespace tavrix::platform
