#pragma once

#include "Platform/Media/MediaWriter.h"

#include <functional>
#include <memory>
#include <vector>

namespace tavrix::platform {

class FFmpegMovieFile;

// Writes H.264 and AAC tracks, and sound copied as stored, into a mov/mp4 file with FFmpeg. Each
// input encodes on a thread of its own behind a bounded queue; `append` only enqueues. Finishing
// flushes the encoders and writes the trailer (faststart only when asked: that pass rewrites the
// whole file).
class FFmpegMediaWriter final : public MediaWriter {
public:
    using Notice = std::function<void(const QString &)>;

    // Creates the file exclusively, mode 0600.
    static MediaWriterResult create(const QString &path, MediaFileType fileType, Notice notice);
    ~FFmpegMediaWriter() override;

    std::shared_ptr<MediaWriterInput> makeVideoInput(const VideoSettings &settings) override;
    std::shared_ptr<MediaWriterInput> makeAudioInput(const AudioSettings &settings) override;
    std::shared_ptr<MediaWriterInput> makePassThroughInput(const StreamFormat &format) override;
    void setShouldOptimizeForNetworkUse(bool optimize) override;
    std::optional<MediaError> refusalToAdd(const MediaWriterInput &input) const override;
    void add(std::shared_ptr<MediaWriterInput> input) override;
    bool startWriting() override;
    void startSession(MediaTime sourceTime) override;
    void endSession(MediaTime sourceTime) override;
    void finishWriting(std::function<void()> completion) override;
    void cancelWriting() override;
    MediaWriterStatus status() const override;
    std::optional<MediaError> error() const override;

    class Input;
    struct Take;

private:
    explicit FFmpegMediaWriter(std::shared_ptr<Take> take);

    std::shared_ptr<Take> m_take;
    std::vector<std::shared_ptr<Input>> m_inputs;
};

} // namespace tavrix::platform
