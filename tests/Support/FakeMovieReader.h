#pragma once

#include "Platform/Media/MovieReader.h"

#include <QString>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrix::test {

// A reader of scripted samples. It can refuse to start and fail after handing out a given
// number of samples (over all outputs), as a source cut in the middle does. Safe from any thread.
class FakeMovieReader final : public platform::MovieReader {
public:
    class Output final : public platform::MovieReaderOutput {
    public:
        explicit Output(FakeMovieReader &reader) : m_reader(reader) {}
        platform::SampleBufferRef copyNext() override { return m_reader.next(*this); }

    private:
        friend class FakeMovieReader;
        FakeMovieReader &m_reader;
        std::deque<platform::SampleBufferRef> m_samples;
    };

    bool failStart = false;
    std::optional<int> failAfter;
    QString failure = QStringLiteral("Could not read the movie: the file ends before its last sample.");

    // `count` samples `step` apart from `first`, in order.
    std::shared_ptr<Output> addOutput(int count, platform::MediaTime step = platform::MediaTime::fromRational(1, 30),
                                      platform::MediaTime first = platform::MediaTime::zero())
    {
        auto output = std::make_shared<Output>(*this);
        for (int i = 0; i < count; ++i) {
            auto sample = std::make_shared<platform::SampleBuffer>();
            sample->presentationTime = platform::MediaTime::fromNanoseconds(first.nanoseconds + i * step.nanoseconds);
            sample->duration = step;
            output->m_samples.push_back(std::move(sample));
        }
        std::lock_guard lock(m_mutex);
        m_outputs.push_back(output);
        return output;
    }

    bool startReading() override
    {
        std::lock_guard lock(m_mutex);
        if (failStart) {
            m_status = platform::MovieReaderStatus::failed;
            m_error = platform::MediaError{QStringLiteral("Could not read the movie: no such file.")};
            return false;
        }
        m_status = platform::MovieReaderStatus::reading;
        return true;
    }
    void cancelReading() override
    {
        std::lock_guard lock(m_mutex);
        ++m_cancelCalls;
        if (m_status == platform::MovieReaderStatus::reading || m_status == platform::MovieReaderStatus::unknown)
            m_status = platform::MovieReaderStatus::cancelled;
    }
    platform::MovieReaderStatus status() const override
    {
        std::lock_guard lock(m_mutex);
        return m_status;
    }
    std::optional<platform::MediaError> error() const override
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }
    int cancelCalls() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelCalls;
    }
    int handedOut() const
    {
        std::lock_guard lock(m_mutex);
        return m_handedOut;
    }

private:
    platform::SampleBufferRef next(Output &output)
    {
        std::lock_guard lock(m_mutex);
        if (m_status != platform::MovieReaderStatus::reading || output.m_samples.empty())
            return nullptr;
        if (failAfter && m_handedOut >= *failAfter) {
            m_status = platform::MovieReaderStatus::failed;
            m_error = platform::MediaError{failure};
            return nullptr;
        }
        platform::SampleBufferRef sample = std::move(output.m_samples.front());
        output.m_samples.pop_front();
        ++m_handedOut;
        bool allRead = true;
        for (const auto &each : m_outputs)
            allRead = allRead && each->m_samples.empty();
        if (allRead)
            m_status = platform::MovieReaderStatus::completed;
        return sample;
    }

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Output>> m_outputs;
    platform::MovieReaderStatus m_status = platform::MovieReaderStatus::unknown;
    std::optional<platform::MediaError> m_error;
    int m_cancelCalls = 0;
    int m_handedOut = 0;
};

} // namespace tavrix::test
