#pragma once

#include "DAVev/Screenshot/Recording/RecordingStartError.h"
#include "DAVev/Screenshot/Recording/ScreenRecorder.h"
#include "tests/Support/FakeCaptureStream.h"
#include "tests/Support/FakeMediaWriter.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix::test {

using platform::CaptureOutputType;
using platform::FrameStatus;
using platform::MediaType;


constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t second = 1'000'000'000;
constexpr std::int64_t frameNs = second / 60; // the configured minimum frame interval

struct Outcome {
    bool done = false;
    std::exception_ptr failure;

    std::optional<RecordingStartError> error() const
    {
        if (!failure)
            return std::nullopt;
        try {
            std::rethrow_exception(failure);
        } catch (const RecordingStartError &error) {
            return error;
        }
    }
};

inline QCoro::Task<void> settle(QCoro::Task<void> task, Outcome *outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

struct StopResult {
    int calls = 0;
    std::optional<QString> path;
};

// A recorder over fake capture streams and writers: what its tests start, stop and feed it.
class ScreenRecorderTest : public ::testing::Test {
protected:
    platform::Screens::Screen screen()
    {
        return {QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875), QStringLiteral("DP-1"), 2.0};
    }

    QString path(const QString &name = QStringLiteral("take.mov")) const { return m_dir.filePath(name); }

    // Starts a take of a region and runs everything due.
    Outcome &startRegion(ScreenRecorder::Options options = {}, QRectF region = QRectF(100, 100, 400, 300),
                         std::vector<std::uint64_t> excluded = {1, 2})
    {
        sessionID = recorder.prepareForNewRecording();
        return run(recorder.start(region, screen(), options, path(), sessionID, std::move(excluded)));
    }

    Outcome &run(QCoro::Task<void> task)
    {
        m_outcomes.push_back(std::make_unique<Outcome>());
        Outcome *outcome = m_outcomes.back().get();
        m_tasks.push_back(settle(std::move(task), outcome));
        scheduler.runPending();
        return *outcome;
    }

    StopResult &stop(std::optional<std::uint64_t> id = std::nullopt)
    {
        m_stops.push_back(std::make_unique<StopResult>());
        StopResult *result = m_stops.back().get();
        recorder.stop(id.value_or(sessionID), [result](std::optional<QString> path) {
            ++result->calls;
            result->path = path;
        });
        scheduler.runPending();
        return *result;
    }

    int &cancel(std::optional<std::uint64_t> id = std::nullopt)
    {
        m_cancels.push_back(std::make_unique<int>(0));
        int *calls = m_cancels.back().get();
        recorder.cancel(id.value_or(sessionID), [calls] { ++*calls; });
        scheduler.runPending();
        return *calls;
    }

    FakeCaptureStream &stream() { return streams.last(); }
    test::FakeMediaWriter &writer() { return writers.last(); }
    test::FakeMediaWriterInput &video() { return *writer().input(MediaType::video); }

    void frame(std::int64_t ns, FrameStatus status = FrameStatus::complete)
    {
        stream().deliver(CaptureOutputType::screen, FakeCaptureStream::frame(ns, status));
    }
    // Idle ticks every 1/60 s from `from` up to `to`, as a still screen sends them; the last one's time.
    std::int64_t stillScreen(std::int64_t from, std::int64_t to)
    {
        std::int64_t last = from;
        for (std::int64_t t = from; t < to; t += frameNs)
            frame(last = t, FrameStatus::idle);
        return last;
    }
    // 10 ms of audio (441 frames) at `ns`.
    void audio(std::int64_t ns, CaptureOutputType type = CaptureOutputType::audio, float value = 0.1f)
    {
        stream().deliver(type, FakeCaptureStream::audio(ns, 441, value));
    }

    test::ManualScheduler scheduler;
    test::FakeCaptureStreamFactory streams;
    test::FakeMediaWriterFactory writers;
    test::LogCapture log;
    ScreenRecorder recorder{streams, writers, scheduler, platform::SerialQueue::Mode::synchronous};
    std::uint64_t sessionID = 0;

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Outcome>> m_outcomes;
    std::vector<QCoro::Task<void>> m_tasks;
    std::vector<std::unique_ptr<StopResult>> m_stops;
    std::vector<std::unique_ptr<int>> m_cancels;
};


} // namespace tavrix::test
