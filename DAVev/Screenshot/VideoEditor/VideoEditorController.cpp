#include "DAVev/Screenshot/VideoEditor/VideoEditorController.h"

#include "DAVev/AirDrop/AirDropService.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/CaptureFile.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorView.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorWindow.h"
#include "Platform/Desktop/WindowSystem.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <cmath>

namespace tavrix {

namespace {

const QString editorCategory = QStringLiteral("record");
const QString editorWarning = QStringLiteral("exclamationmark.triangle.fill");

QString wholeSeconds(double seconds)
{
    return QString::number(std::round(seconds), 'f', 1);
}

} // namespace

VideoEditorController::VideoEditorController(VideoEditorServices &services, VideoEditorRequest request,
                                             std::function<void(const QString &)> onSaved, std::function<void()> onDiscard)
    : m_services(services), m_request(std::move(request)), m_onSaved(std::move(onSaved)), m_onDiscard(std::move(onDiscard)),
      m_placing(QStringLiteral("me.melnor.tavrix.editor.place"), services.scheduler, services.queueMode)
{
}

VideoEditorController::~VideoEditorController()
{
    *m_alive = false;
    // Its views hold the model's player.
    delete m_window;
    delete m_closedWindow;
}

VideoEditorView *VideoEditorController::view() const
{
    return m_window ? m_window->view() : nullptr;
}

void VideoEditorController::present()
{
    const std::weak_ptr<bool> alive = m_alive;
    const auto guarded = [this, alive](auto request) {
        return [this, alive, request](auto &&...arguments) {
            if (!alive.expired())
                (this->*request)(std::forward<decltype(arguments)>(arguments)...);
        };
    };
    VideoEditorView::Callbacks callbacks{
        .onSave = [save = guarded(&VideoEditorController::requestExport)](ExportRange range, std::vector<VideoAnnotation> annotations) {
            save(range, std::move(annotations), false);
        },
        .onAirDrop = [send = guarded(&VideoEditorController::requestExport)](ExportRange range, std::vector<VideoAnnotation> annotations) {
            send(range, std::move(annotations), true);
        },
        .onDiscard = guarded(&VideoEditorController::requestDiscard),
    };
    m_window = new VideoEditorWindow(m_model, m_services, std::move(callbacks));
    m_window->onCloseRequested = guarded(&VideoEditorController::requestClose);
    m_window->open();
    m_services.windowSystem.activate(m_window->winId());
    Log::event(editorCategory, QStringLiteral("editor opened (finalizing)"));
}

// The window's editor plays the first take attached: a second one is not taken.
void VideoEditorController::attach(const QString &sourcePath)
{
    if (m_done || !m_model.sourcePath().isEmpty())
        return;
    Log::event(editorCategory, QStringLiteral("editor source attached ") + QFileInfo(sourcePath).fileName());
    m_model.attach(sourcePath, m_services.makePlayer(sourcePath));
}

void VideoEditorController::markFailed()
{
    if (!m_done)
        m_model.setPhase(VideoEditorModel::Phase::failed);
}

QString VideoEditorController::exportLogLine(const ExportRange &range, std::size_t annotationCount, bool separateAudio)
{
    const auto seconds = [](std::int64_t ticks) { return double(ticks) / ExportRange::timescale; };
    const QString end = range.end ? wholeSeconds(seconds(*range.end)) + QStringLiteral("s") : QStringLiteral("end");
    return QStringLiteral("export start range=%1s..%2 annos=%3 separateAudio=%4")
        .arg(wholeSeconds(seconds(range.start)), end)
        .arg(annotationCount)
        .arg(separateAudio ? QStringLiteral("true") : QStringLiteral("false"));
}

void VideoEditorController::requestExport(ExportRange range, std::vector<VideoAnnotation> annotations, bool share)
{
    if (m_done || m_exporting || m_asking || m_model.sourcePath().isEmpty())
        return;
    if (auto *player = m_model.player())
        player->pause();
    m_exporting = true;
    m_shareAfterSave = share;
    setClosable(false);
    Log::event(editorCategory, exportLogLine(range, annotations.size(), m_request.separateAudioTracks));
    runExport(ExportPlan::Request{
        .range = range,
        .annotations = std::move(annotations),
        .sourcePath = m_model.sourcePath(),
        .destination = m_request.destination,
        .fileType = m_request.fileType,
        .separateAudioTracks = m_request.separateAudioTracks,
    });
}

QCoro::Task<void> VideoEditorController::runExport(ExportPlan::Request request)
{
    const std::weak_ptr<bool> alive = m_alive;
    ExportPlan plan(m_services.assets, m_services.exports);
    // Tasks are made outside the co_await: GCC 12 destroys temporaries of a co_await twice.
    QCoro::Task<ExportPlan::Result> running = plan.run(std::move(request));
    const ExportPlan::Result result = co_await std::move(running);
    if (alive.expired())
        co_return;
    m_exporting = false;
    if (auto quitDone = std::exchange(m_quitDone, {})) {
        // An export that ended before the cancel reached it has saved the take: the owner keeps
        // that file rather than a second copy.
        if (const auto *saved = std::get_if<ExportPlan::Saved>(&result))
            finishSaved(saved->path);
        quitDone();
        co_return;
    }
    if (const auto *saved = std::get_if<ExportPlan::Saved>(&result))
        finishSaved(saved->path);
    else
        exportFailed(std::get<ExportPlan::Failed>(result).reason);
}

// The unedited take goes where the edited one would have gone, so a failed export loses nothing.
void VideoEditorController::exportFailed(const QString &reason)
{
    m_asking = true;
    const QFileInfo destination(m_request.destination);
    const std::weak_ptr<bool> alive = m_alive;
    m_placing.async<CaptureFile::Result>(
        [source = m_model.sourcePath(), folder = destination.absolutePath(), name = destination.fileName()] {
            return CaptureFile::placeNew(source, folder, name);
        },
        [this, alive, reason](CaptureFile::Result placed) {
            if (alive.expired())
                return;
            if (const auto *written = std::get_if<CaptureFile::Written>(&placed)) {
                fallbackPlaced(reason, written->path);
                return;
            }
            Log::error(editorCategory, QStringLiteral("take not saved: ") + std::get<CaptureFile::Failed>(placed).reason);
            savingFailed(reason);
        });
}

void VideoEditorController::fallbackPlaced(const QString &reason, const QString &placed)
{
    showAlert(L(QStringLiteral("video.export.failTitle")), L(QStringLiteral("video.export.failBody"), reason),
              [this, placed] { finishSaved(placed); });
}

// Nothing was written: the owner keeps its take and the user can save again or discard.
void VideoEditorController::savingFailed(const QString &reason)
{
    showAlert(L(QStringLiteral("video.export.failTitle")), L(QStringLiteral("video.save.failBody"), reason), [this] {
        m_shareAfterSave = false;
        setClosable(true);
        if (VideoEditorView *shown = view())
            shown->resumeEditing();
    });
}

void VideoEditorController::finishSaved(const QString &path)
{
    if (m_done)
        return;
    m_done = true;
    m_exporting = false;
    const bool share = m_shareAfterSave;
    closeWindow();
    if (m_onSaved)
        m_onSaved(path);
    if (!share)
        return;
    // The controller may be gone by then: the offer needs only the services and the path.
    m_services.scheduler.after(airDropDelay, [&airDrop = m_services.airDrop, toast = m_services.toast, path] {
        if (!airDrop.send({QUrl::fromLocalFile(path)}) && toast)
            toast(L(QStringLiteral("airdrop.unavailable")), editorWarning);
    });
}

void VideoEditorController::finishForQuit(std::function<void()> done)
{
    if (!m_exporting) {
        done();
        return;
    }
    m_quitDone = std::move(done);
    m_services.exports.cancelAll();
}

void VideoEditorController::requestDiscard()
{
    // An export reads the take the owner would delete: the request waits for its end.
    if (m_done || m_exporting || m_asking)
        return;
    if (m_model.phase() == VideoEditorModel::Phase::failed) {
        discard(true);
        return;
    }
    confirmDiscard([this] { discard(true); });
}

void VideoEditorController::requestClose()
{
    if (m_done || m_exporting || m_asking)
        return;
    if (m_model.phase() == VideoEditorModel::Phase::failed) {
        discard(false);
        return;
    }
    confirmDiscard([this] { discard(false); });
}

void VideoEditorController::confirmDiscard(std::function<void()> discard)
{
    if (!m_window) {
        discard();
        return;
    }
    m_asking = true;
    QMessageBox *box = openBox(L(QStringLiteral("video.discard.confirmTitle")), L(QStringLiteral("video.discard.confirmBody")));
    QPushButton *discardButton = box->addButton(L(QStringLiteral("video.discard")), QMessageBox::DestructiveRole);
    QPushButton *cancelButton = box->addButton(L(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    // Return keeps the edit: only a deliberate choice throws it away.
    box->setDefaultButton(cancelButton);
    const std::weak_ptr<bool> alive = m_alive;
    QObject::connect(box, &QMessageBox::finished, box, [this, alive, box, discardButton, discard = std::move(discard)] {
        if (alive.expired())
            return;
        m_asking = false;
        if (box->clickedButton() == discardButton)
            discard();
    });
    box->open();
}

// A warning over the window, dark like it, that goes when it closes; the caller adds buttons.
QMessageBox *VideoEditorController::openBox(const QString &title, const QString &body) const
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setPalette(PanelInk::darkPalette());
    box->setInformativeText(body);
    return box;
}

void VideoEditorController::showAlert(const QString &title, const QString &body, std::function<void()> dismissed)
{
    m_asking = true;
    QMessageBox *box = openBox(title, body);
    box->setDefaultButton(box->addButton(L(QStringLiteral("common.ok")), QMessageBox::AcceptRole));
    const std::weak_ptr<bool> alive = m_alive;
    QObject::connect(box, &QMessageBox::finished, box, [this, alive, dismissed = std::move(dismissed)] {
        if (alive.expired())
            return;
        m_asking = false;
        dismissed();
    });
    box->open();
}

void VideoEditorController::discard(bool logged)
{
    m_done = true;
    if (auto *player = m_model.player())
        player->pause();
    closeWindow();
    if (m_onDiscard)
        m_onDiscard();
    if (logged)
        Log::event(editorCategory, QStringLiteral("editor discarded"));
}

// The window goes on the next turn: the request may come from one of its own buttons.
void VideoEditorController::closeWindow()
{
    if (!m_window)
        return;
    m_window->onCloseRequested = {};
    m_window->hide();
    m_window->deleteLater();
    m_closedWindow = m_window;
    m_window = nullptr;
}

void VideoEditorController::setClosable(bool closable)
{
    if (m_window && m_window->isVisible())
        m_services.windowSystem.setClosable(m_window->winId(), closable);
}

} // namespace tavrix
