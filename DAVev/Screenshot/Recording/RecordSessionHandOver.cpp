#include "DAVev/Screenshot/Recording/RecordSession.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/CaptureFile.h"
#include "DAVev/Screenshot/Recording/RecordSessionCommon.h"
#include "Platform/Files/Places.h"
#include "Platform/Media/MovieAssets.h"
#include "Platform/Workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace tavrix {

using namespace recordsession;

void RecordSession::togglePause()
{
    if (!m_isRecording)
        return;
    const double now = m_services.scheduler.now();
    if (m_isPaused) {
        m_pausedAccum += now - m_pauseStart.value_or(now);
        m_pauseStart.reset();
        m_isPaused = false;
        m_recorder.resume();
    } else {
        m_pauseStart = now;
        m_isPaused = true;
        m_recorder.pause();
    }
    publish();
}

void RecordSession::stopTake()
{
    if (m_startCancelled)
        *m_startCancelled = true;
    m_startCancelled.reset();
    m_timer.cancel();
    m_isRecording = false;
    m_isPaused = false;
    m_lifecycle.update(QStringLiteral("finalizing"));
    m_windows.teardownRecordingUI();
    endEffects();
    m_stopPressedAt = m_services.scheduler.now();
}

void RecordSession::endEffects()
{
    if (m_services.cameraBubble)
        m_services.cameraBubble->hide();
    if (m_services.clickEffects)
        m_services.clickEffects->stop();
}

void RecordSession::stop()
{
    if (!m_isRecording || !isActive() || !m_recorderSessionID || !m_lifecycle.isCurrent(m_token))
        return;
    const std::uint64_t token = m_token;
    Log::event(sessionCategory, QStringLiteral("stop requested"));
    stopTake();
    makeEditor(extension(m_fileType), token);
    TakeEditor *editor = m_editor.get();
    publish();
    editor->present();
    m_recorder.stop(*m_recorderSessionID, [self = QPointer(this), token, editor](std::optional<QString> path) {
        if (self)
            self->stopped(token, editor, std::move(path));
    });
}

void RecordSession::makeEditor(const QString &ext, std::uint64_t token)
{
    const QPointer self(this);
    TakeHandOver handOver{
        .fileType = m_fileType,
        .destination = QDir(platform::Places::desktop()).filePath(savedName(ext, *m_stopPressedAt)),
        .separateAudioTracks = m_separateTracksThisRecording,
        .loggedIn = isLoggedInProvider(),
        .onSaved =
            [self, token](const QString &path) {
                if (self)
                    self->saved(token, path);
            },
        .onDiscard =
            [self, token] {
                if (self)
                    self->discarded(token);
            },
    };
    m_editor = m_services.makeEditor(std::move(handOver));
    m_editorAttached = false;
}

void RecordSession::stopped(std::uint64_t token, TakeEditor *editor, std::optional<QString> path)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    if (m_quitDone) {
        finishQuit(path);
        return;
    }
    if (!m_editor || m_editor.get() != editor || m_editor->done())
        return;
    if (path) {
        m_recordingTempPath = *path;
        m_editorAttached = true;
        m_editor->attach(*path);
        if (m_lifecycle.isCurrent(token) && m_editor)
            m_lifecycle.update(QStringLiteral("editing"));
        return;
    }
    Log::error(sessionCategory, QStringLiteral("editor finalize failed"));
    m_editor->markFailed();
}

void RecordSession::saved(std::uint64_t token, const QString &path)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    if (m_recordingTempPath)
        QFile::remove(*m_recordingTempPath);
    m_services.workspace.revealItems({path}, [](const std::optional<QString> &) {});
    releaseEditor();
    m_recordingTempPath.reset();
    endIfCurrent(token, sessionCompleted);
}

void RecordSession::discarded(std::uint64_t token)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    const std::optional<QString> take = m_recordingTempPath;
    releaseEditor();
    m_isCancelling = true;
    m_recorder.onStopped = [](const platform::MediaError &) {};
    publish();
    if (!m_recorderSessionID) {
        recycle(take);
        m_recordingTempPath.reset();
        endIfCurrent(token, sessionCompleted);
        return;
    }
    m_recorder.cancel(*m_recorderSessionID, [self = QPointer(this), token, take] {
        if (!self || !self->m_lifecycle.isCurrent(token))
            return;
        self->recycle(take);
        self->m_recordingTempPath.reset();
        self->endIfCurrent(token, sessionCompleted);
    });
}

void RecordSession::recycle(const std::optional<QString> &path)
{
    if (!path || !QFileInfo::exists(*path))
        return;
    if (m_services.workspace.moveToTrash(*path))
        QFile::remove(*path);
}

// The editor may be inside its own callback: it goes on the next turn.
void RecordSession::releaseEditor()
{
    m_editorAttached = false;
    if (!m_editor)
        return;
    m_services.scheduler.post([editor = std::shared_ptr<TakeEditor>(std::move(m_editor))] {});
    publish();
}

// ---- Files ----

QString RecordSession::temporaryFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(cache).filePath(QStringLiteral("Tavrix/recordings"));
}

QString RecordSession::extension(platform::MediaFileType type)
{
    return type == platform::MediaFileType::mp4 ? QStringLiteral("mp4") : QStringLiteral("mov");
}

QString RecordSession::temporaryName(const QString &ext, double secondsSince1970)
{
    return CaptureFile::fileName(QStringLiteral("tavrix_rec_"), QStringLiteral("yyyyMMdd_HHmmss"), ext, secondsSince1970);
}

QString RecordSession::savedName(const QString &ext, double secondsSince1970)
{
    return CaptureFile::fileName(QStringLiteral("tavrix_"), QStringLiteral("yyyy-MM-dd_HH.mm.ss"), ext, secondsSince1970);
}

// ---- Quit ----

void RecordSession::finishForQuit(std::function<void()> done)
{
    const bool finalizing = m_editor && !m_editorAttached && m_recorderSessionID;
    if (m_isRecording && m_recorderSessionID) {
        const std::uint64_t token = m_token;
        Log::event(sessionCategory, QStringLiteral("stop requested"));
        stopTake();
        m_quitDone = std::move(done);
        m_recorder.stop(*m_recorderSessionID, [self = QPointer(this), token](std::optional<QString> path) {
            if (self)
                self->stopped(token, nullptr, std::move(path));
        });
        return;
    }
    if (finalizing) {
        // The stop already asked for the file: it comes here instead of to the editor.
        m_quitDone = std::move(done);
        return;
    }
    if (m_editor && m_editorAttached)
        placeOnQuit(m_recordingTempPath);
    done();
}

void RecordSession::finishQuit(const std::optional<QString> &path)
{
    placeOnQuit(path);
    if (auto done = std::exchange(m_quitDone, {}))
        done();
}

void RecordSession::placeOnQuit(const std::optional<QString> &path)
{
    if (!path || !QFileInfo::exists(*path))
        return;
    const QString name = savedName(extension(m_takeOptions.fileType), m_stopPressedAt.value_or(m_services.scheduler.now()));
    const auto placed = CaptureFile::placeNew(*path, platform::Places::desktop(), name);
    if (const auto *written = std::get_if<CaptureFile::Written>(&placed))
        Log::event(sessionCategory, QStringLiteral("take saved on quit: ") + QFileInfo(written->path).fileName());
    else
        keepForNextStart(*path, name, std::get<CaptureFile::Failed>(placed).reason);
    m_recordingTempPath.reset();
}

namespace {

// The log may be on the full disk that kept the take from the Desktop: stderr says it as well.
void sayOnStderrAndLog(const QString &line)
{
    Log::error(sessionCategory, line);
    std::fprintf(stderr, "Tavrix: %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

} // namespace

// The take waits beside the unfinished ones under the name it was to have on the Desktop, which
// is how the next start tells it from them.
void RecordSession::keepForNextStart(const QString &path, const QString &name, const QString &reason)
{
    const QString kept = CaptureFile::firstFreePath(temporaryFolder(), name);
    const bool renamed = QFile::rename(path, kept);
    const QString line = QStringLiteral("take not saved on the Desktop at quit (") + reason + QStringLiteral("); it is kept at ")
                         + (renamed ? kept + QStringLiteral(" and goes to the Desktop at the next start") : path);
    sayOnStderrAndLog(line);
}

// A path under the home folder as "~/…", short enough for a toast.
QString RecordSession::homeRelative(const QString &path)
{
    const QString home = QDir::homePath();
    return path.startsWith(home + QLatin1Char('/')) ? QStringLiteral("~") + path.mid(home.size()) : path;
}

void RecordSession::placeTakesKeptAtQuit()
{
    const QFileInfoList files = QDir(temporaryFolder()).entryInfoList({QStringLiteral("tavrix_*.mp4"), QStringLiteral("tavrix_*.mov")},
                                                                       QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        if (file.fileName().startsWith(QLatin1String("tavrix_rec_")))
            continue;
        placeKeptTake(file.absoluteFilePath(), file.fileName(), QStringLiteral("record.kept.placed"));
    }
}

void RecordSession::placeKeptTake(const QString &kept, const QString &name, const QString &placedKey)
{
    m_keptTakesQueue.async<CaptureFile::Result>(
        [kept, name] { return CaptureFile::placeNew(kept, platform::Places::desktop(), name); },
        [self = QPointer(this), kept, placedKey](CaptureFile::Result placed) {
            if (self)
                self->tellKeptTakePlaced(kept, placed, placedKey);
        });
}

QCoro::Task<void> RecordSession::recoverCutOffTakes(platform::MovieAssets &assets)
{
    const QFileInfoList files = QDir(temporaryFolder()).entryInfoList(
        {QStringLiteral("tavrix_rec_*.mp4"), QStringLiteral("tavrix_rec_*.mov")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString path = file.absoluteFilePath();
        const platform::MovieInfoResult read = co_await assets.load(path);
        const auto *movie = std::get_if<platform::MovieInfo>(&read);
        if (movie && movie->duration.value_or(0) > 0 && !movie->videoTracks.empty()) {
            Log::event(sessionCategory, QStringLiteral("a take cut off by the end of the last run plays: it goes to the Desktop"));
            placeKeptTake(path, savedName(file.suffix(), double(file.lastModified().toSecsSinceEpoch())),
                          QStringLiteral("record.cutOff.recovered"));
            continue;
        }
        const QString why = movie ? QStringLiteral("it holds no picture") : std::get<platform::MediaError>(read).message;
        Log::error(sessionCategory, QStringLiteral("a take cut off by the end of the last run cannot be played (%1), so it is removed: %2")
                                        .arg(why, file.fileName()));
        QFile::remove(path);
        m_services.toast(L(QStringLiteral("record.cutOff.lost")), QStringLiteral("exclamationmark.triangle.fill"));
    }
}

void RecordSession::tellKeptTakePlaced(const QString &kept, const CaptureFile::Result &placed, const QString &placedKey)
{
    if (const auto *written = std::get_if<CaptureFile::Written>(&placed)) {
        Log::event(sessionCategory, QStringLiteral("take kept at the last quit is now on the Desktop: ") + QFileInfo(written->path).fileName());
        m_services.toast(L(placedKey, QFileInfo(written->path).fileName()), QStringLiteral("checkmark.circle.fill"));
        return;
    }
    const QString line = QStringLiteral("take kept at the last quit still cannot go to the Desktop (")
                         + std::get<CaptureFile::Failed>(placed).reason + QStringLiteral("); it is at ") + kept;
    sayOnStderrAndLog(line);
    m_services.toast(L(QStringLiteral("record.kept.waiting"), homeRelative(temporaryFolder())), QStringLiteral("exclamationmark.triangle.fill"));
}

} // namespace tavrix
