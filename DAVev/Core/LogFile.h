#pragma once

#include "Platform/Runtime/SerialQueue.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tavrix {

// The plain-text log file. Every file access runs on one serial queue, so lines land in the
// order they were queued and a clear takes effect after the lines queued before it. Nothing
// here reports an error: a line that cannot be written is lost.
class LogFile {
public:
    // `path` is asked at each write (asking creates the folders the file needs).
    explicit LogFile(std::function<QString()> path,
                     platform::SerialQueue::Mode mode = platform::SerialQueue::Mode::threaded);

    // A file larger than this is emptied before the next line is written.
    static constexpr qint64 sizeLimit = 2'000'000;

    // Queues one complete line (with its line feed) and returns at once.
    void append(const QString &line);
    // The last `limit` non-empty lines, oldest first, after every queued write.
    QStringList lastLines(int limit);
    // Queues emptying the file.
    void clear();
    // Blocks until every queued step has run.
    void waitUntilWritten() { m_queue.drain(); }

private:
    void write(const QByteArray &bytes);

    std::function<QString()> m_path;
    platform::SerialQueue m_queue;
};

} // namespace tavrix
