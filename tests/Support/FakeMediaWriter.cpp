#include "tests/Support/FakeMediaWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavrix::test {

using platform::MediaError;
using platform::MediaType;
using platform::MediaWriterStatus;

std::vector<std::int64_t> FakeMediaWriterInput::times() const
{
    std::vector<std::int64_t> out;
    for (const auto &buffer : appended)
        out.push_back(buffer->presentationTime.nanoseconds);
    return out;
}

bool FakeMediaWriterInput::isReadyForMoreMediaData() const
{
    return ready && (!capacity || appended.size() < *capacity);
}

bool FakeMediaWriterInput::append(platform::SampleBufferRef buffer)
{
    if (m_writer.status() != MediaWriterStatus::writing || finished || !isReadyForMoreMediaData())
        return false;
    if (auto message = std::exchange(failAppend, std::nullopt)) {
        m_writer.fail(*message);
        return false;
    }
    appended.push_back(std::move(buffer));
    return true;
}

void FakeMediaWriterInput::requestMediaDataWhenReady(platform::SerialQueue &queue, std::function<void()> block)
{
    m_queue = &queue;
    m_block = std::move(block);
    feederQueue = queue.name();
    wake();
}

void FakeMediaWriterInput::wake()
{
    if (m_queue && m_block)
        m_queue->async(m_block);
}

std::shared_ptr<platform::MediaWriterInput> FakeMediaWriter::makeVideoInput(const platform::VideoSettings &settings)
{
    auto input = std::make_shared<FakeMediaWriterInput>(*this, MediaType::video);
    input->video = settings;
    return input;
}

std::shared_ptr<platform::MediaWriterInput> FakeMediaWriter::makeAudioInput(const platform::AudioSettings &settings)
{
    auto input = std::make_shared<FakeMediaWriterInput>(*this, MediaType::audio);
    input->audio = settings;
    return input;
}

std::shared_ptr<platform::MediaWriterInput> FakeMediaWriter::makePassThroughInput(const platform::StreamFormat &format)
{
    auto input = std::make_shared<FakeMediaWriterInput>(*this, MediaType::audio);
    input->copied = format;
    return input;
}

std::optional<MediaError> FakeMediaWriter::refusalToAdd(const platform::MediaWriterInput &input) const
{
    if (std::find(refused.begin(), refused.end(), input.mediaType()) == refused.end())
        return std::nullopt;
    return MediaError{input.mediaType() == MediaType::video ? QStringLiteral("the H.264 encoder (libx264) is missing")
                                                            : QStringLiteral("the AAC encoder (aac) is missing")};
}

void FakeMediaWriter::add(std::shared_ptr<platform::MediaWriterInput> input)
{
    inputs.push_back(std::static_pointer_cast<FakeMediaWriterInput>(std::move(input)));
}

bool FakeMediaWriter::startWriting()
{
    if (failStart) {
        fail(QStringLiteral("No space left on device"));
        return false;
    }
    m_status = MediaWriterStatus::writing;
    return true;
}

void FakeMediaWriter::finishWriting(std::function<void()> completion)
{
    ++finishCalls;
    m_finish = std::move(completion);
    if (!finishLate)
        completeFinish();
}

void FakeMediaWriter::cancelWriting()
{
    ++cancelCalls;
    m_status = MediaWriterStatus::cancelled;
    wakeFeeders();
}

void FakeMediaWriter::fail(const QString &message)
{
    m_status = MediaWriterStatus::failed;
    m_error = MediaError{message};
    wakeFeeders();
}

void FakeMediaWriter::wakeFeeders()
{
    for (const auto &input : inputs)
        input->wake();
}

void FakeMediaWriter::completeFinish()
{
    if (m_status == MediaWriterStatus::writing)
        m_status = MediaWriterStatus::completed;
    if (auto finish = std::exchange(m_finish, nullptr))
        finish();
}

FakeMediaWriterInput *FakeMediaWriter::input(MediaType type, int nth) const
{
    for (const auto &input : inputs) {
        if (input->type == type && nth-- == 0)
            return input.get();
    }
    return nullptr;
}

platform::MediaWriterResult FakeMediaWriterFactory::create(const QString &path, platform::MediaFileType fileType)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return MediaError{QString::fromLocal8Bit(std::strerror(errno))};
    ::close(fd);
    auto writer = std::make_shared<FakeMediaWriter>(path, fileType);
    prepare(*writer);
    created.push_back(writer);
    return writer;
}

} // namespace tavrix::test
