#pragma once

#include "Platform/Runtime/SerialQueue.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tavrix {

// The PNG files that carry images to a nearby device, which takes only files: written when a
// hand-off needs them, in a private folder (0700, files 0600), kept for a while after the
// hand-off so the transfer can read them, and removed at the latest when this goes (at quit).
// Main thread only.
class NearbyImageFiles {
public:
    // Long enough for the sharing service to read a file it was handed.
    static constexpr double keptAfterHandOff = 180;

    explicit NearbyImageFiles(platform::Scheduler &scheduler,
                              platform::SerialQueue::Mode mode = platform::SerialQueue::Mode::threaded);
    ~NearbyImageFiles();
    NearbyImageFiles(const NearbyImageFiles &) = delete;
    NearbyImageFiles &operator=(const NearbyImageFiles &) = delete;

    // The path of a new PNG of `image`, or nothing when it cannot be written.
    QCoro::Task<std::optional<QString>> write(QImage image);
    // Removes the file `keptAfterHandOff` seconds from now.
    void release(const QString &path);
    void remove(const QString &path);

    const QSet<QString> &files() const { return m_files; }

private:
    platform::Scheduler &m_scheduler;
    platform::SerialQueue m_queue;
    QString m_folder;
    QSet<QString> m_files;
    // Delayed removals hold it weakly: they do nothing once this is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tavrix
