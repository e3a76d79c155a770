#include "DAVev/Screenshot/VideoEditor/TrackPumps.h"

#include "DAVev/Screenshot/VideoEditor/ExportError.h"

namespace tavrix {

using platform::MediaWriterStatus;
using platform::MovieReaderStatus;

namespace {

QString reasonOr(const std::optional<platform::MediaError> &error)
{
    return error ? error->message : description(ExportError::trackWriteFailed);
}

} // namespace

TrackPumps::TrackPumps(platform::MovieReader &reader, platform::MediaWriter &writer, std::vector<TrackPair> pairs,
                       platform::SerialQueue::Mode mode)
    : m_reader(reader), m_writer(writer), m_mode(mode), m_pairs(std::move(pairs))
{
}

TrackPumps::~TrackPumps()
{
    // One queue at a time, while every pump its jobs may look at is still there.
    for (const auto &pump : m_pumps)
        pump->queue.reset();
}

QString TrackPumps::queueName(std::size_t pump)
{
    return QStringLiteral("me.melnor.tavrix.export.%1").arg(pump);
}

void TrackPumps::start(platform::MediaTime sessionStart, Completion completion)
{
    m_completion = std::move(completion);
    if (!m_reader.startReading()) {
        complete(reasonOr(m_reader.error()));
        return;
    }
    if (!m_writer.startWriting()) {
        m_reader.cancelReading();
        complete(reasonOr(m_writer.error()));
        return;
    }
    m_writer.startSession(sessionStart);
    m_remaining = int(m_pairs.size());
    for (std::size_t i = 0; i < m_pairs.size(); ++i) {
        auto pump = std::make_unique<Pump>();
        pump->pair = m_pairs[i];
        pump->queue = std::make_unique<platform::SerialQueue>(queueName(i), m_mode);
        m_pumps.push_back(std::move(pump));
    }
    if (m_pumps.empty()) {
        settle();
        return;
    }
    for (const auto &pump : m_pumps)
        pump->pair.input->requestMediaDataWhenReady(*pump->queue, [this, raw = pump.get()] { copy(*raw); });
}

void TrackPumps::cancel()
{
    m_reader.cancelReading();
    m_writer.cancelWriting();
}

// On the pump's queue, whenever its input may take data.
void TrackPumps::copy(Pump &pump)
{
    if (pump.finished)
        return;
    platform::MediaWriterInput &input = *pump.pair.input;
    // A writer that stopped takes nothing more, and wakes its feeders once to say so.
    if (m_writer.status() != MediaWriterStatus::writing) {
        finish(pump);
        return;
    }
    if (!input.isReadyForMoreMediaData())
        return;
    while (m_reader.status() == MovieReaderStatus::reading) {
        platform::SampleBufferRef sample = pump.pair.output->copyNext();
        if (!sample)
            break;
        if (!input.append(std::move(sample))) {
            finish(pump);
            return;
        }
        if (!input.isReadyForMoreMediaData())
            return;
    }
    finish(pump);
}

void TrackPumps::finish(Pump &pump)
{
    if (pump.finished.exchange(true))
        return;
    pump.pair.input->markAsFinished();
    if (--m_remaining == 0)
        settle();
}

// On the last pump's queue.
void TrackPumps::settle()
{
    const MovieReaderStatus read = m_reader.status();
    if (read == MovieReaderStatus::failed || read == MovieReaderStatus::cancelled) {
        if (m_writer.status() == MediaWriterStatus::writing)
            m_writer.cancelWriting();
        complete(read == MovieReaderStatus::cancelled ? QStringLiteral("The export was cancelled.")
                                                      : reasonOr(m_reader.error()));
        return;
    }
    m_writer.finishWriting([this] {
        if (m_writer.status() == MediaWriterStatus::completed) {
            complete(std::nullopt);
            return;
        }
        // Nothing more will be written: stop whatever is still being read.
        m_reader.cancelReading();
        complete(m_writer.status() == MediaWriterStatus::cancelled && !m_writer.error()
                         ? QStringLiteral("The export was cancelled.")
                         : reasonOr(m_writer.error()));
    });
}

void TrackPumps::complete(std::optional<QString> failure)
{
    std::call_once(m_completed, [&] { m_completion(std::move(failure)); });
}

} // namespace tavrix
