#include "Platform/Media/FFmpegMovieAssets.h"

#include "Platform/Media/FFmpegError.h"

#include <cmath>

#include "Platform/Media/FFmpegHandles.h"

extern "C" {
#include <libavutil/display.h>
}

namespace tavrix::platform {

namespace {

// The display matrix's turn in whole quarter turns, 0 to 3.
int quarterTurns(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(degrees))
        return 0;
    return int(((std::lround(degrees / 90) % 4) + 4) % 4);
}

std::optional<double> nominalRate(const AVStream *stream)
{
    const AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return std::nullopt;
    return av_q2d(rate);
}

std::optional<double> duration(const AVFormatContext *format)
{
    if (format->duration == AV_NOPTS_VALUE || format->duration < 0)
        return std::nullopt;
    const double seconds = double(format->duration) / AV_TIME_BASE;
    return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
}

} // namespace

FFmpegMovieAssets::FFmpegMovieAssets(Scheduler &scheduler)
    : m_queue(QStringLiteral("me.melnor.tavrix.editor.assets"), scheduler)
{
}

QCoro::Task<MovieInfoResult> FFmpegMovieAssets::load(QString path)
{
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    std::function<MovieInfoResult()> work = [path] { return read(path); };
    MovieInfoResult result = co_await m_queue.result<MovieInfoResult>(std::move(work));
    co_return result;
}

MovieInfoResult FFmpegMovieAssets::read(const QString &path)
{
    int result = 0;
    const InputHandle format = openInput(path.toLocal8Bit(), &result);
    if (!format)
        return MediaError{QStringLiteral("Could not read the movie %1: %2").arg(path, ffmpegErrorText(result))};
    MovieInfo info;
    info.duration = duration(format.get());
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        const AVCodecParameters *codec = stream->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            const std::optional<double> seconds =
                stream->duration > 0 ? std::optional(double(stream->duration) * av_q2d(stream->time_base)) : std::nullopt;
            info.videoTracks.push_back({codec->width, codec->height, quarterTurns(stream), nominalRate(stream), seconds});
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            info.audioTracks.push_back(
                {codec->sample_rate > 0 ? std::optional(codec->sample_rate) : std::nullopt, codec->ch_layout.nb_channels});
        }
    }
    return info;
}

} // namespace tavrix::platform
