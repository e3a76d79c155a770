#include "DAVev/Markdown/MarkdownFindBar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Markdown/MDToolButton.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"
#include "Platform/Runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

namespace {

constexpr int findFieldWidth = 220;

// The matches QTextDocument::find gives one after another, from the text alone: case ignored,
// a no-break space in the text read as a space, none across a line's end.
QList<MarkdownFindBar::Match> matchesIn(const QString &text, const QString &query)
{
    QList<MarkdownFindBar::Match> matches;
    const auto endsLine = [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; };
    if (query.isEmpty() || std::any_of(query.cbegin(), query.cend(), endsLine))
        return matches;
    QString haystack = text;
    if (haystack.contains(QChar::Nbsp))
        haystack.replace(QChar::Nbsp, u' ');
    for (qsizetype at = haystack.indexOf(query, 0, Qt::CaseInsensitive); at >= 0;
         at = haystack.indexOf(query, at + query.size(), Qt::CaseInsensitive))
        matches.append({int(at), int(at + query.size())});
    return matches;
}

QPushButton *findBarButton()
{
    auto *button = new QPushButton;
    button->setFont(PanelText::font(12, QFont::Normal));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

MarkdownFindBar::MarkdownFindBar(platform::Scheduler &scheduler, QWidget *parent) : QWidget(parent), m_scheduler(scheduler)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 6, 10, 6);
    stack->setSpacing(6);
    stack->addWidget(makeFindRow());
    m_replaceRow = makeReplaceRow();
    stack->addWidget(m_replaceRow);
    auto *forward = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    auto *backward = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this);
    connect(forward, &QShortcut::activated, this, &MarkdownFindBar::next);
    connect(backward, &QShortcut::activated, this, &MarkdownFindBar::previous);
    followLanguage();
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, &MarkdownFindBar::followLanguage);
    hide();
}

// A window opened before a language change takes the new language as the panels do.
void MarkdownFindBar::followLanguage()
{
    m_find->setPlaceholderText(L(QStringLiteral("md.find.placeholder")));
    m_replace->setPlaceholderText(L(QStringLiteral("md.find.replacePlaceholder")));
    m_previous->setToolTip(L(QStringLiteral("md.find.previous")));
    m_next->setToolTip(L(QStringLiteral("md.find.next")));
    m_done->setText(L(QStringLiteral("md.find.done")));
    m_replaceOne->setText(L(QStringLiteral("md.find.replace")));
    m_replaceAll->setText(L(QStringLiteral("md.find.replaceAll")));
    if (!m_find->text().isEmpty())
        search();
}

MarkdownFindBar::~MarkdownFindBar()
{
    stopFollowing();
}

void MarkdownFindBar::stopFollowing()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_following))
        disconnect(connection);
    m_following.clear();
}

QWidget *MarkdownFindBar::makeFindRow()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_find = new QLineEdit;
    LineFieldBound::apply(*m_find);
    m_find->setFixedWidth(findFieldWidth);
    m_find->setClearButtonEnabled(true);
    m_find->installEventFilter(this);
    connect(m_find, &QLineEdit::textEdited, this, [this] {
        search();
        selectNearCaret();
    });
    m_count = new QLabel;
    m_count->setFont(PanelText::font(11, QFont::Normal));
    const MDToolButton::Style small{22, 22, 6, false};
    m_previous = new MDToolButton(small, QStringLiteral("chevron.up"), m_scheduler);
    m_next = new MDToolButton(small, QStringLiteral("chevron.down"), m_scheduler);
    connect(m_previous, &QAbstractButton::clicked, this, &MarkdownFindBar::previous);
    connect(m_next, &QAbstractButton::clicked, this, &MarkdownFindBar::next);
    m_done = findBarButton();
    connect(m_done, &QPushButton::clicked, this, &MarkdownFindBar::dismiss);
    line->addWidget(m_find);
    line->addWidget(m_previous);
    line->addWidget(m_next);
    line->addWidget(m_count);
    line->addStretch();
    line->addWidget(m_done);
    return row;
}

QWidget *MarkdownFindBar::makeReplaceRow()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_replace = new QLineEdit;
    LineFieldBound::apply(*m_replace);
    m_replace->setFixedWidth(findFieldWidth);
    m_replaceOne = findBarButton();
    m_replaceAll = findBarButton();
    connect(m_replaceOne, &QPushButton::clicked, this, &MarkdownFindBar::replaceCurrent);
    connect(m_replaceAll, &QPushButton::clicked, this, &MarkdownFindBar::replaceAll);
    line->addWidget(m_replace);
    line->addWidget(m_replaceOne);
    line->addWidget(m_replaceAll);
    line->addStretch();
    return row;
}

void MarkdownFindBar::setTextEdit(QPlainTextEdit *edit, QtTextBuffer *buffer)
{
    if (isVisible())
        dismiss();
    if (m_edit)
        m_edit->viewport()->removeEventFilter(this);
    m_edit = edit;
    m_buffer = buffer;
    if (m_edit)
        m_edit->viewport()->installEventFilter(this);
}

void MarkdownFindBar::open()
{
    if (!m_edit || !m_buffer)
        return;
    if (!isVisible()) {
        m_replaceRow->setVisible(!m_edit->isReadOnly());
        show();
        // The edit's own signals: they follow the document the edit shows, which a long new text
        // replaces. A fill's slices change the document alone: the marks follow them in. The
        // edit scrolls to its caret without a word from its scroll bar, but never without
        // asking for its viewport to be drawn.
        m_following = {connect(m_edit, &QPlainTextEdit::textChanged, this, &MarkdownFindBar::refresh),
                       connect(m_edit, &QPlainTextEdit::updateRequest, this, [this] {
                           if (topPosition() != m_markedTop)
                               mark();
                       })};
    }
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
    search();
    selectNearCaret();
}

void MarkdownFindBar::dismiss()
{
    stopFollowing();
    m_matches.clear();
    m_searched.clear();
    hide();
    if (!m_edit)
        return;
    m_edit->setExtraSelections({});
    m_edit->setFocus(Qt::OtherFocusReason);
}

void MarkdownFindBar::search()
{
    m_searched = m_buffer ? m_buffer->text() : QString();
    m_matches = matchesIn(m_searched, m_find->text());
    if (m_find->text().isEmpty())
        m_count->clear();
    else if (m_matches.isEmpty())
        m_count->setText(L(QStringLiteral("md.find.none")));
    else
        m_count->setText(Lp(QStringLiteral("md.find.count"), qint64(m_matches.size())));
    mark();
}

void MarkdownFindBar::refresh()
{
    if (m_buffer && m_buffer->text() != m_searched)
        search();
    else
        mark();
}

void MarkdownFindBar::selectNearCaret()
{
    if (!m_edit || m_matches.isEmpty())
        return;
    const int caret = m_edit->textCursor().selectionStart();
    const auto after = std::partition_point(m_matches.cbegin(), m_matches.cend(), [caret](const Match &match) { return match.start < caret; });
    selectMatch(after == m_matches.cend() ? 0 : after - m_matches.cbegin());
}

// Painting and editing cost grows with every mark the edit holds: only the matches within a
// visible height of the view are marked, and marked again as the view moves.
void MarkdownFindBar::mark()
{
    if (!m_edit || !m_buffer)
        return;
    const qsizetype top = m_markedTop = topPosition();
    const qsizetype bottom = m_edit->cursorForPosition(m_edit->viewport()->rect().bottomRight()).position();
    const qsizetype from = top - (bottom - top);
    const qsizetype to = std::min(bottom + (bottom - top), m_buffer->settledLength());
    const auto first = std::partition_point(m_matches.cbegin(), m_matches.cend(), [from](const Match &match) { return match.end <= from; });
    const auto last = std::partition_point(first, m_matches.cend(), [to](const Match &match) { return match.end <= to; });
    QTextEdit::ExtraSelection mark;
    mark.format.setBackground(PanelInk::withOpacity(PanelInk::warning(), 0.35));
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(last - first);
    for (auto match = first; match != last; ++match) {
        mark.cursor = QTextCursor(m_edit->document());
        mark.cursor.setPosition(match->start);
        mark.cursor.setPosition(match->end, QTextCursor::KeepAnchor);
        marks.append(mark);
    }
    m_edit->setExtraSelections(marks);
}

qsizetype MarkdownFindBar::topPosition() const
{
    return m_edit->cursorForPosition(m_edit->viewport()->rect().topLeft()).position();
}

void MarkdownFindBar::selectMatch(qsizetype index)
{
    m_buffer->select({m_matches[index].start, m_matches[index].end - m_matches[index].start});
    m_edit->ensureCursorVisible();
}

std::optional<qsizetype> MarkdownFindBar::selectedMatch() const
{
    const QTextCursor cursor = m_edit->textCursor();
    const Match selected{cursor.selectionStart(), cursor.selectionEnd()};
    const auto found = std::partition_point(m_matches.cbegin(), m_matches.cend(), [&selected](const Match &match) { return match.start < selected.start; });
    if (found == m_matches.cend() || *found != selected)
        return std::nullopt;
    return found - m_matches.cbegin();
}

void MarkdownFindBar::next()
{
    if (!m_edit || m_matches.isEmpty())
        return;
    const int start = m_edit->textCursor().selectionStart();
    const auto after = std::partition_point(m_matches.cbegin(), m_matches.cend(), [start](const Match &match) { return match.start <= start; });
    selectMatch(after == m_matches.cend() ? 0 : after - m_matches.cbegin());
}

void MarkdownFindBar::previous()
{
    if (!m_edit || m_matches.isEmpty())
        return;
    const int start = m_edit->textCursor().selectionStart();
    const auto before = std::partition_point(m_matches.cbegin(), m_matches.cend(), [start](const Match &match) { return match.start < start; });
    selectMatch(before == m_matches.cbegin() ? m_matches.size() - 1 : before - m_matches.cbegin() - 1);
}

void MarkdownFindBar::replaceCurrent()
{
    if (!m_edit || m_edit->isReadOnly())
        return;
    if (!selectedMatch())
        return next();
    m_buffer->replaceSelection(m_replace->text());
    refresh();
    selectNearCaret();
}

// One replacement of the stretch from the first match to the last, built as one string: a
// cursor's edit per match took seconds in a long text, and the stretch goes in by slices.
void MarkdownFindBar::replaceAll()
{
    if (!m_edit || m_edit->isReadOnly() || m_matches.isEmpty())
        return;
    const QString replacement = m_replace->text();
    const QStringView text(m_searched);
    const Match first = m_matches.first();
    QString stretch;
    stretch.reserve(afterReplacing(m_matches.last().end, replacement.size()) - first.start);
    qsizetype at = first.start;
    for (const Match &match : std::as_const(m_matches)) {
        stretch.append(text.sliced(at, match.start - at));
        stretch.append(replacement);
        at = match.end;
    }
    const QTextCursor caret = m_edit->textCursor();
    const TextBuffer::Range after{afterReplacing(caret.selectionEnd(), replacement.size()), 0};
    QScrollBar *bar = m_edit->verticalScrollBar();
    const int scroll = bar->value();
    m_buffer->replaceAndSelect({first.start, m_matches.last().end - first.start}, stretch, after);
    // The view stays where it was once the stretch is all in.
    const auto keepPlace = [bar = QPointer(bar), scroll] {
        if (bar)
            bar->setValue(std::clamp(scroll, bar->minimum(), bar->maximum()));
    };
    if (m_buffer->isFilling())
        connect(m_buffer, &TextBuffer::filled, this, keepPlace, Qt::SingleShotConnection);
    else
        keepPlace();
    refresh();
}

qsizetype MarkdownFindBar::afterReplacing(qsizetype position, qsizetype replacement) const
{
    // Each match that starts before it moves it; one it is inside takes it to the replacement's end.
    const auto passed = std::partition_point(m_matches.cbegin(), m_matches.cend(), [position](const Match &match) { return match.start < position; });
    const qsizetype count = passed - m_matches.cbegin();
    if (count == 0)
        return position;
    const Match &last = *(passed - 1);
    const qsizetype length = last.end - last.start;
    return std::max<qsizetype>(position, last.end) + count * (replacement - length);
}

bool MarkdownFindBar::eventFilter(QObject *watched, QEvent *event)
{
    // The other object watched is the edit's viewport, which may be going with the edit. The edit
    // lays its text out anew after the viewport's own handling.
    if (watched != m_find && event->type() == QEvent::Resize && isVisible()) {
        m_scheduler.post([self = QPointer(this)] {
            if (self && self->isVisible())
                self->mark();
        });
        return false;
    }
    if (watched == m_find && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            key->modifiers().testFlag(Qt::ShiftModifier) ? previous() : next();
            return true;
        }
    }
    return false;
}

void MarkdownFindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavrix
