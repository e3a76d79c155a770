#include "DAVev/Clipboard/ClipboardWatcher.h"

#include "DAVev/Clipboard/ClipboardStore.h"
#include "Platform/Runtime/Scheduler.h"

#include <QImageReader>
#include <QPointer>

#include <algorithm>

namespace tavrix {

namespace {

// The offered picture format to record: PNG first, else the first one Qt can decode.
std::optional<QString> pictureFormat(const QStringList &formats)
{
    if (formats.contains(platform::Pasteboard::png))
        return platform::Pasteboard::png;
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString &format : formats)
        if (readable.contains(format.toLatin1()))
            return format;
    return std::nullopt;
}

} // namespace

QStringList ClipboardWatcher::concealmentFormats()
{
    return {passwordManagerHint};
}

const QStringList ClipboardWatcher::concealedTypes = {
    QStringLiteral("org.nspasteboard.ConcealedType"),
    QStringLiteral("org.nspasteboard.TransientType"),
    QStringLiteral("com.apple.is-sensitive"),
};

ClipboardWatcher::ClipboardWatcher(platform::Pasteboard &pasteboard, ClipboardStore &store, platform::Scheduler &scheduler,
                                   QObject *parent)
    : QObject(parent), m_pasteboard(pasteboard), m_store(store), m_scheduler(scheduler), m_lastChangeCount(pasteboard.changeCount())
{
}

void ClipboardWatcher::start()
{
    stop();
    m_lastChangeCount = m_pasteboard.changeCount();
    connect(&m_pasteboard, &platform::Pasteboard::changed, this, &ClipboardWatcher::changed);
    m_watching = true;
}

void ClipboardWatcher::stop()
{
    disconnect(&m_pasteboard, nullptr, this, nullptr);
    m_pendingRead.cancel();
    m_watching = false;
}

void ClipboardWatcher::changed()
{
    if (m_pendingRead.isValid() && !m_pendingRead.isCancelled())
        return;
    m_pendingRead = m_scheduler.post([self = QPointer(this)] {
        if (self)
            self->read();
    });
}

void ClipboardWatcher::read()
{
    m_pendingRead = {};
    const int count = m_pasteboard.changeCount();
    if (count == m_lastChangeCount)
        return;
    m_lastChangeCount = count;
    const ArrivalOrder::Ticket ticket = m_arrivals.take();
    // The text of an offer marked secret never comes into this process.
    m_pasteboard.read({platform::Pasteboard::Selection::clipboard, concealmentFormats() << platform::Pasteboard::plainText, &isConcealed},
                      this, [this, ticket](const platform::Pasteboard::Reading &reading) { captured(ticket, reading); });
}

bool ClipboardWatcher::isConcealed(const platform::PasteboardContents &contents)
{
    for (const QString &type : concealedTypes)
        if (contents.formats.contains(type))
            return true;
    return contents.formats.contains(passwordManagerHint) && contents.data(passwordManagerHint) == QByteArray("secret");
}

bool ClipboardWatcher::holdsSecretLink(QStringView text)
{
    const auto holds = [](QStringView seen) {
        return seen.contains(u"otpauth://", Qt::CaseInsensitive) || seen.contains(u"otpauth-migration://", Qt::CaseInsensitive);
    };
    if (holds(text))
        return true;
    // A link inside another address (a QR chart's, say) may be encoded more than once.
    QString seen = text.toString();
    for (int round = 0; round < 4 && seen.contains(u'%'); ++round) {
        const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(seen.toUtf8()));
        if (decoded == seen)
            break;
        if (holds(decoded))
            return true;
        seen = decoded;
    }
    return false;
}

// The text wins over a picture offered beside it, which is then never fetched.
void ClipboardWatcher::captured(ArrivalOrder::Ticket ticket, const platform::Pasteboard::Reading &reading)
{
    const platform::PasteboardContents &contents = reading.contents;
    if (reading.outcome != platform::Pasteboard::Reading::Outcome::held || isConcealed(contents)) {
        m_arrivals.fulfil(ticket, {});
        return;
    }
    if (const std::optional<QString> text = contents.text(); text && !QStringView(*text).trimmed().isEmpty()) {
        if (holdsSecretLink(*text))
            m_arrivals.fulfil(ticket, {});
        else
            m_arrivals.fulfil(ticket, [this, text] { m_store.addText(*text); });
        return;
    }
    if (!pictureFormat(contents.formats)) {
        m_arrivals.fulfil(ticket, {});
        return;
    }
    capturePicture(ticket, reading.changeCount);
}

// A picture read after the clipboard changed again belongs to that change, which has a read of its own.
void ClipboardWatcher::capturePicture(ArrivalOrder::Ticket ticket, int changeCount)
{
    m_pasteboard.read({platform::Pasteboard::Selection::clipboard, {platform::Pasteboard::anyImage}}, this,
                      [this, ticket, changeCount](const platform::Pasteboard::Reading &reading) {
                          const auto picture = reading.contents.picture();
                          if (reading.changeCount != changeCount || !picture) {
                              m_arrivals.fulfil(ticket, {});
                              return;
                          }
                          m_arrivals.fulfil(ticket, [this, bytes = picture->second] { m_store.addImage(bytes); });
                      });
}

} // namespace tavrix
