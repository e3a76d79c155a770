#pragma once

#include "Platform/Runtime/SerialQueue.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>

namespace tavrix {

class ClipboardStore;
struct ClipboardItem;

// The history rows' pictures: each read and decoded off the main thread, scaled to fill the
// thumbnail box at the screen's pixel ratio, and kept per record while the panel lives. No
// full-size picture is held. Main thread only.
class ClipThumbnails : public QObject {
    Q_OBJECT
public:
    ClipThumbnails(ClipboardStore &store, platform::Scheduler &scheduler,
                   platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded, QObject *parent = nullptr);
    ~ClipThumbnails() override;

    // The picture when it is loaded; otherwise a null image, and loading starts. A picture
    // that cannot be read stays null.
    QImage thumbnail(const ClipboardItem &item, QSize box, double devicePixelRatio);

    // Scaled to cover `pixels`, centred and cropped; null when the bytes do not decode.
    static QImage fill(const QByteArray &bytes, QSize pixels);

signals:
    void loaded(const QUuid &id);

private:
    ClipboardStore &m_store;
    QHash<QUuid, QImage> m_cache;
    QSet<QUuid> m_loading;
    std::unique_ptr<platform::SerialQueue> m_queue;
};

} // namespace tavrix
