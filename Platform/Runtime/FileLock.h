#pragma once

#include <QString>

namespace tavrix::platform {

// An exclusive lock on a file or a folder (flock), held until the object goes or the process
// ends, so that it never outlives a crash. A missing file is made 0600 and its content is never
// read; a folder must exist. A link is never followed.
class FileLock {
public:
    enum class Target { file, folder };

    enum class Outcome {
        taken,
        heldElsewhere, // another open of the file holds it
        failed,        // the file could not be made or locked: see `error()`
    };

    explicit FileLock(QString path, Target target = Target::file) : m_path(std::move(path)), m_target(target) {}
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    Outcome take();
    const QString &path() const { return m_path; }
    // The system's reason of the last failed take.
    const QString &error() const { return m_error; }

private:
    QString m_path;
    Target m_target;
    QString m_error;
    int m_fd = -1;
};

} // namespace tavrix::platform
