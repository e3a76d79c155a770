#pragma once

#include "DAVev/Core/PlainTextModel.h"
#include "DAVev/Panel/WrapLayout.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QMenu;
class QMimeData;

namespace tavrix {

// A plain-text editor for texts of megabytes whatever their line lengths: its rows wrap
// anywhere (the width of each character is all it measures) and only the rows in view are
// shaped and drawn, so neither a paste nor a keystroke waits on the whole text. The text and
// its history live in a model of their own. A paste (Ctrl+V, Shift+Insert, a middle click) or
// a drop reads the offer once, as every editor of the app does.
class WrapTextEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Around the text, inside the viewport.
    static constexpr int margin = 4;
    static constexpr qreal tabStop = 80;

    explicit WrapTextEdit(QWidget *parent = nullptr);

    const QString &text() const { return m_model.text(); }
    // A new text, outside undo, with the caret at its start.
    void setText(const QString &text);
    QString placeholderText() const { return m_placeholder; }
    void setPlaceholderText(const QString &text);

    PlainTextModel::Selection selection() const { return {m_anchor, m_caret}; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_caret); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_caret); }
    QString selectedText() const;
    // Kept inside the text; the caret is scrolled into view.
    void select(qsizetype anchor, qsizetype caret);
    void selectAll() { select(0, text().size()); }

    void undo();
    void redo();
    void copy() const;
    void cut();
    void paste();

    // The right click's menu: the edits Qt's own text fields offer, in the panels' look.
    std::unique_ptr<QMenu> contextMenu();

    // Asked before a paste or a drop replaces the units from `from` to `to`: false keeps it out.
    void setInsertionCheck(std::function<bool(qsizetype from, qsizetype to, const QString &inserted)> check)
    {
        m_admits = std::move(check);
    }

    const WrapLayout &wrapLayout() const { return m_layout; }
    // The first row and the row after the last that the last paint drew.
    std::pair<qsizetype, qsizetype> paintedRows() const { return m_painted; }
    // Where the caret at `position` is drawn, in viewport coordinates.
    QRect caretRect(qsizetype position) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool standardKey(QKeyEvent &event);
    bool movementKey(QKeyEvent &event);
    // Replaces the selection by typing or by an edit command, as one undoable step.
    void replaceSelection(const QString &inserted, bool typed = false);
    // Deletes the selection, or else the units from the caret to `to`.
    void erase(qsizetype to);
    // Inserts the text an offer held in place of the units from `from` to `to`, if admitted.
    void insertOffered(const QMimeData *offer, qsizetype from, qsizetype to);
    void insertText(const QString &inserted, qsizetype from, qsizetype to);
    void moveCaret(qsizetype position, bool keepAnchor, bool keepGoal = false);
    qsizetype rowMove(int rows) const;
    qsizetype wordStep(qsizetype from, int direction) const;
    qsizetype characterStep(qsizetype from, int direction) const;
    qsizetype positionAt(const QPoint &point) const;
    void followChange(qsizetype from, qsizetype removed, qsizetype added);
    void relayout();
    void updateScrollRange();
    void ensureCaretVisible();
    qreal textWidth() const;
    qsizetype visibleRows() const;
    void paintRow(QPainter &painter, qsizetype row, qreal y) const;
    void offerPrimary() const;

    PlainTextModel m_model;
    WrapLayout m_layout;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    std::optional<qreal> m_goalX;
    QString m_placeholder;
    QString m_preedit;
    std::function<bool(qsizetype, qsizetype, const QString &)> m_admits;
    std::pair<qsizetype, qsizetype> m_painted{0, 0};
    bool m_selecting = false;
    qsizetype m_dropCaret = -1;
};

} // namespace tavrix
