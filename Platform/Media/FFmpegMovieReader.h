#pragma once

#include "Platform/Media/MovieSpanReader.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix::platform {

// Reads one span of a movie file with FFmpeg. Every output demuxes the file through a format
// context of its own with the other streams discarded, so no output waits for another's packets.
// Times come out counted from the span's start, rescaled exactly from each stream's time base:
// a picture is kept when its display interval overlaps [start, end) and starts at
// max(its time, start) − start, the last kept one ending at end − start; the mixed sound holds
// exactly the span's samples; stored packets starting inside the span keep their times, shifted.
// A file that ends before the samples its index lists fails the reading.
class FFmpegMovieReader final : public MovieSpanReader {
public:
    // Null, with `error` saying why, when the file cannot be read.
    static std::unique_ptr<FFmpegMovieReader> open(const QString &path, MovieSpan span, MediaError *error);
    ~FFmpegMovieReader() override;

    FFmpegMovieReader(const FFmpegMovieReader &) = delete;
    FFmpegMovieReader &operator=(const FFmpegMovieReader &) = delete;

    int audioTrackCount() const override { return int(m_audioStreams.size()); }
    std::optional<Pictures> pictureOutput(PictureOptions options, MediaError *error) override;
    std::shared_ptr<MovieReaderOutput> mixOutput(int sampleRate, MediaError *error) override;
    std::optional<Packets> passThroughOutput(int track, MediaError *error) override;

    bool startReading() override;
    void cancelReading() override;
    MovieReaderStatus status() const override;
    std::optional<MediaError> error() const override;

    struct Shared;
    class Output;

private:
    FFmpegMovieReader(std::shared_ptr<Shared> shared, std::vector<int> audioStreams);
    template <typename Made>
    std::shared_ptr<Made> added(std::shared_ptr<Made> output, const std::optional<QString> &failure, MediaError *error);

    std::shared_ptr<Shared> m_shared;
    std::vector<int> m_audioStreams;
    std::vector<std::shared_ptr<Output>> m_outputs;
};

} // namespace tavrix::platform
