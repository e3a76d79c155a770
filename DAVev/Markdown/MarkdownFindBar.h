#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrix {

namespace platform {
class Scheduler;
}
class MDToolButton;
class QtTextBuffer;

// The find bar under the source text: case-insensitive plain-text search as the user types,
// the matches in and near the view marked, the first at or after the caret selected and
// scrolled to, with the count of all. Return and Ctrl+G step forward, with Shift backward,
// wrapping around; Replace and Replace All are one undo step each. Escape or Done hides it and
// gives the text the focus.
class MarkdownFindBar : public QWidget {
    Q_OBJECT
public:
    struct Match {
        int start;
        int end;
        bool operator==(const Match &) const = default;
    };

    MarkdownFindBar(platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~MarkdownFindBar() override;

    // The source pane's text view and its buffer, whose text is searched; nothing opens without them.
    void setTextEdit(QPlainTextEdit *edit, QtTextBuffer *buffer);
    // Shows the bar, or focuses it when shown, with the query selected.
    void open();
    void dismiss();

    const QList<Match> &matches() const { return m_matches; }
    QLineEdit &findField() const { return *m_find; }
    QLineEdit &replaceField() const { return *m_replace; }
    QLabel &countLabel() const { return *m_count; }
    QPushButton &replaceButton() const { return *m_replaceOne; }
    QPushButton &replaceAllButton() const { return *m_replaceAll; }
    QPushButton &doneButton() const { return *m_done; }

    void next();
    void previous();
    void replaceCurrent();
    void replaceAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followLanguage();
    QWidget *makeFindRow();
    QWidget *makeReplaceRow();
    // Finds every match in the buffer's text, and shows their count and marks.
    void search();
    // Searches again only when the text changed since; marks again in any case.
    void refresh();
    // Selects the first match at or after the selection's start, or the first of all.
    void selectNearCaret();
    void selectMatch(qsizetype index);
    std::optional<qsizetype> selectedMatch() const;
    void mark();
    // Where the view's top left corner is in the text.
    qsizetype topPosition() const;
    void stopFollowing();
    // Where `position` of the searched text goes once every match is replaced by a text of
    // `replacement` units.
    qsizetype afterReplacing(qsizetype position, qsizetype replacement) const;

    platform::Scheduler &m_scheduler;
    QPointer<QPlainTextEdit> m_edit;
    QPointer<QtTextBuffer> m_buffer;
    QList<QMetaObject::Connection> m_following;
    QString m_searched; // the text the matches are in
    QList<Match> m_matches;
    qsizetype m_markedTop = -1; // the view's top when it was last marked
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
    QLabel *m_count = nullptr;
    MDToolButton *m_previous = nullptr;
    MDToolButton *m_next = nullptr;
    QPushButton *m_replaceOne = nullptr;
    QPushButton *m_replaceAll = nullptr;
    QPushButton *m_done = nullptr;
    QWidget *m_replaceRow = nullptr;
};

} // namespace tavrix
