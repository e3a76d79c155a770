#include "DAVev/Panel/PanelTextEdit.h"

#include <QImage>
#include <QMimeData>
#include <QTextCursor>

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
    if (held.hasText() && !admits(held.text()))
        return;
    QPlainTextEdit::insertFromMimeData(&held);
}

bool PanelTextEdit::admits(const QString &inserted)
{
    if (!m_bound)
        return true;
    const QTextCursor cursor = textCursor();
    const auto excess = m_bound->excessAfter(boundedText(), cursor.selectionStart(), cursor.selectionEnd(), inserted);
    if (excess && m_onRefused)
        m_onRefused(*excess);
    return !excess;
}

} // namespace tavrix
