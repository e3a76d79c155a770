#pragma once

#include "Platform/Capture/CaptureStream.h"

#include <QRect>

#include <deque>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

typedef struct _XDisplay Display;

namespace tavrix::platform {

// The pictures of one recording, on an X connection of its own (used only by the capture
// thread): a root rectangle or a window's composite pixmap, grabbed into a pool of shared-memory
// segments when XDamage or the cursor says the picture changed. A tick sends its requests and
// does not wait for them: a server that stalls delays the frames but costs no deadline, as long
// as the pool has a free frame to grab into.
class X11FrameSource {
public:
    using Notice = std::function<void(const QString &)>;
    using Opened = std::variant<std::unique_ptr<X11FrameSource>, MediaError>;

    // `sharedMemory` false reads every frame with XGetImage, as on a display without MIT-SHM.
    static Opened open(const CaptureFilter &filter, const CaptureConfiguration &configuration, bool sharedMemory,
                       const Notice &notice);
    ~X11FrameSource();

    X11FrameSource(const X11FrameSource &) = delete;
    X11FrameSource &operator=(const X11FrameSource &) = delete;

    int connectionFd() const;
    // Reads what the server sent; an error when the recorded window went away.
    std::optional<MediaError> processEvents();
    // Decides this deadline's frame (complete or idle) and sends the requests it needs; nothing
    // when the pool has no free segment for a grab.
    void tick(MediaTime time, MediaTime interval);
    // The frames whose replies have come, in the order of their deadlines.
    std::vector<SampleBufferRef> takeReady();
    long skippedTicks() const { return m_skipped; }
    // The server's answers to the ticks (requests sent together count once): each is a round
    // trip to a server that may be busy.
    long roundTrips() const { return m_roundTrips; }

    struct Segment;
    struct Pool;

private:
    // A deadline's frame until it is delivered: idle, or waiting for the server's replies (the
    // pointer's position, the picture, or both in one round trip).
    struct Pending {
        MediaTime time;
        MediaTime duration;
        QPoint sourceOnRoot;
        bool newCursorImage = false;
        std::optional<unsigned> pointerRequest;
        std::optional<unsigned> pictureRequest;
        std::shared_ptr<Segment> segment; // the grab's frame; none for an idle tick
        bool dropped = false;             // the grab failed, or found no free frame
    };

    X11FrameSource(Display *display, const CaptureFilter &filter, const CaptureConfiguration &configuration, Notice notice);
    std::optional<MediaError> setUp(bool sharedMemory);
    void nameWindowPixmap();
    void fillPool();
    void noteDamage(const QRect &area);
    bool readCursorImage();
    bool pointerChanged(QPoint pointer, bool newImage);
    std::shared_ptr<Segment> takeSegment();
    std::shared_ptr<Segment> makeSegment(QSize size) const;
    void giveBack(std::shared_ptr<Segment> segment);
    bool startGrab(Pending &pending, bool readsPointer);
    unsigned requestPicture(const Segment &segment);
    bool receivePicture(Segment &segment, void *reply);
    bool received(Pending &pending);
    bool decidedByPointer(Pending &pending, bool changed);
    void blendCursor(Segment &segment, QPoint sourceOnRoot);
    SampleBufferRef frameOf(std::shared_ptr<Segment> segment, MediaTime time, MediaTime interval);

    Display *m_display;
    CaptureFilter m_filter;
    CaptureConfiguration m_configuration;
    Notice m_notice;
    unsigned long m_drawable = 0;      // the root, or the window's named pixmap
    unsigned long m_damage = 0;
    QRect m_source;                    // grabbed pixels: root coordinates, or the window's own
    QPoint m_sourceOnRoot;             // where those pixels are on the root
    int m_damageEvent = 0;
    int m_fixesEvent = 0;
    bool m_hasShm = false;
    bool m_damaged = false; // damage in the source since the last tick
    bool m_damageToClear = false;
    bool m_dirty = true; // a change not yet grabbed
    bool m_cursorChanged = true;
    QPoint m_pointer{-1, -1};
    unsigned long m_cursorSerial = 0;
    std::vector<quint32> m_cursorPixels;
    QRect m_cursor;                    // size and hot spot (as the position)
    std::shared_ptr<Pool> m_pool;
    std::deque<Pending> m_pending;     // deadlines not yet delivered, oldest first
    long m_skipped = 0;
    long m_roundTrips = 0;
};

} // namespace tavrix::platform
