#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct AVCodecContext;
struct AVCodecParameters;
struct AVRational;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace tavrix::platform {

// A movie file written by libavformat's mov/mp4 muxer onto a file descriptor that was created
// exclusively (never replacing an earlier file) with owner-only permissions. Packets come from
// several encoder threads, so writing is serialised here.
class FFmpegMovieFile {
public:
    enum class Container { mov, mp4 };

    // Creates the file; on failure returns null and says why in `error`.
    static std::unique_ptr<FFmpegMovieFile> create(const QString &path, Container container, QString *error);
    ~FFmpegMovieFile();

    FFmpegMovieFile(const FFmpegMovieFile &) = delete;
    FFmpegMovieFile &operator=(const FFmpegMovieFile &) = delete;

    const QString &path() const { return m_path; }
    // Encoders must know this before they are opened.
    bool wantsGlobalHeader() const;
    // The stream index of a new track for an opened encoder, or -1.
    int addTrack(const AVCodecContext *encoder);
    // A track whose packets are copied as stored, in `timeBase`; its stream index, or -1.
    int addCopiedTrack(const AVCodecParameters *parameters, AVRational timeBase);
    // The track is shown turned by this display matrix (nine 32-bit values).
    bool setDisplayMatrix(int track, const uint8_t *matrix, size_t size);
    // The index goes before the samples once the file is finished (a second pass over it), so
    // that a player can start before the whole file has arrived. Before `writeHeader`.
    void setFastStart() { m_fastStart = true; }
    bool writeHeader(QString *error);
    // Rescales from the encoder's time base and hands the packet to the muxer. A packet whose
    // decode time is not after its track's previous one is dropped (the muxer would fail the file).
    bool write(int track, AVPacket *packet, const AVCodecContext *encoder, QString *error);
    // The same for a packet timed in `timeBase`.
    bool write(int track, AVPacket *packet, AVRational timeBase, QString *error);
    bool writeTrailer(QString *error);
    // Stops writing at once: later packets are ignored, the file stays where it is.
    void abandon();

    // Called once per file with a line saying a packet was dropped for its timestamp.
    std::function<void(const QString &)> onNotice;

private:
    FFmpegMovieFile(QString path, int fd);

    QString m_path;
    int m_fd;
    AVFormatContext *m_format = nullptr;
    AVIOContext *m_io = nullptr;
    std::mutex m_mutex;
    std::vector<long long> m_lastDecodeTime;
    bool m_headerWritten = false;
    bool m_noticed = false;
    bool m_fastStart = false;
};

} // namespace tavrix::platform
