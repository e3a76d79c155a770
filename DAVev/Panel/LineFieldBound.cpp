#include "DAVev/Panel/LineFieldBound.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/TextBound.h"

#include <QLineEdit>
#include <QToolTip>

namespace tavrix {

void LineFieldBound::apply(QLineEdit &field)
{
    const qsizetype limit = TextBound::plainTextField.lineLength;
    field.setMaxLength(int(limit));
    // Also when a key is typed into a full field: no field here has a validator or a mask.
    QObject::connect(&field, &QLineEdit::inputRejected, &field, [&field, limit] {
        QToolTip::showText(field.mapToGlobal(QPoint(0, field.height())), Lp("editor.cut", limit), &field);
    });
}

} // namespace tavrix
