#include "DAVev/AirDrop/NearbyImageFiles.h"

#include "DAVev/Screenshot/CaptureFile.h"
#include "Platform/Files/Places.h"

#include <QDir>
#include <QFile>

namespace tavrix {

NearbyImageFiles::NearbyImageFiles(platform::Scheduler &scheduler, platform::SerialQueue::Mode mode)
    : m_scheduler(scheduler), m_queue(QStringLiteral("airdrop.images"), scheduler, mode)
{
}

NearbyImageFiles::~NearbyImageFiles()
{
    m_queue.drain();
    // A write whose answer never came back still lies in the folder: the folder goes whole.
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

QCoro::Task<std::optional<QString>> NearbyImageFiles::write(QImage image)
{
    if (m_folder.isEmpty())
        m_folder = platform::Places::makePrivateTemporaryFolder(QStringLiteral("tavrix-share"));
    const QString folder = m_folder;
    const QString name = CaptureFile::fileName(m_scheduler.now());
    std::function<std::optional<QString>()> work = [folder, name, image] { return CaptureFile::writeNewImage(folder, name, image); };
    const std::optional<QString> path = co_await m_queue.result<std::optional<QString>>(std::move(work));
    if (path)
        m_files.insert(*path);
    co_return path;
}

void NearbyImageFiles::release(const QString &path)
{
    m_scheduler.after(keptAfterHandOff, [this, alive = std::weak_ptr<int>(m_alive), path] {
        if (alive.lock())
            remove(path);
    });
}

void NearbyImageFiles::remove(const QString &path)
{
    if (m_files.remove(path))
        QFile::remove(path);
}

} // namespace tavrix
