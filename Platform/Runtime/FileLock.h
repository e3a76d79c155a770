#pragma once

#include <QString>

namespace tavrix::platform {

// An exclusive lock on a file (flock), held until the object goes or the process ends, so that
// it never outlives a crash. The file is made 0600 when missing; its content is never read.
class FileLock {
public:
    enum class Outcome {
        taken,
        heldElsewhere, // another open of the file holds it
        failed,        // the file could not be made or locked: see `error()`
    };

    explicit FileLock(QString path) : m_path(std::move(path)) {}
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    Outcome take();
    const QString &path() const { return m_path; }
    // The system's reason of the last failed take.
    const QString &error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

} // namespace tavrix::platform
