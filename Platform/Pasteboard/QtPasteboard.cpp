#include "Platform/Pasteboard/QtPasteboard.h"

#include "Platform/Desktop/XcbAtom.h"
#include "Platform/Desktop/XcbReply.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopedValueRollback>

#include <xcb/xcb.h>

namespace tavrix::platform {

namespace {

const QMimeData *offered(const QClipboard &clipboard)
{
    return clipboard.mimeData(QClipboard::Clipboard);
}

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

QtPasteboard::QtPasteboard(QObject *parent) : Pasteboard(parent), m_clipboard(*QGuiApplication::clipboard())
{
    if (xcb_connection_t *connection = x11Connection())
        m_clipboardAtom = internAtom(connection, "CLIPBOARD");
    connect(&m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard || m_writing)
            return;
        // Qt also reports the X server's notice of our own clear, and an earlier owner's exit
        // that is read only after our write replaced its offer: neither brought new content.
        if (const auto owner = currentOwner(); owner && (*owner == XCB_NONE || *owner == m_ownWindow))
            return;
        countChange();
    });
}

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

QStringList QtPasteboard::formats() const
{
    const QMimeData *mime = offered(m_clipboard);
    return mime ? mime->formats() : QStringList{};
}

std::optional<QString> QtPasteboard::text() const
{
    const QMimeData *mime = offered(m_clipboard);
    if (!mime)
        return std::nullopt;
    // Owners that offer only a charset-qualified text type still convert to plain text.
    const QString text = mime->text();
    if (text.isEmpty() && !mime->hasText())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> QtPasteboard::data(const QString &format) const
{
    const QMimeData *mime = offered(m_clipboard);
    if (!mime || !mime->hasFormat(format))
        return std::nullopt;
    return mime->data(format);
}

std::optional<QImage> QtPasteboard::image() const
{
    const QMimeData *mime = offered(m_clipboard);
    if (!mime)
        return std::nullopt;
    // While the offer is our own, Qt hands back the data we wrote, which holds the PNG bytes
    // but not Qt's own image form that another owner's offer is converted to.
    if (!mime->hasImage() && mime->hasFormat(png)) {
        QImage decoded = QImage::fromData(mime->data(png), "PNG");
        return decoded.isNull() ? std::nullopt : std::optional<QImage>(std::move(decoded));
    }
    if (!mime->hasImage())
        return std::nullopt;
    QImage picture = qvariant_cast<QImage>(mime->imageData());
    if (picture.isNull())
        return std::nullopt;
    return picture;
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
