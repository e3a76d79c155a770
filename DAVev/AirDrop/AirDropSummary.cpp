#include "DAVev/AirDrop/AirDropSummary.h"

#include "DAVev/Core/L10n.h"

namespace tavrix {

AirDropSummary AirDropSummary::of(const AirDropService::ClipboardPreview &preview)
{
    using Kind = AirDropService::ClipboardPreview::Kind;
    switch (preview.kind) {
    case Kind::files: {
        const QString first = preview.files.constFirst().fileName();
        return {L(QStringLiteral("airdrop.kind.files"), int(preview.files.size())),
                preview.files.size() > 1 ? first + QStringLiteral(" …") : first};
    }
    case Kind::image:
        return {L(QStringLiteral("airdrop.kind.image")),
                QStringLiteral("%1 × %2").arg(preview.image.width()).arg(preview.image.height())};
    case Kind::text: {
        // A concealed copy is a secret: not one of its characters is shown.
        const QString detail = preview.concealed ? L(QStringLiteral("airdrop.concealed"))
                                                 : QString(preview.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(textDetailLength);
        return {L(QStringLiteral("airdrop.kind.text")), detail};
    }
    case Kind::empty: break;
    }
    return {};
}

AirDropSummary AirDropSummary::of(const QVariantList &items)
{
    AirDropService::ClipboardPreview preview;
    for (const QVariant &item : items) {
        if (item.typeId() == QMetaType::QUrl)
            preview.files << item.toUrl();
        else if (item.typeId() == QMetaType::QImage && preview.image.isNull())
            preview.image = item.value<QImage>();
        else if (const auto text = AirDropService::textOf(item); text && preview.text.isEmpty()) {
            preview.text = *text;
            preview.concealed = item.typeId() != QMetaType::QString;
        }
    }
    using Kind = AirDropService::ClipboardPreview::Kind;
    preview.kind = !preview.files.isEmpty() ? Kind::files
                   : !preview.image.isNull() ? Kind::image
                   : !preview.text.isEmpty() ? Kind::text
                                             : Kind::empty;
    return of(preview);
}

} // namespace tavrix
