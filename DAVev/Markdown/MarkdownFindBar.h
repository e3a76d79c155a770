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

// The find bar under the source text: case-insensitive plain-text search as the user types,
// every match marked, the first at or after the caret selected and scrolled to, with the
// count. Return and Ctrl+G step forward, with Shift backward, wrapping around; Replace and
// Replace All are one undo step each. Escape or Done hides it and gives the text the focus.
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

    // The source pane's text view; nothing opens without one.
    void setTextEdit(QPlainTextEdit *edit);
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
    QWidget *makeFindRow();
    QWidget *makeReplaceRow();
    // Finds every match; with `select`, selects the first at or after the selection's start.
    void search(bool select);
    void selectMatch(qsizetype index);
    std::optional<qsizetype> selectedMatch() const;
    void mark();

    platform::Scheduler &m_scheduler;
    QPointer<QPlainTextEdit> m_edit;
    QMetaObject::Connection m_following;
    QList<Match> m_matches;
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
