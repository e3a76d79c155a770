#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrix {

// The one logging facility. Each entry goes to the in-process listeners and, redacted, to
// the log file ($XDG_DATA_HOME/Tavrix/logs/tavrix.log). There is no system-log sink: it would
// keep message text in the clear. Never fails, never blocks on file I/O when writing, and
// writes nothing to the file in a test process. Callable from any thread.
class Log {
public:
    enum class Level { event, error };

    struct Entry {
        Level level;
        QString category;
        QString message; // as passed, not redacted
    };
    using Listener = std::function<void(const Entry &)>;

    // Something happened ("·" in the file).
    static void event(const QString &category, const QString &message);
    // Something failed ("✗" in the file).
    static void error(const QString &category, const QString &message);

    // The last `limit` non-empty lines of the file, oldest first, with the diagnostic
    // redaction applied; waits for the lines queued before it.
    static QStringList diagnosticLines(int limit);
    // Empties the file after every line queued before it; returns at once.
    static void clear();

    // Listeners receive every entry on the calling thread, test processes included.
    static int addListener(Listener listener);
    static void removeListener(int id);

    // "yyyy-MM-dd HH:mm:ss.SSS <marker> [category] message\n" with the message redacted.
    static QString formatLine(Level level, const QString &category, const QString &message, const QDateTime &time);

private:
    static void record(Level level, const QString &category, const QString &message);
};

} // namespace tavrix
