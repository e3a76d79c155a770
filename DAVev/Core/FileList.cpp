#include "DAVev/Core/FileList.h"

#include "Platform/Pasteboard/Pasteboard.h"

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

QList<QUrl> FileList::read(const platform::Pasteboard &pasteboard)
{
    if (!pasteboard.formats().contains(uriListFormat))
        return {};
    return fromUriList(pasteboard.data(uriListFormat).value_or(QByteArray()));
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
