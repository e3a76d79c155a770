#pragma once

#include "DAVev/DevTools/Engine/DevResult.h"

#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QTextDocument;

namespace tavrix::devtools {

// The multi-line editor box of the JSON and crypto tools: monospaced text on a rounded
// surface with a hairline, a placeholder while empty; Tab types a tab. With a bound it refuses a
// paste or drop that would pass it, and says which.
class ToolEditor : public QWidget {
    Q_OBJECT
public:
    explicit ToolEditor(const QString &placeholder, QWidget *parent = nullptr);

    // The text exactly as typed, line breaks as "\n" (toPlainText would turn U+00A0 into a space).
    QString text() const;
    void setText(const QString &text);
    QPlainTextEdit &editor() const { return *m_editor; }
    void setBound(TextBound bound) { m_bound = bound; }

    static QString rawText(const QTextDocument &document);

signals:
    void textChanged();
    // A paste or drop was not taken: the text would have passed the bound named here.
    void refused(const tavrix::DevMessage &message);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool admits(const QString &inserted);

    QPlainTextEdit *m_editor;
    std::optional<TextBound> m_bound;
};

} // namespace tavrix::devtools
