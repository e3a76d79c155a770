#include "Platform/Pasteboard/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tavrix::platform {

namespace {

const QMimeData *offered(const QClipboard &clipboard)
{
    return clipboard.mimeData(QClipboard::Clipboard);
}

} // namespace

QtPasteboard::QtPasteboard(QObject *parent) : Pasteboard(parent), m_clipboard(*QGuiApplication::clipboard())
{
    connect(&m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        ++m_changeCount;
        emit changed();
    });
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
    if (!mime || !mime->hasImage())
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
    m_clipboard.setMimeData(mime, QClipboard::Clipboard);
}

void QtPasteboard::clear()
{
    m_clipboard.clear(QClipboard::Clipboard);
}

} // namespace tavrix::platform
