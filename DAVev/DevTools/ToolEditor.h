#pragma once

#include "DAVev/DevTools/Engine/DevResult.h"

#include <QWidget>

#include <optional>

namespace tavrix {
class WrapTextEdit;
}

namespace tavrix::devtools {

// The multi-line editor box of the JSON and crypto tools: monospaced text on a rounded
// surface with a hairline, a placeholder while empty; Tab types a tab. It takes texts of
// megabytes, on one line or many. With a bound it refuses a paste or drop that would pass it,
// and says which.
class ToolEditor : public QWidget {
    Q_OBJECT
public:
    explicit ToolEditor(const QString &placeholder, QWidget *parent = nullptr);

    // The text exactly as typed, line breaks as "\n".
    const QString &text() const;
    void setText(const QString &text);
    WrapTextEdit &editor() const { return *m_editor; }
    void setBound(TextBound bound) { m_bound = bound; }

signals:
    void textChanged();
    // A paste or drop was not taken: the text would have passed the bound named here.
    void refused(const tavrix::DevMessage &message);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool admits(qsizetype from, qsizetype to, const QString &inserted);

    WrapTextEdit *m_editor;
    std::optional<TextBound> m_bound;
};

} // namespace tavrix::devtools
