#include "DAVev/Screenshot/VideoEditor/EditorMedia.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/VideoEditor/ExportRange.h"
#include "DAVev/Screenshot/VideoEditor/FrameSize.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix {

namespace {

// Seeks and grabs use the editor's 1/600 s times.
double editorTime(double seconds)
{
    return double(std::llround(seconds * double(ExportRange::timescale))) / double(ExportRange::timescale);
}

} // namespace

EditorMedia::EditorMedia(VideoEditorState &state, platform::MoviePlayer &player, platform::MovieAssets &assets,
                         platform::FrameGrabber &grabber, platform::Scheduler &scheduler)
    : m_state(state), m_player(player), m_assets(assets), m_grabber(grabber), m_scheduler(scheduler)
{
}

EditorMedia::~EditorMedia()
{
    teardown();
}

void EditorMedia::load()
{
    // Shown again after a teardown: results of this showing count, those of the last do not.
    *m_alive = false;
    m_alive = std::make_shared<bool>(true);
    m_state.timeToken =
        m_player.addPeriodicTimeObserver(observerInterval, [this](double seconds) { observeTime(seconds); });
    loadTake();
}

void EditorMedia::teardown()
{
    *m_alive = false;
    if (m_state.timeToken) {
        m_player.removeTimeObserver(*m_state.timeToken);
        m_state.timeToken.reset();
    }
}

void EditorMedia::changed()
{
    if (onChanged)
        onChanged();
}

QCoro::Task<void> EditorMedia::loadTake()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Tasks are made outside the co_await: GCC 12 destroys temporaries of a co_await twice.
    QCoro::Task<platform::MovieInfoResult> loading = m_assets.load(m_state.sourcePath);
    const platform::MovieInfoResult loaded = co_await std::move(loading);
    if (!*alive)
        co_return;
    const auto *info = std::get_if<platform::MovieInfo>(&loaded);
    const double length = info && info->duration ? *info->duration : 0;
    const QSize pixels = displayedPixelSize(info ? std::optional(*info) : std::nullopt);
    m_state.duration = std::isfinite(length) && length > 0 ? length : 0;
    m_state.startFrac = 0;
    m_state.endFrac = 1;
    if (pixels.width() > 0 && pixels.height() > 0)
        m_state.videoAspect = double(pixels.width()) / double(pixels.height());
    Log::event(QStringLiteral("videoedit"), QStringLiteral("source pixel=%1x%2 aspect=%3")
                                                .arg(pixels.width())
                                                .arg(pixels.height())
                                                .arg(QString::asprintf("%.5f", m_state.videoAspect)));
    changed();
    QCoro::Task<void> filmstrip = generateThumbnails(length);
    co_await std::move(filmstrip);
}

QCoro::Task<void> EditorMedia::generateThumbnails(double length)
{
    if (!(length > 0))
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const QString path = m_state.sourcePath;
    const double anyFrame = std::numeric_limits<double>::infinity();
    std::vector<QImage> images;
    for (int i = 0; i < filmstripCount; ++i) {
        const double at = editorTime((i + 0.5) / filmstripCount * length);
        QCoro::Task<std::optional<QImage>> grab = m_grabber.grab(path, {at, QSize(200, 120), anyFrame, anyFrame});
        const std::optional<QImage> image = co_await std::move(grab);
        if (!*alive)
            co_return;
        if (image)
            images.push_back(*image);
    }
    m_state.thumbnails = std::move(images);
    changed();
}

void EditorMedia::observeTime(double seconds)
{
    const double duration = m_state.duration;
    if (duration <= 0)
        return;
    if (m_player.timeControlStatus() == platform::TimeControlStatus::playing &&
        seconds >= m_state.endFrac * duration - 0.01) {
        m_player.pause();
        m_state.isPlaying = false;
        m_player.seek(editorTime(m_state.startFrac * duration), 0, 0);
        refreshMosaicPreview();
        m_state.playFrac = m_state.startFrac;
    } else {
        const double fraction = seconds / duration;
        m_state.playFrac = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    }
    changed();
}

void EditorMedia::refreshMosaicPreview()
{
    const bool anyMosaic = std::any_of(m_state.annotations.begin(), m_state.annotations.end(),
                                       [](const VideoAnnotation &a) { return a.kind == VideoAnnotation::Kind::mosaic; });
    if (!anyMosaic || m_state.duration <= 0)
        return;
    makePreview(m_player.currentTime(), ++m_previewGeneration);
}

QCoro::Task<void> EditorMedia::makePreview(double seconds, std::uint64_t generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await m_scheduler.sleep(previewDelay);
    if (!*alive || generation != m_previewGeneration)
        co_return;
    QCoro::Task<std::optional<QImage>> grab = m_grabber.grab(m_state.sourcePath, {editorTime(seconds), QSize(), 0.1, 0.1});
    const std::optional<QImage> frame = co_await std::move(grab);
    if (!*alive || generation != m_previewGeneration || !frame)
        co_return;
    const QImage still = VideoAnnotationRenderer::pixelated(*frame);
    if (still.isNull())
        co_return;
    m_state.mosaicPreview = still;
    changed();
}

} // namespace tavrix
