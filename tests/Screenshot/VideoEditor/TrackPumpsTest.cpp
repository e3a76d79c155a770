#include "DAVev/Screenshot/VideoEditor/ExportError.h"
#include "DAVev/Screenshot/VideoEditor/TrackPumps.h"
#include "tests/Support/FakeMediaWriter.h"
#include "tests/Support/FakeMovieReader.h"
#include "tests/Support/QtPrinters.h"

#include <pthread.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::MediaTime;
using platform::MediaType;
using platform::MovieReaderStatus;
using platform::SerialQueue;
using test::FakeMediaWriter;
using test::FakeMediaWriterInput;
using test::FakeMovieReader;

namespace {

// A video pair and two sound pairs over fakes, pumped on queues that run inline, so every step
// happens on the test's thread when the test makes room or fails something.
class TrackPumpsRun : public testing::Test {
public:
    TrackPumpsRun()
    {
        video = pairOf(reader.addOutput(30), writer.makeVideoInput({}));
        system = pairOf(reader.addOutput(40, MediaTime::fromRational(1024, 48'000)), writer.makeAudioInput({}));
        microphone = pairOf(reader.addOutput(40, MediaTime::fromRational(1024, 48'000)), writer.makeAudioInput({}));
    }

    FakeMediaWriterInput *pairOf(std::shared_ptr<platform::MovieReaderOutput> output,
                                 std::shared_ptr<platform::MediaWriterInput> input)
    {
        writer.add(input);
        pairs.push_back({std::move(output), input});
        return static_cast<FakeMediaWriterInput *>(input.get());
    }

    void start()
    {
        pumps = std::make_unique<TrackPumps>(reader, writer, pairs, SerialQueue::Mode::synchronous);
        pumps->start(MediaTime::fromRational(1, 1), [this](std::optional<QString> failure) {
            ++completions;
            outcome = std::move(failure);
        });
    }

    std::vector<FakeMediaWriterInput *> inputs() const { return {video, system, microphone}; }

    FakeMovieReader reader;
    FakeMediaWriter writer{QStringLiteral("/nonexistent/out.mov"), platform::MediaFileType::mov};
    std::vector<TrackPair> pairs;
    FakeMediaWriterInput *video = nullptr;
    FakeMediaWriterInput *system = nullptr;
    FakeMediaWriterInput *microphone = nullptr;
    std::unique_ptr<TrackPumps> pumps;
    int completions = 0;
    std::optional<QString> outcome;
};

} // namespace

TEST_F(TrackPumpsRun, EveryPairMovesAllItsSamplesInOrderAndTheFileIsFinished)
{
    video->capacity = 4; // the encoder's lane fills up and drains again
    start();
    EXPECT_EQ(completions, 0);
    for (std::size_t room = 8; video->appended.size() < 30; room += 4) {
        video->capacity = room;
        video->wake();
    }

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(outcome, std::nullopt);
    EXPECT_EQ(writer.sessionStart, MediaTime::fromRational(1, 1));
    EXPECT_EQ(writer.finishCalls, 1);
    EXPECT_EQ(writer.cancelCalls, 0);
    EXPECT_EQ(writer.status(), platform::MediaWriterStatus::completed);
    std::vector<std::int64_t> frameTimes;
    for (int i = 0; i < 30; ++i)
        frameTimes.push_back(i * MediaTime::fromRational(1, 30).nanoseconds);
    EXPECT_EQ(video->times(), frameTimes);
    EXPECT_EQ(system->appended.size(), 40u);
    EXPECT_EQ(microphone->appended.size(), 40u);
    for (FakeMediaWriterInput *input : inputs())
        EXPECT_EQ(input->finishedCalls, 1);
    EXPECT_EQ(video->feederQueue, QStringLiteral("me.melnor.tavrix.export.0"));
    EXPECT_EQ(system->feederQueue, QStringLiteral("me.melnor.tavrix.export.1"));
    EXPECT_EQ(microphone->feederQueue, QStringLiteral("me.melnor.tavrix.export.2"));
}

namespace {

// Notes the thread that takes each of its output's samples.
class PumpThreadNote final : public platform::MovieReaderOutput {
public:
    PumpThreadNote(std::shared_ptr<platform::MovieReaderOutput> inner, std::mutex &mutex, std::set<std::string> &names)
        : m_inner(std::move(inner)), m_mutex(mutex), m_names(names)
    {
    }
    platform::SampleBufferRef copyNext() override
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            std::lock_guard lock(m_mutex);
            m_names.insert(name);
        }
        return m_inner->copyNext();
    }

private:
    std::shared_ptr<platform::MovieReaderOutput> m_inner;
    std::mutex &m_mutex;
    std::set<std::string> &m_names;
};

} // namespace

TEST_F(TrackPumpsRun, EachPumpRunsOnItsOwnNamedThreadAndNoneOutlivesTheExport)
{
    std::mutex mutex;
    std::vector<std::set<std::string>> threadsOf(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i].output = std::make_shared<PumpThreadNote>(pairs[i].output, mutex, threadsOf[i]);

    std::promise<std::optional<QString>> finished;
    std::future<std::optional<QString>> result = finished.get_future();
    {
        TrackPumps threaded(reader, writer, pairs);
        threaded.start(MediaTime::zero(), [&finished](std::optional<QString> failure) { finished.set_value(failure); });
        ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    EXPECT_EQ(result.get(), std::nullopt);
    std::lock_guard lock(mutex);
    EXPECT_EQ(threadsOf[0], std::set<std::string>{"tavrix.export.0"});
    EXPECT_EQ(threadsOf[1], std::set<std::string>{"tavrix.export.1"});
    EXPECT_EQ(threadsOf[2], std::set<std::string>{"tavrix.export.2"});
    EXPECT_EQ(video->appended.size(), 30u);
    EXPECT_EQ(system->appended.size(), 40u);
    EXPECT_EQ(microphone->appended.size(), 40u);
    EXPECT_EQ(writer.status(), platform::MediaWriterStatus::completed);
}

namespace {

// Every failure ends the export exactly once with one reason, every pump finished once, and
// says what became of the reading and the writing.
struct PumpFailureCase {
    const char *name;
    std::function<void(TrackPumpsRun &)> before;
    std::function<void(TrackPumpsRun &)> during;
    QString reason;
    bool writerStarted;
    int readerCancels;
    int writerCancels;
    int finishes;
};

class TrackPumpsFailure : public TrackPumpsRun, public testing::WithParamInterface<int> {};

std::vector<PumpFailureCase> pumpFailureCases()
{
    return {
        {"ReadingDoesNotStart", [](TrackPumpsRun &run) { run.reader.failStart = true; }, {},
         QStringLiteral("Could not read the movie: no such file."), false, 0, 0, 0},
        {"WritingDoesNotStart", [](TrackPumpsRun &run) { run.writer.failStart = true; }, {},
         QStringLiteral("No space left on device"), false, 1, 0, 0},
        // The sound inputs are full when the writer fails: their feeders are woken and end.
        {"WriterFailsWhileOtherInputsAreFull",
         [](TrackPumpsRun &run) {
             run.system->capacity = 0;
             run.microphone->capacity = 3;
         },
         [](TrackPumpsRun &run) { run.writer.fail(QStringLiteral("disk full")); }, QStringLiteral("disk full"), true, 1,
         0, 1},
        {"AnAppendFails", [](TrackPumpsRun &run) { run.system->failAppend = QStringLiteral("Could not write a sound packet"); },
         {}, QStringLiteral("Could not write a sound packet"), true, 1, 0, 1},
        // The source is cut: reading fails in the middle of the picture, writing is cancelled.
        {"ReaderFailsMidTrack",
         [](TrackPumpsRun &run) {
             run.reader.failAfter = 12;
             run.system->capacity = 0;
         },
         [](TrackPumpsRun &run) {
             run.system->capacity = 40;
             run.system->wake();
         },
         QStringLiteral("Could not read the movie: the file ends before its last sample."), true, 0, 1, 0},
        {"Cancelled", [](TrackPumpsRun &run) { run.video->capacity = 5; },
         [](TrackPumpsRun &run) { run.pumps->cancel(); }, QStringLiteral("The export was cancelled."), true, 1, 1, 0},
    };
}

} // namespace

TEST_P(TrackPumpsFailure, EndsOnceWithItsReason)
{
    const PumpFailureCase failure = pumpFailureCases()[std::size_t(GetParam())];
    SCOPED_TRACE(failure.name);
    failure.before(*this);
    start();
    if (failure.during)
        failure.during(*this);

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(outcome, failure.reason);
    EXPECT_EQ(reader.cancelCalls(), failure.readerCancels);
    EXPECT_EQ(writer.cancelCalls, failure.writerCancels);
    EXPECT_EQ(writer.finishCalls, failure.finishes);
    EXPECT_NE(writer.status(), platform::MediaWriterStatus::completed);
    for (FakeMediaWriterInput *input : inputs())
        EXPECT_EQ(input->finishedCalls, failure.writerStarted ? 1 : 0);
    // Nothing is pumped after the end.
    const std::size_t videoSamples = video->appended.size();
    for (FakeMediaWriterInput *input : inputs())
        input->wake();
    EXPECT_EQ(video->appended.size(), videoSamples);
    EXPECT_EQ(completions, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackPumpsFailure, testing::Range(0, int(pumpFailureCases().size())),
                         [](const testing::TestParamInfo<int> &info) { return pumpFailureCases()[std::size_t(info.param)].name; });

TEST_F(TrackPumpsRun, ThePumpOfAReaderThatFailedStopsTheOthersBeforeTheirSamplesRunOut)
{
    reader.failAfter = 12;
    start();
    EXPECT_EQ(reader.status(), MovieReaderStatus::failed);
    EXPECT_LT(video->appended.size() + system->appended.size() + microphone->appended.size(), 13u);
    EXPECT_EQ(writer.cancelCalls, 1);
    EXPECT_EQ(outcome, QStringLiteral("Could not read the movie: the file ends before its last sample."));
}
