#include "Platform/Media/FFmpegMovieFile.h"

#include "Platform/Media/FFmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

constexpr int ioBufferSize = 1 << 16;
// The muxer holds a track's packets back while another track has none (a still screen's
// encoder keeps its picture); its default of 10 s left a short take's file empty, and the live
// size is read from the file.
constexpr int64_t interleaveLimit = AV_TIME_BASE;

int writeAll(void *opaque, uint8_t *data, int size)
{
    const int fd = *static_cast<int *>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += int(n);
    }
    return size;
}

int64_t seekTo(void *opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int *>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

} // namespace

std::unique_ptr<FFmpegMovieFile> FFmpegMovieFile::create(const QString &path, Container container, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("Could not create the movie file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    std::unique_ptr<FFmpegMovieFile> file(new FFmpegMovieFile(path, fd));
    const char *muxer = container == Container::mov ? "mov" : "mp4";
    int result = avformat_alloc_output_context2(&file->m_format, nullptr, muxer, nullptr);
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    if (result >= 0 && buffer)
        file->m_io = avio_alloc_context(buffer, ioBufferSize, 1, &file->m_fd, nullptr, writeAll, seekTo);
    if (!file->m_io) {
        av_free(buffer);
        *error = QStringLiteral("Could not set up the %1 muxer: %2").arg(QString::fromLatin1(muxer),
                                                                        ffmpegErrorText(result < 0 ? result : AVERROR(ENOMEM)));
        ::unlink(native.constData());
        return nullptr;
    }
    file->m_format->pb = file->m_io;
    file->m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    file->m_format->max_interleave_delta = interleaveLimit;
    return file;
}

FFmpegMovieFile::FFmpegMovieFile(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}

FFmpegMovieFile::~FFmpegMovieFile()
{
    if (m_format)
        avformat_free_context(m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FFmpegMovieFile::wantsGlobalHeader() const
{
    return m_format->oformat->flags & AVFMT_GLOBALHEADER;
}

int FFmpegMovieFile::addTrack(const AVCodecContext *encoder)
{
    if (avformat_query_codec(m_format->oformat, encoder->codec_id, FF_COMPLIANCE_NORMAL) != 1)
        return -1;
    AVStream *stream = avformat_new_stream(m_format, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return -1;
    stream->time_base = encoder->time_base;
    m_lastDecodeTime.push_back(std::numeric_limits<long long>::min());
    return stream->index;
}

int FFmpegMovieFile::addCopiedTrack(const AVCodecParameters *parameters, AVRational timeBase)
{
    if (avformat_query_codec(m_format->oformat, parameters->codec_id, FF_COMPLIANCE_NORMAL) != 1)
        return -1;
    AVStream *stream = avformat_new_stream(m_format, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0)
        return -1;
    stream->codecpar->codec_tag = 0;
    stream->time_base = timeBase;
    m_lastDecodeTime.push_back(std::numeric_limits<long long>::min());
    return stream->index;
}

bool FFmpegMovieFile::setDisplayMatrix(int track, const uint8_t *matrix, size_t size)
{
    uint8_t *data = av_stream_new_side_data(m_format->streams[track], AV_PKT_DATA_DISPLAYMATRIX, size);
    if (!data)
        return false;
    std::memcpy(data, matrix, size);
    return true;
}

bool FFmpegMovieFile::writeHeader(QString *error)
{
    std::lock_guard lock(m_mutex);
    AVDictionary *options = nullptr;
    if (m_fastStart) {
        // The muxer's second pass reads the finished file back through its path.
        m_format->url = av_strdup(QFile::encodeName(m_path).constData());
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    const int result = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = QStringLiteral("Could not write the movie header: %1").arg(ffmpegErrorText(result));
        return false;
    }
    m_headerWritten = true;
    return true;
}

bool FFmpegMovieFile::write(int track, AVPacket *packet, const AVCodecContext *encoder, QString *error)
{
    return write(track, packet, encoder->time_base, error);
}

bool FFmpegMovieFile::write(int track, AVPacket *packet, AVRational timeBase, QString *error)
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return true;
    AVStream *stream = m_format->streams[track];
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    packet->stream_index = track;
    const int64_t decodeTime = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (decodeTime <= m_lastDecodeTime[size_t(track)]) {
        if (!m_noticed && onNotice)
            onNotice(QStringLiteral("dropped a packet whose time did not advance on track %1").arg(track));
        m_noticed = true;
        av_packet_unref(packet);
        return true;
    }
    m_lastDecodeTime[size_t(track)] = decodeTime;
    const int result = av_interleaved_write_frame(m_format, packet);
    if (result < 0) {
        *error = QStringLiteral("Could not write to the movie file: %1").arg(ffmpegErrorText(result));
        return false;
    }
    return true;
}

bool FFmpegMovieFile::writeTrailer(QString *error)
{
    std::lock_guard lock(m_mutex);
    int result = m_headerWritten && m_fd >= 0 ? av_write_trailer(m_format) : AVERROR(EINVAL);
    if (result >= 0) {
        avio_flush(m_io);
        result = m_io->error;
    }
    if (result < 0) {
        *error = QStringLiteral("Could not finish the movie file: %1").arg(ffmpegErrorText(result));
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    return true;
}

void FFmpegMovieFile::abandon()
{
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace tavrix::platform
