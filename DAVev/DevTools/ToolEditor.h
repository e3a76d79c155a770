#pragma once

#include <QWidget>

class QPlainTextEdit;
class QTextDocument;

namespace tavrix::devtools {

// The multi-line editor box of the JSON and crypto tools: monospaced text on a rounded
// surface with a hairline, a placeholder while empty; Tab types a tab.
class ToolEditor : public QWidget {
    Q_OBJECT
public:
    explicit ToolEditor(const QString &placeholder, QWidget *parent = nullptr);

    // The text exactly as typed, line breaks as "\n" (toPlainText would turn U+00A0 into a space).
    QString text() const;
    void setText(const QString &text);
    QPlainTextEdit &editor() const { return *m_editor; }

    static QString rawText(const QTextDocument &document);

signals:
    void textChanged();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPlainTextEdit *m_editor;
};

} // namespace tavrix::devtools
