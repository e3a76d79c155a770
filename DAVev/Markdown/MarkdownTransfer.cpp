#include "DAVev/Markdown/MarkdownTransfer.h"

#include "DAVev/Core/FileList.h"
#include "DAVev/Panel/PanelTextEdit.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMimeData>

namespace tavrix {

const QStringList MarkdownTransfer::imageExtensions{
    QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("webp"),
    QStringLiteral("bmp"),  QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("heic"), QStringLiteral("svg"),
};

namespace {

QList<QString> imagePaths(const QList<QUrl> &urls)
{
    QList<QString> paths;
    for (const QUrl &url : urls)
        if (url.isLocalFile() && MarkdownTransfer::imageExtensions.contains(QFileInfo(url.path()).suffix().toLower()))
            paths.append(url.toLocalFile());
    return paths;
}

std::optional<QByteArray> encodedPng(const std::optional<QImage> &image)
{
    if (!image || image->isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

} // namespace

MarkdownTransfer MarkdownTransfer::fromPasteboard(const platform::PasteboardContents &contents)
{
    MarkdownTransfer transfer{contents.text(), imagePaths(FileList::read(contents)), contents.data(platform::Pasteboard::png)};
    if (!transfer.png)
        transfer.png = encodedPng(contents.image());
    return transfer;
}

QStringList MarkdownTransfer::pasteboardFormats()
{
    return FileList::formats() << platform::Pasteboard::plainText << platform::Pasteboard::png << platform::Pasteboard::anyImage;
}

QList<QString> MarkdownTransfer::imageFilesOf(const QMimeData &mime)
{
    QList<QUrl> urls = FileList::fromUriList(mime.data(FileList::uriListFormat));
    if (urls.isEmpty())
        urls = FileList::fromGnomeCopiedFiles(mime.data(FileList::gnomeCopiedFilesFormat));
    return imagePaths(urls);
}

QStringList MarkdownTransfer::mimeFormats()
{
    return {FileList::uriListFormat, FileList::gnomeCopiedFilesFormat, platform::Pasteboard::png, PanelTextEdit::imageFormat};
}

MarkdownTransfer MarkdownTransfer::fromMime(const QMimeData &mime)
{
    MarkdownTransfer transfer{mime.hasText() ? std::optional(mime.text()) : std::nullopt, imageFilesOf(mime), std::nullopt};
    if (mime.hasFormat(platform::Pasteboard::png))
        transfer.png = mime.data(platform::Pasteboard::png);
    else if (mime.hasImage())
        transfer.png = encodedPng(qvariant_cast<QImage>(mime.imageData()));
    return transfer;
}

std::optional<QString> MarkdownTransfer::link(const QString &selected) const
{
    if (selected.isEmpty() || !text)
        return std::nullopt;
    const QString address = text->trimmed();
    if (address.contains(u' ') || address.contains(u'\n'))
        return std::nullopt;
    if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://"))
        && !address.startsWith(QLatin1String("mailto:")))
        return std::nullopt;
    return u'[' + selected + QStringLiteral("](") + address + u')';
}

} // namespace tavrix
