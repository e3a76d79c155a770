#include "DAVev/Authenticator/AuthSecretLine.h"

#include "DAVev/Panel/ToolField.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace tavrix {

AuthSecretLine::AuthSecretLine(const QFont &font, Qt::Alignment alignment, QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setAlignment(alignment);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(font);
    ToolField::applyInk(*this);
    setFocusPolicy(Qt::ClickFocus);
}

void AuthSecretLine::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    QClipboard *clipboard = QApplication::clipboard();
    if (!hasSelectedText() || !clipboard->supportsSelection())
        return;
    auto *data = new QMimeData;
    data->setText(selectedText());
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    clipboard->setMimeData(data, QClipboard::Selection);
}

} // namespace tavrix
