#include "DAVev/Core/FileList.h"

#include "Platform/Pasteboard/PasteboardContents.h"

namespace tavrix {

QList<QUrl> FileList::fromUriList(const QByteArray &list)
{
    QList<QUrl> urls;
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
            urls << QUrl::fromEncoded(trimmed);
    }
    return urls;
}

QList<QUrl> FileList::fromGnomeCopiedFiles(const QByteArray &list)
{
    QList<QByteArray> lines = list.split('\n');
    const QByteArray operation = lines.isEmpty() ? QByteArray() : lines.takeFirst().trimmed();
    if (operation != "copy" && operation != "cut")
        return {};
    return fromUriList(lines.join('\n'));
}

QList<QUrl> FileList::read(const platform::PasteboardContents &contents)
{
    if (const auto list = contents.data(uriListFormat))
        return fromUriList(*list);
    if (const auto list = contents.data(gnomeCopiedFilesFormat))
        return fromGnomeCopiedFiles(*list);
    return {};
}

QList<std::pair<QString, QByteArray>> FileList::offerItems(const QList<QUrl> &urls)
{
    QByteArray uriList;
    QList<QByteArray> encoded;
    for (const QUrl &url : urls) {
        uriList += url.toEncoded() + "\r\n";
        encoded << url.toEncoded();
    }
    return {{uriListFormat, uriList}, {gnomeCopiedFilesFormat, "copy\n" + encoded.join('\n')}};
}

} // namespace tavrix
