#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace tavrix {

// An editor's text apart from how it is shown, with its undo history. Line breaks are "\n"
// only: text that comes in has its "\r\n", "\r" and Unicode line and paragraph separators
// turned into "\n".
class PlainTextModel : public QObject {
    Q_OBJECT
public:
    // Where the caret and the other end of the selection stand, in UTF-16 units.
    struct Selection {
        qsizetype anchor = 0;
        qsizetype caret = 0;
        bool operator==(const Selection &) const = default;
    };

    using QObject::QObject;

    const QString &text() const { return m_text; }
    // A new text outside history, which starts afresh.
    void setText(const QString &text);
    // Puts `inserted` in place of the units from `from` to `to` as one undoable step, which a
    // typed character joins when it follows the typing before it. `before` comes back at undo.
    // Returns the caret after the insertion.
    qsizetype replace(qsizetype from, qsizetype to, const QString &inserted, Selection before, bool typed = false);

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    // The selection to show after the step was taken back or made again; nothing when there was none.
    std::optional<Selection> undo();
    std::optional<Selection> redo();

    static QString withNewlines(QString text);

signals:
    // The units from `from` to `from + removed` became `added` units.
    void changed(qsizetype from, qsizetype removed, qsizetype added);
    void reset();

private:
    struct Step {
        qsizetype from = 0;
        QString removed;
        QString inserted;
        Selection before;
        bool typed = false;
    };

    void apply(qsizetype from, qsizetype removedLength, const QString &inserted);

    QString m_text;
    std::vector<Step> m_done;
    std::vector<Step> m_undone;
};

} // namespace tavrix
