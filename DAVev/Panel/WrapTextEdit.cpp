#include "DAVev/Panel/WrapTextEdit.h"

#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelTextEdit.h"
#include "DAVev/Panel/TextPaste.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// What a key types: printable text, and never a chord of Control with a letter.
bool typesText(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.isEmpty() || !text.front().isPrint())
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return modifiers != Qt::ControlModifier && modifiers != (Qt::ControlModifier | Qt::ShiftModifier);
}

struct Movement {
    QKeySequence::StandardKey key;
    bool keepAnchor;
};

} // namespace

WrapTextEdit::WrapTextEdit(QWidget *parent) : QAbstractScrollArea(parent), m_layout(font(), tabStop)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    connect(&m_model, &PlainTextModel::changed, this, &WrapTextEdit::followChange);
    connect(&m_model, &PlainTextModel::reset, this, [this] {
        m_caret = m_anchor = 0;
        m_goalX.reset();
        relayout();
        verticalScrollBar()->setValue(0);
        emit textChanged();
    });
    relayout();
}

void WrapTextEdit::setText(const QString &text)
{
    m_model.setText(text);
}

void WrapTextEdit::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    viewport()->update();
}

QString WrapTextEdit::selectedText() const
{
    return text().sliced(selectionStart(), selectionEnd() - selectionStart());
}

void WrapTextEdit::select(qsizetype anchor, qsizetype caret)
{
    m_anchor = std::clamp<qsizetype>(anchor, 0, text().size());
    moveCaret(std::clamp<qsizetype>(caret, 0, text().size()), true);
}

void WrapTextEdit::undo()
{
    if (const auto shown = m_model.undo())
        select(shown->anchor, shown->caret);
}

void WrapTextEdit::redo()
{
    if (const auto shown = m_model.redo())
        select(shown->anchor, shown->caret);
}

void WrapTextEdit::copy() const
{
    if (selectionStart() != selectionEnd())
        QGuiApplication::clipboard()->setText(selectedText());
}

void WrapTextEdit::cut()
{
    copy();
    replaceSelection({});
}

// The owner answers later: the text goes where the selection is then.
void WrapTextEdit::paste()
{
    TextPaste::read(*this, platform::Pasteboard::Selection::clipboard, {platform::Pasteboard::plainText},
                    [this](const platform::PasteboardContents &contents) {
                        insertText(contents.text().value_or(QString()), selectionStart(), selectionEnd());
                    });
}

void WrapTextEdit::insertOffered(const QMimeData *offer, qsizetype from, qsizetype to)
{
    if (!offer)
        return;
    const std::unique_ptr<QMimeData> held = PanelTextEdit::hold(*offer);
    insertText(held->hasText() ? held->text() : QString(), from, to);
}

void WrapTextEdit::insertText(const QString &inserted, qsizetype from, qsizetype to)
{
    from = std::min(from, text().size());
    to = std::min(to, text().size());
    if (inserted.isEmpty() || (m_admits && !m_admits(from, to, inserted)))
        return;
    m_anchor = from;
    m_caret = to;
    replaceSelection(inserted);
}

void WrapTextEdit::replaceSelection(const QString &inserted, bool typed)
{
    const qsizetype caret = m_model.replace(selectionStart(), selectionEnd(), inserted, selection(), typed);
    moveCaret(caret, false);
}

void WrapTextEdit::erase(qsizetype to)
{
    if (selectionStart() != selectionEnd()) {
        replaceSelection({});
        return;
    }
    const qsizetype from = std::min(m_caret, to);
    const qsizetype caret = m_model.replace(from, std::max(m_caret, to), {}, selection());
    moveCaret(caret, false);
}

// Positions after the change move with it; one inside what was removed lands after what came.
void WrapTextEdit::followChange(qsizetype from, qsizetype removed, qsizetype added)
{
    m_layout.update(text(), from, removed, added);
    const auto moved = [&](qsizetype position) {
        if (position >= from + removed)
            return position + added - removed;
        return position > from ? from + added : position;
    };
    m_caret = moved(m_caret);
    m_anchor = moved(m_anchor);
    updateScrollRange();
    viewport()->update();
    emit textChanged();
}

// The scroll bar's room is kept whether it shows or not, so that its coming and going never
// lays a long text out again.
qreal WrapTextEdit::textWidth() const
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return std::max(1, contentsRect().width() - bar - 2 * margin);
}

qsizetype WrapTextEdit::visibleRows() const
{
    return std::max<qsizetype>(1, qsizetype((viewport()->height() - 2 * margin) / m_layout.lineHeight()));
}

void WrapTextEdit::relayout()
{
    m_layout.relayout(text(), textWidth());
    updateScrollRange();
    viewport()->update();
}

void WrapTextEdit::updateScrollRange()
{
    QScrollBar &bar = *verticalScrollBar();
    bar.setPageStep(int(visibleRows()));
    bar.setRange(0, int(std::max<qsizetype>(0, m_layout.rowCount() - visibleRows())));
}

void WrapTextEdit::ensureCaretVisible()
{
    QScrollBar &bar = *verticalScrollBar();
    const qsizetype row = m_layout.rowOf(m_caret);
    if (row < bar.value())
        bar.setValue(int(row));
    else if (row >= bar.value() + visibleRows())
        bar.setValue(int(row - visibleRows() + 1));
}

void WrapTextEdit::moveCaret(qsizetype position, bool keepAnchor, bool keepGoal)
{
    m_caret = position;
    if (!keepAnchor)
        m_anchor = position;
    if (!keepGoal)
        m_goalX.reset();
    ensureCaretVisible();
    viewport()->update();
    updateMicroFocus();
}

qsizetype WrapTextEdit::characterStep(qsizetype from, int direction) const
{
    const QString &all = text();
    if (direction > 0)
        return from < all.size() ? from + m_layout.glyphAt(all, from, 0).units : from;
    if (from <= 0)
        return 0;
    return from >= 2 && all[from - 1].isLowSurrogate() && all[from - 2].isHighSurrogate() ? from - 2 : from - 1;
}

qsizetype WrapTextEdit::wordStep(qsizetype from, int direction) const
{
    const QString &all = text();
    if (direction > 0) {
        while (from < all.size() && !isWordCharacter(all[from]))
            ++from;
        while (from < all.size() && isWordCharacter(all[from]))
            ++from;
        return from;
    }
    while (from > 0 && !isWordCharacter(all[from - 1]))
        --from;
    while (from > 0 && isWordCharacter(all[from - 1]))
        --from;
    return from;
}

qsizetype WrapTextEdit::rowMove(int rows) const
{
    const qsizetype target = m_layout.rowOf(m_caret) + rows;
    if (target < 0)
        return 0;
    if (target >= m_layout.rowCount())
        return text().size();
    return m_layout.positionAt(text(), target, m_goalX.value_or(m_layout.xOf(text(), m_caret)));
}

bool WrapTextEdit::movementKey(QKeyEvent &event)
{
    static const Movement movements[] = {
        {QKeySequence::MoveToNextChar, false},          {QKeySequence::SelectNextChar, true},
        {QKeySequence::MoveToPreviousChar, false},      {QKeySequence::SelectPreviousChar, true},
        {QKeySequence::MoveToNextWord, false},          {QKeySequence::SelectNextWord, true},
        {QKeySequence::MoveToPreviousWord, false},      {QKeySequence::SelectPreviousWord, true},
        {QKeySequence::MoveToNextLine, false},          {QKeySequence::SelectNextLine, true},
        {QKeySequence::MoveToPreviousLine, false},      {QKeySequence::SelectPreviousLine, true},
        {QKeySequence::MoveToNextPage, false},          {QKeySequence::SelectNextPage, true},
        {QKeySequence::MoveToPreviousPage, false},      {QKeySequence::SelectPreviousPage, true},
        {QKeySequence::MoveToStartOfLine, false},       {QKeySequence::SelectStartOfLine, true},
        {QKeySequence::MoveToEndOfLine, false},         {QKeySequence::SelectEndOfLine, true},
        {QKeySequence::MoveToStartOfDocument, false},   {QKeySequence::SelectStartOfDocument, true},
        {QKeySequence::MoveToEndOfDocument, false},     {QKeySequence::SelectEndOfDocument, true},
    };
    const auto found = std::find_if(std::begin(movements), std::end(movements),
                                    [&](const Movement &movement) { return event.matches(movement.key); });
    if (found == std::end(movements))
        return false;
    const QString &all = text();
    const bool collapsing = !found->keepAnchor && m_anchor != m_caret;
    const int page = int(visibleRows());
    qsizetype to = m_caret;
    bool vertical = false;
    switch (found->key) {
    case QKeySequence::MoveToNextChar:
        to = collapsing ? selectionEnd() : characterStep(m_caret, 1);
        break;
    case QKeySequence::SelectNextChar:
        to = characterStep(m_caret, 1);
        break;
    case QKeySequence::MoveToPreviousChar:
        to = collapsing ? selectionStart() : characterStep(m_caret, -1);
        break;
    case QKeySequence::SelectPreviousChar:
        to = characterStep(m_caret, -1);
        break;
    case QKeySequence::MoveToNextWord:
    case QKeySequence::SelectNextWord:
        to = wordStep(m_caret, 1);
        break;
    case QKeySequence::MoveToPreviousWord:
    case QKeySequence::SelectPreviousWord:
        to = wordStep(m_caret, -1);
        break;
    case QKeySequence::MoveToNextLine:
    case QKeySequence::SelectNextLine:
        to = rowMove(1);
        vertical = true;
        break;
    case QKeySequence::MoveToPreviousLine:
    case QKeySequence::SelectPreviousLine:
        to = rowMove(-1);
        vertical = true;
        break;
    case QKeySequence::MoveToNextPage:
    case QKeySequence::SelectNextPage:
        to = rowMove(page);
        vertical = true;
        break;
    case QKeySequence::MoveToPreviousPage:
    case QKeySequence::SelectPreviousPage:
        to = rowMove(-page);
        vertical = true;
        break;
    case QKeySequence::MoveToStartOfLine:
    case QKeySequence::SelectStartOfLine:
        to = all.lastIndexOf(u'\n', m_caret - 1) + 1;
        break;
    case QKeySequence::MoveToEndOfLine:
    case QKeySequence::SelectEndOfLine: {
        const qsizetype nextBreak = all.indexOf(u'\n', m_caret);
        to = nextBreak < 0 ? all.size() : nextBreak;
        break;
    }
    case QKeySequence::MoveToStartOfDocument:
    case QKeySequence::SelectStartOfDocument:
        to = 0;
        break;
    default:
        to = all.size();
        break;
    }
    if (vertical && !m_goalX)
        m_goalX = m_layout.xOf(all, m_caret);
    moveCaret(to, found->keepAnchor, vertical);
    return true;
}

bool WrapTextEdit::standardKey(QKeyEvent &event)
{
    if (event.matches(QKeySequence::Undo))
        undo();
    else if (event.matches(QKeySequence::Redo))
        redo();
    else if (event.matches(QKeySequence::Copy))
        copy();
    else if (event.matches(QKeySequence::Cut))
        cut();
    else if (event.matches(QKeySequence::Paste))
        paste();
    else if (event.matches(QKeySequence::SelectAll))
        selectAll();
    else if (event.matches(QKeySequence::DeleteStartOfWord))
        erase(wordStep(m_caret, -1));
    else if (event.matches(QKeySequence::DeleteEndOfWord))
        erase(wordStep(m_caret, 1));
    else if (event.matches(QKeySequence::Delete))
        erase(characterStep(m_caret, 1));
    else if (event.key() == Qt::Key_Backspace && !(event.modifiers() & Qt::ControlModifier))
        erase(characterStep(m_caret, -1));
    else
        return false;
    return true;
}

void WrapTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (standardKey(*event) || movementKey(*event))
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        replaceSelection(QStringLiteral("\n"));
    else if (event->key() == Qt::Key_Tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        replaceSelection(QStringLiteral("\t"), true);
    else if (typesText(*event))
        replaceSelection(event->text(), true);
    else
        event->ignore();
}

bool WrapTextEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto &key = static_cast<QKeyEvent &>(*event);
        // Editing keys stay with the editor, before any shortcut of the window takes them.
        if (typesText(key) || key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cut)
            || key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo)
            || key.matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    // Tab types a tab rather than moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto &key = static_cast<QKeyEvent &>(*event);
        if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(&key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void WrapTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            m_anchor = std::clamp<qsizetype>(m_caret + event->replacementStart(), 0, text().size());
            m_caret = std::clamp<qsizetype>(m_anchor + event->replacementLength(), 0, text().size());
        }
        replaceSelection(event->commitString(), true);
    }
    m_preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant WrapTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The text around the caret, within its line, stands for the surrounding text; only that
    // much is searched for the line's ends, however long the line.
    constexpr qsizetype around = 512;
    const QString &all = text();
    const qsizetype windowStart = std::max<qsizetype>(0, m_caret - around);
    const qsizetype windowEnd = std::min(all.size(), m_caret + around);
    const qsizetype from = windowStart + QStringView(all).sliced(windowStart, m_caret - windowStart).lastIndexOf(u'\n') + 1;
    const qsizetype lineEnd = QStringView(all).sliced(m_caret, windowEnd - m_caret).indexOf(u'\n');
    const qsizetype to = lineEnd < 0 ? windowEnd : m_caret + lineEnd;
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle:
        return QRectF(caretRect(m_caret).translated(viewport()->pos()));
    case Qt::ImCursorPosition:
        return int(m_caret - from);
    case Qt::ImAnchorPosition:
        return int(std::clamp(m_anchor, from, to) - from);
    case Qt::ImSurroundingText:
        return all.sliced(from, to - from);
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

QRect WrapTextEdit::caretRect(qsizetype position) const
{
    const qsizetype row = m_layout.rowOf(position) - verticalScrollBar()->value();
    const qreal x = m_layout.xOf(text(), position);
    return QRect(margin + int(std::lround(x)), margin + int(row * m_layout.lineHeight()), 1, int(m_layout.lineHeight()));
}

qsizetype WrapTextEdit::positionAt(const QPoint &point) const
{
    const qsizetype row = verticalScrollBar()->value() + qsizetype(std::floor((point.y() - margin) / m_layout.lineHeight()));
    if (row < 0)
        return 0;
    if (row >= m_layout.rowCount())
        return text().size();
    return m_layout.positionAt(text(), row, point.x() - margin);
}

std::unique_ptr<QMenu> WrapTextEdit::contextMenu()
{
    auto menu = std::make_unique<PanelMenu>(this);
    const bool selected = selectionStart() != selectionEnd();
    // Qt's own texts, as its text fields show them; the panels' menus mark no mnemonics.
    const auto add = [&menu](const char *text, bool enabled, std::function<void()> act) {
        QAction *action = menu->addAction(QCoreApplication::translate("QWidgetTextControl", text).remove(u'&'));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu.get(), std::move(act));
    };
    add("&Undo", m_model.canUndo(), [this] { undo(); });
    add("&Redo", m_model.canRedo(), [this] { redo(); });
    menu->addSeparator();
    add("Cu&t", selected, [this] { cut(); });
    add("&Copy", selected, [this] { copy(); });
    // Whether the clipboard holds text is known only by reading its offer, which the paste does.
    add("&Paste", true, [this] { paste(); });
    add("Delete", selected, [this] { replaceSelection(QString()); });
    menu->addSeparator();
    add("Select All", !text().isEmpty(), [this] { selectAll(); });
    return menu;
}

void WrapTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    contextMenu()->exec(event->globalPos());
}

void WrapTextEdit::mousePressEvent(QMouseEvent *event)
{
    const qsizetype position = positionAt(event->position().toPoint());
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        TextPaste::read(*this, platform::Pasteboard::Selection::primary, {platform::Pasteboard::plainText},
                        [this, position](const platform::PasteboardContents &contents) {
                            insertText(contents.text().value_or(QString()), position, position);
                        });
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_selecting = true;
    moveCaret(position, event->modifiers() & Qt::ShiftModifier);
}

void WrapTextEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        moveCaret(positionAt(event->position().toPoint()), true);
}

void WrapTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        offerPrimary();
    }
}

void WrapTextEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype position = positionAt(event->position().toPoint());
    select(wordStep(std::min(position + 1, text().size()), -1), wordStep(position, 1));
    offerPrimary();
}

void WrapTextEdit::offerPrimary() const
{
    if (QGuiApplication::clipboard()->supportsSelection() && selectionStart() != selectionEnd())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void WrapTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WrapTextEdit::dragMoveEvent(QDragMoveEvent *event)
{
    m_dropCaret = positionAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void WrapTextEdit::dropEvent(QDropEvent *event)
{
    m_dropCaret = -1;
    const qsizetype position = positionAt(event->position().toPoint());
    insertOffered(event->mimeData(), position, position);
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void WrapTextEdit::focusInEvent(QFocusEvent *event)
{
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void WrapTextEdit::focusOutEvent(QFocusEvent *event)
{
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void WrapTextEdit::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_layout.setFont(font());
        relayout();
    }
}

void WrapTextEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (textWidth() != m_layout.width())
        relayout();
    else
        updateScrollRange();
}

void WrapTextEdit::scrollContentsBy(int, int)
{
    viewport()->update();
}

void WrapTextEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const qreal lineHeight = m_layout.lineHeight();
    if (text().isEmpty() && m_preedit.isEmpty() && !m_placeholder.isEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin), Qt::TextWrapAnywhere, m_placeholder);
    }
    const qsizetype top = verticalScrollBar()->value();
    qsizetype row = top;
    for (qreal y = margin; row < m_layout.rowCount() && y < viewport()->height(); ++row, y += lineHeight)
        paintRow(painter, row, y);
    m_painted = {top, row};
    if (!hasFocus() && m_dropCaret < 0)
        return;
    const QRect caret = caretRect(m_dropCaret >= 0 ? m_dropCaret : m_caret);
    if (!m_preedit.isEmpty()) {
        const QRectF box(caret.left(), caret.top(), QFontMetricsF(font()).horizontalAdvance(m_preedit), lineHeight);
        painter.fillRect(box, palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(box.bottomLeft() - QPointF(0, lineHeight - m_layout.ascent()), m_preedit);
        painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
        return;
    }
    painter.fillRect(caret, palette().color(QPalette::Text));
}

// Runs of the row are drawn at the places the layout gives them, split at tabs and at the
// selection's ends.
void WrapTextEdit::paintRow(QPainter &painter, qsizetype row, qreal y) const
{
    const QString &all = text();
    const qsizetype start = m_layout.rowStart(row);
    const qsizetype end = m_layout.rowEnd(all, row);
    const qsizetype selected[] = {selectionStart(), selectionEnd()};
    const qreal baseline = y + m_layout.ascent();
    const auto draw = [&](qsizetype from, qsizetype to, qreal left, qreal right) {
        const bool inSelection = from >= selected[0] && from < selected[1];
        if (inSelection)
            painter.fillRect(QRectF(margin + left, y, right - left, m_layout.lineHeight()), palette().color(QPalette::Highlight));
        if (all[from] == u'\t')
            return;
        painter.setPen(palette().color(inSelection ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(QPointF(margin + left, baseline), all.sliced(from, to - from));
    };
    qsizetype runStart = start;
    qreal runLeft = 0;
    qreal x = 0;
    for (qsizetype i = start; i < end;) {
        const WrapLayout::Glyph glyph = m_layout.glyphAt(all, i, x);
        const bool splits = all[i] == u'\t' || (i > runStart && (all[runStart] == u'\t' || i == selected[0] || i == selected[1]));
        if (splits && i > runStart) {
            draw(runStart, i, runLeft, x);
            runStart = i;
            runLeft = x;
        }
        x += glyph.width;
        i += glyph.units;
    }
    if (end > runStart)
        draw(runStart, end, runLeft, x);
}

} // namespace tavrix
