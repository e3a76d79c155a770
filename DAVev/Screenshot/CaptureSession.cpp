#include "DAVev/Screenshot/CaptureSession.h"

#include "DAVev/AirDrop/AirDropService.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/AnnotationWindow.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/CaptureToolbar.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Desktop/WindowSystem.h"
#include "Platform/Files/Places.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWindow>

namespace tavrix {

namespace {

const QString category = QStringLiteral("capture");
constexpr double toolbarGap = 10;
constexpr double toolbarMargin = 4;
constexpr double airDropDelay = 0.1;
constexpr double airDropFileLife = 180;
constexpr double longCaptureMinimum = 8;
const QString warningSymbol = QStringLiteral("exclamationmark.triangle.fill");

CaptureSpace globalSpace()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return CaptureSpace(primary ? primary->geometry() : QRect());
}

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

CaptureSession::CaptureSession(Services services, Hooks hooks, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_hooks(std::move(hooks)),
      m_thumbnail(m_services.scheduler, m_services.screens),
      m_files(QStringLiteral("me.melnor.tavrix.capturefiles"), m_services.scheduler, m_services.fileQueueMode)
{
    // The toolbar's size follows the tool: fit it again once the new row exists.
    connect(&m_state, &CaptureToolState::toolChanged, this, [this] {
        m_services.scheduler.post([self = QPointer(this)] {
            if (self)
                self->refitToolbar();
        });
    });
}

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

AnnotationWindow *CaptureSession::annotationWindow() const
{
    return m_annotationWindow;
}

platform::OverrideRedirectWindow *CaptureSession::toolbar() const
{
    return m_toolbar;
}

CaptureToolbar *CaptureSession::toolbarView() const
{
    return m_toolbarView;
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
    m_thumbnail.dismiss();
    m_savedURL.reset();
    ++m_generation;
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
        if (!self)
            return;
        self->m_lastSelectionScreenRect = rect;
        self->positionToolbar(rect);
    };
    view->onSelectionCommitted = [self] {
        if (self)
            self->showToolbar();
    };
    view->onRequestMoveTool = [self] {
        if (self)
            self->m_state.setTool(CaptureTool::move);
    };
    view->onDoubleClickCopy = [self] {
        if (self)
            self->copy();
    };
    m_view = view;
    m_state.view = view;
    wireActions();
    // Each capture starts with the move tool and no fill; width and colour carry over.
    m_state.setTool(CaptureTool::move);
    m_state.setFillMode(false);
    m_state.syncToView();
    return view;
}

void CaptureSession::showToolbar()
{
    if (isActive())
        m_lifecycle.update(QStringLiteral("editing"));
    if (!m_toolbar) {
        auto *window = new platform::OverrideRedirectWindow(platform::OverrideRedirectWindow::barLevel);
        window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_TranslucentBackground);
        auto *toolbar = new CaptureToolbar(m_state, m_services.scheduler, window);
        toolbar->onColorBoardClosed = [self = QPointer(this)] {
            // The popup took the keyboard; the overlay takes it back.
            if (self && self->m_overlay && self->m_overlay->windowHandle())
                self->m_overlay->windowHandle()->setKeyboardGrabEnabled(true);
        };
        const QSize size = toolbar->sizeHint();
        toolbar->resize(size);
        window->resize(size);
        m_toolbar = window;
        m_toolbarView = toolbar;
    }
    // Placed before it is mapped, so it never shows for a frame where it was last.
    positionToolbar(m_lastSelectionScreenRect);
    m_toolbar->show();
    m_toolbar->raiseInLevel();
}

QPointF CaptureSession::toolbarOrigin(const QRectF &rect, const QSizeF &size, const QRectF &visible)
{
    const double w = size.width(), h = size.height();
    double y = rect.y() - h - toolbarGap;
    if (y < visible.y())
        y = rect.y() + rect.height() + toolbarGap;
    double x = rect.center().x() - w / 2;
    x = std::max(x, visible.x() + toolbarMargin);
    x = std::min(x, visible.x() + visible.width() - w - toolbarMargin);
    y = std::max(y, visible.y() + toolbarMargin);
    y = std::min(y, visible.y() + visible.height() - h - toolbarMargin);
    return {x, y};
}

QRectF CaptureSession::visibleFrameFor(const QRectF &rect) const
{
    const CaptureSpace space = globalSpace();
    for (const platform::Screens::Screen &screen : m_services.screens.screens()) {
        if (space.globalFromQt(QRectF(screen.frame)).intersects(rect))
            return space.globalFromQt(QRectF(screen.visibleFrame));
    }
    if (const auto main = m_services.screens.mainScreen())
        return space.globalFromQt(QRectF(main->visibleFrame));
    return rect;
}

void CaptureSession::positionToolbar(const QRectF &rect)
{
    if (!m_toolbar || rect.isNull())
        return;
    const QSizeF size = m_toolbar->size();
    const QPointF origin = toolbarOrigin(rect, size, visibleFrameFor(rect));
    const QRectF qt = globalSpace().qtFromGlobal(QRectF(origin, size));
    m_toolbar->move(qt.topLeft().toPoint());
}

void CaptureSession::refitToolbar()
{
    if (!m_toolbar || !m_toolbarView)
        return;
    const QSize size = m_toolbarView->sizeHint();
    if (size.width() <= 1 || size.height() <= 1 || size == m_toolbar->size())
        return;
    m_toolbarView->resize(size);
    m_toolbar->resize(size);
    positionToolbar(m_lastSelectionScreenRect);
}

QSizeF CaptureSession::cappedSize(const QSize &pixels, const QSizeF &visible)
{
    const double factor = std::min({visible.height() * 0.8 / std::max(pixels.height(), 1),
                                    visible.width() * 0.8 / std::max(pixels.width(), 1), 1.0});
    return QSizeF(pixels) * factor;
}

void CaptureSession::reopen(const QImage &image)
{
    if (isActive()) {
        Log::event(category, QStringLiteral("reopen ignored — session already active"));
        return;
    }
    m_lifecycle.begin(QStringLiteral("editing"));
    m_lifecycle.track(InteractionLifecycle::ResourceKind::other, [self = QPointer(this)] {
        if (self)
            self->teardownResources();
    });
    const auto main = m_services.screens.mainScreen();
    const QRect visible = main ? main->visibleFrame : QRect(0, 0, 1440, 900);
    const QSizeF display = cappedSize(image.size(), visible.size());
    QImage still = image;
    still.setDevicePixelRatio(image.width() / std::max(display.width(), 1.0));
    auto *window = new AnnotationWindow(makeView(still), display);
    window->onClose = [self = QPointer(this)] {
        if (self)
            self->close();
    };
    window->onMoved = [self = QPointer(this)] {
        if (self && self->m_view)
            self->m_view->reportSelectionAgain();
    };
    window->move(visible.center() - QPoint(window->width() / 2, window->height() / 2));
    m_annotationWindow = window;
    window->show();
    window->raise();
    window->activateWindow();
    m_view->setFocus();
    m_view->enterImageMode();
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

void CaptureSession::wireActions()
{
    const QPointer self(this);
    const auto weakly = [self](void (CaptureSession::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    m_state.onCopy = weakly(&CaptureSession::copy);
    m_state.onSave = weakly(&CaptureSession::save);
    m_state.onAirDrop = weakly(&CaptureSession::airDrop);
    m_state.onOCR = weakly(&CaptureSession::ocr);
    m_state.onStartLong = weakly(&CaptureSession::startLong);
}

std::optional<QImage> CaptureSession::actionImage(const QString &name, bool annotated)
{
    Log::event(category, name);
    std::optional<QImage> image;
    if (m_view)
        image = annotated ? m_view->renderResult() : m_view->renderBaseSelection();
    if (!image)
        close();
    return image;
}

void CaptureSession::copy()
{
    const auto image = actionImage(QStringLiteral("copy"), true);
    if (!image)
        return;
    persist(*image, [self = QPointer(this)](const Persisted &persisted) {
        if (self && !persisted.png.isEmpty())
            self->m_services.pasteboard.write({.png = persisted.png});
    });
    close();
}

void CaptureSession::save()
{
    if (m_savePending)
        return;
    const auto image = actionImage(QStringLiteral("save"), true);
    if (!image)
        return;
    // The editor stays until the file is there, so a failed write loses no annotation.
    m_savePending = true;
    const std::uint64_t generation = m_generation;
    persist(*image, [self = QPointer(this), image = *image, generation](const Persisted &persisted) {
        if (!self)
            return;
        self->m_savePending = false;
        if (self->m_generation != generation)
            return;
        const auto *written = std::get_if<CaptureFile::Written>(&persisted.result);
        if (self->isActive()) {
            if (!written)
                return;
            self->close();
        }
        self->presentThumbnail(image, written ? std::optional(written->path) : std::nullopt, false);
    });
}

void CaptureSession::keepForQuit()
{
    if (!isActive() || !m_view || m_view->annotations().objects().empty())
        return;
    const std::optional<QImage> image = m_view->renderResult();
    if (!image)
        return;
    const CaptureFile::Result result = CaptureFile::writeNew(platform::Places::desktop(), CaptureFile::fileName(m_services.scheduler.now()),
                                                             CaptureFile::encodePNG(*image));
    if (const auto *failed = std::get_if<CaptureFile::Failed>(&result)) {
        m_quitState.record(failed->reason);
        return;
    }
    Log::event(category, QStringLiteral("quit: the annotated capture is kept at ") + std::get<CaptureFile::Written>(result).path);
}

void CaptureSession::persist(const QImage &image, std::function<void(const Persisted &)> done)
{
    const std::optional<QString> target = m_savedURL;
    const QString folder = platform::Places::desktop();
    const QString name = CaptureFile::fileName(m_services.scheduler.now());
    const std::uint64_t generation = m_generation;
    m_files.async<Persisted>(
        [image, target, folder, name] {
            QByteArray png = CaptureFile::encodePNG(image);
            CaptureFile::Result result = target ? CaptureFile::replace(*target, png) : CaptureFile::writeNew(folder, name, png);
            return Persisted{std::move(png), std::move(result)};
        },
        [self = QPointer(this), generation, done = std::move(done)](Persisted persisted) {
            if (!self)
                return;
            if (const auto *failed = std::get_if<CaptureFile::Failed>(&persisted.result))
                self->reportSaveFailure(failed->reason);
            else if (self->m_generation == generation)
                self->m_savedURL = std::get<CaptureFile::Written>(persisted.result).path;
            done(persisted);
        });
}

void CaptureSession::reportSaveFailure(const QString &reason)
{
    Log::error(category, QStringLiteral("save failed: ") + reason);
    if (m_services.toast)
        m_services.toast(L(QStringLiteral("capture.save.failed"), reason), warningSymbol);
}

// `undoable`, the written file, gives the menu its undo; a capture not written can still be
// re-edited and saved again.
void CaptureSession::presentThumbnail(const QImage &image, const std::optional<QString> &undoable, bool held)
{
    const QPointer self(this);
    ThumbnailController::Presentation presentation{
        .image = image,
        .onReopen =
            [self, image] {
                if (self)
                    self->reopen(image);
            },
        .holdUntilAction = held,
        .deleteMenuTitle = L(undoable ? QStringLiteral("capture.thumb.undoSave") : QStringLiteral("capture.thumb.dismiss")),
    };
    if (undoable)
        presentation.onDiscard = [self, path = *undoable] {
            if (self)
                self->discard(path);
        };
    if (held)
        presentation.hint = L(QStringLiteral("airdrop.reedit"));
    m_thumbnail.present(std::move(presentation));
}

void CaptureSession::discard(const QString &path)
{
    if (m_services.workspace.moveToTrash(path))
        QFile::remove(path);
    if (m_savedURL == path)
        m_savedURL.reset();
    Log::event(category, QStringLiteral("undo save → trash"));
}

void CaptureSession::airDrop()
{
    const auto image = actionImage(QStringLiteral("airdrop"), true);
    if (!image)
        return;
    close();
    const QString folder = platform::Places::makePrivateTemporaryFolder(QStringLiteral("tavrix-airdrop"));
    const QString name = CaptureFile::fileName(m_services.scheduler.now());
    m_files.async<std::optional<QString>>(
        [image = *image, folder, name] { return CaptureFile::writeNewImage(folder, name, image); },
        [self = QPointer(this), image = *image, folder](std::optional<QString> path) {
            if (!self)
                return;
            const QVariant item = path ? QVariant(QUrl::fromLocalFile(*path)) : QVariant::fromValue(image);
            self->m_services.scheduler.after(airDropDelay, [self, item, folder] {
                if (self)
                    self->sendByAirDrop(item, folder);
            });
        });
    presentThumbnail(*image, std::nullopt, true);
}

void CaptureSession::sendByAirDrop(const QVariant &item, const QString &temporaryFolder)
{
    const auto removeTemporary = [temporaryFolder, item] {
        if (item.typeId() == QMetaType::QUrl)
            QFile::remove(item.toUrl().toLocalFile());
        if (!temporaryFolder.isEmpty())
            QDir().rmdir(temporaryFolder);
    };
    // The device reads the file after the hand-off, so it lives on from there, not from the send.
    platform::Scheduler &scheduler = m_services.scheduler;
    const bool sending = m_services.airDrop.send({item}, [&scheduler, removeTemporary](bool handedOff) {
        if (handedOff)
            scheduler.after(airDropFileLife, removeTemporary);
        else
            removeTemporary();
    });
    if (sending)
        return;
    removeTemporary();
    if (m_services.toast)
        m_services.toast(L(QStringLiteral("airdrop.unavailable")), warningSymbol);
}

void CaptureSession::ocr()
{
    const auto image = actionImage(QStringLiteral("ocr"), false);
    if (!image)
        return;
    close();
    if (m_hooks.onRecognize)
        m_hooks.onRecognize(*image);
}

void CaptureSession::startLong()
{
    const QRectF rect = m_lastSelectionScreenRect;
    if (rect.width() <= longCaptureMinimum || rect.height() <= longCaptureMinimum)
        return;
    Log::event(category, QStringLiteral("start long"));
    close();
    onStartLong(rect);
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
    if (m_annotationWindow)
        m_annotationWindow->onClose = [] {};
    if (m_toolbar) {
        m_toolbar->hide();
        m_toolbar->deleteLater();
    }
    m_toolbar.clear();
    m_toolbarView.clear();
    if (m_overlay) {
        m_overlay->dismiss();
        // The canvas may be inside its own event handler (Escape, a click): delete it later.
        m_overlay->deleteLater();
        if (focus)
            m_services.windowSystem.activate(*focus);
    }
    m_overlay.clear();
    if (m_annotationWindow) {
        m_annotationWindow->hide();
        m_annotationWindow->deleteLater();
    }
    m_annotationWindow.clear();
    m_state.view.clear();
    m_view.clear();
    m_lastSelectionScreenRect = QRectF();
}

} // namespace tavrix
