#include "DAVev/Panel/PanelTextEdit.h"

#include <QImage>
#include <QMimeData>

namespace tavrix {

PanelTextEdit::PanelTextEdit(QWidget *parent) : QPlainTextEdit(parent) {}

std::unique_ptr<QMimeData> PanelTextEdit::hold(const QMimeData &offer, const QStringList &formats)
{
    auto held = std::make_unique<QMimeData>();
    const QStringList offered = offer.formats();
    if (offered.isEmpty())
        return held;
    if (offer.hasText()) {
        const QString text = offer.text();
        if (!text.isNull())
            held->setText(text);
    }
    for (const QString &format : formats) {
        if (format == imageFormat) {
            if (offer.hasImage())
                if (const QImage image = qvariant_cast<QImage>(offer.imageData()); !image.isNull())
                    held->setImageData(image);
        } else if (offered.contains(format)) {
            held->setData(format, offer.data(format));
        }
    }
    return held;
}

void PanelTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    const std::unique_ptr<QMimeData> held = hold(*source, heldFormats());
    if (!held->formats().isEmpty())
        insertHeld(*held);
}

void PanelTextEdit::insertHeld(const QMimeData &held)
{
    QPlainTextEdit::insertFromMimeData(&held);
}

} // namespace tavrix
