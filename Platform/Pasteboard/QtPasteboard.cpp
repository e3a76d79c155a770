#include "Platform/Pasteboard/QtPasteboard.h"

#include "Platform/Desktop/XcbAtom.h"
#include "Platform/Desktop/XcbReply.h"
#include "Platform/Pasteboard/SelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScopedValueRollback>

#include <xcb/xcb.h>

namespace tavrix::platform {

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

QtPasteboard::QtPasteboard(QObject *parent) : Pasteboard(parent), m_clipboard(*QGuiApplication::clipboard())
{
    if (xcb_connection_t *connection = x11Connection()) {
        m_clipboardAtom = internAtom(connection, "CLIPBOARD");
        m_reader = std::make_unique<SelectionReader>();
    }
    connect(&m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard || m_writing)
            return;
        // Qt also reports the X server's notice of our own clear, and an earlier owner's exit
        // that is read only after our write replaced its offer: neither brought new content. A
        // copy in one of our own text fields is our window's offer too, but new.
        const auto owner = currentOwner();
        if (owner && *owner == XCB_NONE)
            return;
        const bool ours = owner && *owner == m_ownWindow;
        if (ours && m_clipboard.mimeData(QClipboard::Clipboard) == m_counted)
            return;
        m_counted = ours ? m_clipboard.mimeData(QClipboard::Clipboard) : nullptr;
        countChange();
    });
}

QtPasteboard::~QtPasteboard() = default;

std::optional<std::uint32_t> QtPasteboard::currentOwner() const
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || m_clipboardAtom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto reply = adoptReply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_clipboardAtom), nullptr));
    if (!reply)
        return std::nullopt;
    return reply->owner;
}

void QtPasteboard::countChange()
{
    ++m_changeCount;
    emit changed();
}

bool QtPasteboard::isOffered() const
{
    if (const auto owner = currentOwner())
        return *owner != XCB_NONE;
    const QMimeData *mime = m_clipboard.mimeData(QClipboard::Clipboard);
    return mime && !mime->formats().isEmpty();
}

void QtPasteboard::read(const Request &request, const QObject *context, std::function<void(const Reading &)> done)
{
    Reading reading;
    reading.changeCount = m_changeCount;
    const auto deliver = [context = QPointer(context), done = std::move(done)](const Reading &reading) {
        if (context)
            done(reading);
    };
    // Our own offer is in memory: asking for it through the display server would have this
    // thread serve it to the reader, in pieces for a long text.
    const bool ours = request.selection == Selection::primary ? m_clipboard.ownsSelection() : m_clipboard.ownsClipboard();
    if (!m_reader || ours) {
        reading = readInProcess(request);
        reading.changeCount = m_changeCount;
        QMetaObject::invokeMethod(this, [deliver, reading] { deliver(reading); }, Qt::QueuedConnection);
        return;
    }
    m_reader->read(request, [this, deliver, reading](Reading::Outcome outcome, PasteboardContents contents) mutable {
        reading.outcome = outcome;
        reading.contents = std::move(contents);
        QMetaObject::invokeMethod(this, [deliver, reading] { deliver(reading); }, Qt::QueuedConnection);
    });
}

Pasteboard::Reading QtPasteboard::readInProcess(const Request &request) const
{
    Reading reading;
    const QMimeData *mime = m_clipboard.mimeData(request.selection == Selection::primary ? QClipboard::Selection : QClipboard::Clipboard);
    if (!mime)
        return reading;
    reading.outcome = Reading::Outcome::held;
    reading.contents.formats = mime->formats();
    for (const QString &format : request.formats) {
        if (request.fetchedEnough && request.fetchedEnough(reading.contents))
            break;
        if (format == plainText && mime->hasText())
            reading.contents.fetched.insert(format, mime->text().toUtf8());
        else if (format == anyImage && mime->hasFormat(png))
            reading.contents.fetched.insert(png, mime->data(png));
        else if (mime->hasFormat(format))
            reading.contents.fetched.insert(format, mime->data(format));
    }
    return reading;
}

void QtPasteboard::write(const Offer &offer)
{
    auto *mime = new QMimeData;
    if (offer.text)
        mime->setText(*offer.text);
    for (const auto &[format, bytes] : offer.items)
        mime->setData(format, bytes);
    if (offer.png)
        mime->setData(png, *offer.png);
    {
        const QScopedValueRollback writing(m_writing, true);
        m_clipboard.setMimeData(mime, QClipboard::Clipboard);
    }
    m_counted = mime;
    // Qt offers all our writes from one window of its own.
    if (const auto owner = currentOwner(); owner && *owner != XCB_NONE)
        m_ownWindow = *owner;
    countChange();
}

void QtPasteboard::clear()
{
    {
        const QScopedValueRollback writing(m_writing, true);
        m_clipboard.clear(QClipboard::Clipboard);
    }
    countChange();
}

} // namespace tavrix::platform
