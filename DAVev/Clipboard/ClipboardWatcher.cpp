#include "DAVev/Clipboard/ClipboardWatcher.h"

#include "DAVev/Clipboard/ClipboardStore.h"
#include "Platform/Pasteboard/Pasteboard.h"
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
    capture();
}

bool ClipboardWatcher::isConcealed(const platform::Pasteboard &pasteboard, const QStringList &formats)
{
    for (const QString &type : concealedTypes)
        if (formats.contains(type))
            return true;
    return formats.contains(passwordManagerHint) && pasteboard.data(passwordManagerHint) == QByteArray("secret");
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

void ClipboardWatcher::capture()
{
    const QStringList formats = m_pasteboard.formats();
    if (isConcealed(m_pasteboard, formats))
        return;
    const auto isText = [](const QString &format) { return format.startsWith(platform::Pasteboard::plainText); };
    if (std::any_of(formats.cbegin(), formats.cend(), isText)) {
        const std::optional<QString> text = m_pasteboard.text();
        if (text && !QStringView(*text).trimmed().isEmpty()) {
            if (!holdsSecretLink(*text))
                m_store.addText(*text);
            return;
        }
    }
    if (const auto format = pictureFormat(formats))
        if (const auto bytes = m_pasteboard.data(*format))
            m_store.addImage(*bytes);
}

} // namespace tavrix
