#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>

#include <optional>

namespace tavrix::test {

namespace text_fit {

inline QString nameOf(const QWidget &widget, const QString &text)
{
    const QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
    return name + QStringLiteral(" \"") + text.left(60) + QStringLiteral("\"");
}

// What a label needs at its width: one line's advance, or the wrapped height.
inline std::optional<QString> labelFault(const QLabel &label)
{
    const QString text = label.text();
    if (text.isEmpty() || !label.pixmap().isNull())
        return std::nullopt;
    const QRect contents = label.contentsRect();
    if (label.wordWrap()) {
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height() + 1)
            return QStringLiteral("wraps to %1 px in a height of %2").arg(needed).arg(label.height());
        return std::nullopt;
    }
    int advance = 0;
    if (Qt::mightBeRichText(text) && label.textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        advance = qCeil(document.idealWidth());
    } else {
        for (const QString &line : text.split(QLatin1Char('\n')))
            advance = std::max(advance, label.fontMetrics().horizontalAdvance(line));
    }
    if (advance > contents.width() + 1)
        return QStringLiteral("needs %1 px in a width of %2").arg(advance).arg(contents.width());
    return std::nullopt;
}
} // namespace text_fit

// The texts under `root` that do not fit where they are shown, each as
// "<object name or class> \"<text>\": <how>": a one-line label wider than its contents, a
// wrapping label taller than its height, a label or button that reaches out of its parent.
// Only shown widgets count; `root` must be shown and laid out.
inline QStringList cutTexts(const QWidget &root)
{
    QStringList cut;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        QString text;
        std::optional<QString> fault;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            text = label->text();
            fault = text_fit::labelFault(*label);
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            text = button->text();
            if (!text.isEmpty() && button->sizeHint().width() > button->width() + 1)
                fault = QStringLiteral("needs %1 px in a width of %2").arg(button->sizeHint().width()).arg(button->width());
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        // A text whose parent shows only part of it is cut even when the widget itself is wide enough.
        const QWidget *parent = widget->parentWidget();
        if (!fault && parent && widget->width() > 0 && !parent->rect().contains(widget->geometry().adjusted(1, 1, -1, -1)))
            fault = QStringLiteral("reaches out of its parent (%1,%2 %3x%4 in %5x%6)")
                        .arg(widget->x()).arg(widget->y()).arg(widget->width()).arg(widget->height())
                        .arg(parent->width()).arg(parent->height());
        if (fault)
            cut << text_fit::nameOf(*widget, text) + QStringLiteral(": ") + *fault;
    }
    return cut;
}

} // namespace tavrix::test
