#include "DAVev/Core/Log.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/LogFile.h"
#include "DAVev/Core/LogRedaction.h"
#include "Platform/Runtime/ProcessInfo.h"

#include <map>
#include <mutex>

namespace tavrix {

namespace {

LogFile &logFile()
{
    static LogFile file([] { return AppPaths::logFile(); });
    return file;
}

struct Listeners {
    std::mutex mutex;
    int nextId = 1;
    std::map<int, Log::Listener> byId;
};

Listeners &listeners()
{
    static Listeners all;
    return all;
}

void notify(const Log::Entry &entry)
{
    std::map<int, Log::Listener> copy;
    {
        std::lock_guard lock(listeners().mutex);
        copy = listeners().byId;
    }
    for (const auto &[id, listener] : copy)
        listener(entry);
}

} // namespace

void Log::event(const QString &category, const QString &message)
{
    record(Level::event, category, message);
}

void Log::error(const QString &category, const QString &message)
{
    record(Level::error, category, message);
}

void Log::record(Level level, const QString &category, const QString &message)
{
    notify(Entry{level, category, message});
    if (platform::ProcessInfo::isRunningUnderTests())
        return;
    logFile().append(formatLine(level, category, message, QDateTime::currentDateTime()));
}

namespace {

// One entry is one line: a label or file name holding a line break must not read as a second
// entry, so every character the reader splits lines at becomes a visible mark.
QString onOneLine(QString message)
{
    static const QString breaks = QStringLiteral("\r\n\v\f\u0085\u2028\u2029");
    for (QChar &c : message) {
        if (breaks.contains(c))
            c = QChar(0x23CE);
    }
    return message;
}

} // namespace

QString Log::formatLine(Level level, const QString &category, const QString &message, const QDateTime &time)
{
    const QString marker = level == Level::event ? QStringLiteral("\u00B7") : QStringLiteral("\u2717");
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') + marker + QStringLiteral(" [")
        + category + QStringLiteral("] ") + LogRedaction::forFile(onOneLine(message)) + QLatin1Char('\n');
}

QStringList Log::diagnosticLines(int limit)
{
    QStringList lines = logFile().lastLines(limit);
    for (QString &line : lines)
        line = LogRedaction::forDiagnostics(line);
    return lines;
}

void Log::clear()
{
    if (platform::ProcessInfo::isRunningUnderTests())
        return;
    logFile().clear();
}

int Log::addListener(Listener listener)
{
    std::lock_guard lock(listeners().mutex);
    const int id = listeners().nextId++;
    listeners().byId.emplace(id, std::move(listener));
    return id;
}

void Log::removeListener(int id)
{
    std::lock_guard lock(listeners().mutex);
    listeners().byId.erase(id);
}

} // namespace tavrix
