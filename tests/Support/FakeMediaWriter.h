#pragma once

#include "Platform/Media/MediaWriter.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tavrix::test {

class FakeMediaWriter;

// One track: keeps what was appended; a test can make it busy.
class FakeMediaWriterInput final : public platform::MediaWriterInput {
public:
    FakeMediaWriterInput(FakeMediaWriter &writer, platform::MediaType type) : type(type), m_writer(writer) {}

    const platform::MediaType type;
    std::optional<platform::VideoSettings> video;
    std::optional<platform::AudioSettings> audio;
    std::optional<platform::StreamFormat> copied;
    bool realTime = false;
    bool ready = true;
    // Full once this many buffers were appended, until the test raises it and calls `wake`.
    std::optional<std::size_t> capacity;
    // The next append fails the writer with this, as a full disk does.
    std::optional<QString> failAppend;
    bool finished = false;
    int finishedCalls = 0;
    std::vector<platform::SampleBufferRef> appended;
    // The queue the feeder asked to be called on; its block is kept and run there on `wake`.
    QString feederQueue;

    // The appended presentation times, in nanoseconds.
    std::vector<std::int64_t> times() const;

    platform::MediaType mediaType() const override { return type; }
    void setExpectsMediaDataInRealTime(bool value) override { realTime = value; }
    bool isReadyForMoreMediaData() const override;
    bool append(platform::SampleBufferRef buffer) override;
    void markAsFinished() override
    {
        finished = true;
        ++finishedCalls;
    }
    void requestMediaDataWhenReady(platform::SerialQueue &queue, std::function<void()> block) override;
    // Runs the feeder's block on its queue, as room does.
    void wake();

private:
    FakeMediaWriter &m_writer;
    platform::SerialQueue *m_queue = nullptr;
    std::function<void()> m_block;
};

// A writer that writes nothing but an empty file (made exclusively, as the real one is). It can
// refuse an input, fail to start or in the middle of a take, and finish late or never.
class FakeMediaWriter final : public platform::MediaWriter {
public:
    FakeMediaWriter(QString path, platform::MediaFileType fileType) : path(std::move(path)), fileType(fileType) {}

    const QString path;
    const platform::MediaFileType fileType;
    std::vector<platform::MediaType> refused;
    bool failStart = false;
    // The finish completes only when the test calls `completeFinish`.
    bool finishLate = false;
    bool optimizedForNetwork = false;

    std::vector<std::shared_ptr<FakeMediaWriterInput>> inputs; // added, in order
    std::optional<platform::MediaTime> sessionStart;
    std::optional<platform::MediaTime> sessionEnd;
    int finishCalls = 0;
    int cancelCalls = 0;

    std::shared_ptr<platform::MediaWriterInput> makeVideoInput(const platform::VideoSettings &settings) override;
    std::shared_ptr<platform::MediaWriterInput> makeAudioInput(const platform::AudioSettings &settings) override;
    std::shared_ptr<platform::MediaWriterInput> makePassThroughInput(const platform::StreamFormat &format) override;
    void setShouldOptimizeForNetworkUse(bool optimize) override { optimizedForNetwork = optimize; }
    std::optional<platform::MediaError> refusalToAdd(const platform::MediaWriterInput &input) const override;
    void add(std::shared_ptr<platform::MediaWriterInput> input) override;
    bool startWriting() override;
    void startSession(platform::MediaTime sourceTime) override { sessionStart = sourceTime; }
    void endSession(platform::MediaTime sourceTime) override { sessionEnd = sourceTime; }
    void finishWriting(std::function<void()> completion) override;
    void cancelWriting() override;
    platform::MediaWriterStatus status() const override { return m_status; }
    std::optional<platform::MediaError> error() const override { return m_error; }

    // The disk fails now: status 3 from here on; every waiting feeder is woken once.
    void fail(const QString &message);
    // Ends a late finish.
    void completeFinish();
    FakeMediaWriterInput *input(platform::MediaType type, int nth = 0) const;

private:
    void wakeFeeders();

    platform::MediaWriterStatus m_status = platform::MediaWriterStatus::unknown;
    std::optional<platform::MediaError> m_error;
    std::function<void()> m_finish;
};

class FakeMediaWriterFactory final : public platform::MediaWriterFactory {
public:
    std::vector<std::shared_ptr<FakeMediaWriter>> created;
    std::function<void(FakeMediaWriter &)> prepare = [](FakeMediaWriter &) {};

    platform::MediaWriterResult create(const QString &path, platform::MediaFileType fileType) override;

    FakeMediaWriter &last() { return *created.back(); }
};

} // namespace tavrix::test
