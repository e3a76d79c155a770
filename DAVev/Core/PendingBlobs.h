#pragma once

#include "DAVev/Core/BlobFolder.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace tavrix {

// The blobs a store has taken but could not yet write (a full disk): held in memory, served
// from there, and written with the store's next write of its index, so that a picture follows
// the save rule as text does. Shared by the store and the jobs of its queue; thread-safe.
class PendingBlobs {
public:
    // Writes the blob into `folder`, or, when the disk does not take it, keeps it waiting and
    // says why.
    std::optional<QString> writeOrKeep(const BlobFolder &folder, const QString &name, const QByteArray &bytes);
    // The bytes of a blob: still waiting here, else as `folder` has them.
    std::optional<QByteArray> read(const BlobFolder &folder, const QString &name) const;
    void drop(const QString &name);

    // Writes every waiting blob into `folder`; those written stop waiting. Nothing when all are
    // on disk, else why the first that failed did.
    std::optional<QString> writeInto(const BlobFolder &folder);

private:
    mutable std::mutex m_lock;
    QHash<QString, QByteArray> m_waiting;
};

} // namespace tavrix
