#include "DAVev/AirDrop/AirDropService.h"

#include "DAVev/AirDrop/NearbyDevicePicker.h"
#include "DAVev/Clipboard/ClipboardWatcher.h"
#include "DAVev/Core/FileList.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QFileInfo>
#include <QSysInfo>

namespace tavrix {

namespace {

// A file URL of another machine names nothing here.
bool isFileOfThisMachine(const QUrl &url)
{
    const QString host = url.host();
    return url.isLocalFile()
           && (host.isEmpty() || host == QLatin1String("localhost") || host == QSysInfo::machineHostName());
}

QList<QUrl> clipboardFiles(const platform::PasteboardContents &contents)
{
    QList<QUrl> files;
    for (const QUrl &url : FileList::read(contents))
        if (isFileOfThisMachine(url))
            files << url;
    return files;
}

QVariantList urlItems(const QList<QUrl> &urls)
{
    QVariantList items;
    for (const QUrl &url : urls)
        items << QVariant(url);
    return items;
}

} // namespace

AirDropService::AirDropService(PickerSource picker) : m_picker(std::move(picker)) {}

AirDropService::Refusal AirDropService::check(const QVariantList &items)
{
    if (items.isEmpty())
        return Refusal::empty;
    for (const QVariant &item : items) {
        if (item.typeId() == QMetaType::QImage && !item.value<QImage>().isNull())
            continue;
        if (textOf(item) && !textOf(item)->isEmpty())
            continue;
        if (item.typeId() != QMetaType::QUrl || !isFileOfThisMachine(item.toUrl()))
            return Refusal::notAFile;
        const QFileInfo file(item.toUrl().toLocalFile());
        if (file.isDir())
            return Refusal::folder;
        if (!file.isFile() || !file.isReadable())
            return Refusal::notAFile;
    }
    return Refusal::none;
}

bool AirDropService::send(const QVariantList &items, Done done)
{
    if (!m_picker || check(items) != Refusal::none)
        return false;
    m_picker().present(items, std::move(done));
    return true;
}

QStringList AirDropService::clipboardFormats()
{
    return FileList::formats() << platform::Pasteboard::anyImage << platform::Pasteboard::plainText
                               << ClipboardWatcher::concealmentFormats();
}

QVariantList AirDropService::smartCurrentItems(const platform::PasteboardContents &contents)
{
    const ClipboardPreview preview = clipboardPreview(contents);
    if (preview.kind == ClipboardPreview::Kind::files)
        return urlItems(preview.files);
    if (preview.kind == ClipboardPreview::Kind::image)
        return {QVariant(preview.image)};
    return {};
}

AirDropService::ClipboardPreview AirDropService::clipboardPreview(const platform::PasteboardContents &contents)
{
    ClipboardPreview preview;
    preview.files = clipboardFiles(contents);
    if (!preview.files.isEmpty()) {
        preview.kind = ClipboardPreview::Kind::files;
        return preview;
    }
    if (std::optional<QImage> image = contents.image(); image && !image->isNull()) {
        preview.kind = ClipboardPreview::Kind::image;
        preview.image = *image;
        return preview;
    }
    const QString text = contents.text().value_or(QString());
    if (!text.trimmed().isEmpty()) {
        preview.kind = ClipboardPreview::Kind::text;
        preview.text = text;
        preview.concealed = ClipboardWatcher::isConcealed(contents);
    }
    return preview;
}

std::optional<QString> AirDropService::textOf(const QVariant &item)
{
    if (item.typeId() == QMetaType::QString)
        return item.toString();
    if (item.metaType() == QMetaType::fromType<ConcealedText>())
        return item.value<ConcealedText>().text;
    return std::nullopt;
}

QVariantList AirDropService::clipboardItems(const platform::PasteboardContents &contents)
{
    const ClipboardPreview preview = clipboardPreview(contents);
    if (preview.kind == ClipboardPreview::Kind::text)
        return {preview.concealed ? QVariant::fromValue(ConcealedText{preview.text}) : QVariant(preview.text)};
    return smartCurrentItems(contents);
}

} // namespace tavrix
