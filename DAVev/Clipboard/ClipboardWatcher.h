#pragma once

#include "DAVev/Core/ArrivalOrder.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>
#include <QStringList>

namespace tavrix::platform {
class Scheduler;
} // namespace tavrix::platform

namespace tavrix {

class ClipboardStore;

// Hands each new copy, text or picture, to the history, unless its owner marked it concealed,
// transient or sensitive, or it holds an authenticator link, which carries its secret in the
// clear. A change of the clipboard posts one read to the next main-queue turn, into which
// changes arriving before it fold; the read starts only when the change count moved past the
// last one seen or written by us. Reads answer later and in any order; what they bring reaches
// the history in the order the copies were made. No timer runs: nothing happens while nothing
// is copied. Main thread only.
class ClipboardWatcher : public QObject {
    Q_OBJECT
public:
    // Formats that mark an offer as not to be recorded.
    static const QStringList concealedTypes;
    // Set by password managers on their copies, with the data "secret".
    static inline const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

    // What is on the clipboard now is never recorded.
    ClipboardWatcher(platform::Pasteboard &pasteboard, ClipboardStore &store, platform::Scheduler &scheduler,
                     QObject *parent = nullptr);

    // Copies made while stopped are skipped.
    void start();
    void stop();
    bool isWatching() const { return m_watching; }

    int lastChangeCount() const { return m_lastChangeCount; }
    // After a write of our own, so that it is not recorded.
    void setLastChangeCount(int count) { m_lastChangeCount = count; }

    // The formats to fetch for `isConcealed`.
    static QStringList concealmentFormats();
    static bool isConcealed(const platform::PasteboardContents &contents);
    // Holds an "otpauth://" or "otpauth-migration://" link, in any letter case, anywhere: a link
    // among other words or lines gives its secret away as well, and so does one carried
    // percent-encoded inside another address (a QR chart's, say).
    static bool holdsSecretLink(QStringView text);

private:
    void changed();
    void read();
    void captured(ArrivalOrder::Ticket ticket, const platform::Pasteboard::Reading &reading);
    void capturePicture(ArrivalOrder::Ticket ticket, int changeCount);

    platform::Pasteboard &m_pasteboard;
    ClipboardStore &m_store;
    platform::Scheduler &m_scheduler;
    int m_lastChangeCount;
    bool m_watching = false;
    platform::TimerHandle m_pendingRead;
    ArrivalOrder m_arrivals;
};

} // namespace tavrix
