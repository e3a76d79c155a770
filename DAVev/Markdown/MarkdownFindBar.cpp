#include "DAVev/Markdown/MarkdownFindBar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MDToolButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr int findFieldWidth = 220;

QPushButton *findBarButton(const QString &key)
{
    auto *button = new QPushButton(L(key));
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
    hide();
}

MarkdownFindBar::~MarkdownFindBar()
{
    disconnect(m_following);
}

QWidget *MarkdownFindBar::makeFindRow()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_find = new QLineEdit;
    m_find->setPlaceholderText(L(QStringLiteral("md.find.placeholder")));
    m_find->setFixedWidth(findFieldWidth);
    m_find->setClearButtonEnabled(true);
    m_find->installEventFilter(this);
    connect(m_find, &QLineEdit::textEdited, this, [this] { search(true); });
    m_count = new QLabel;
    m_count->setFont(PanelText::font(11, QFont::Normal));
    const MDToolButton::Style small{22, 22, 6, false};
    m_previous = new MDToolButton(small, QStringLiteral("chevron.up"), m_scheduler);
    m_next = new MDToolButton(small, QStringLiteral("chevron.down"), m_scheduler);
    m_previous->setToolTip(L(QStringLiteral("md.find.previous")));
    m_next->setToolTip(L(QStringLiteral("md.find.next")));
    connect(m_previous, &QAbstractButton::clicked, this, &MarkdownFindBar::previous);
    connect(m_next, &QAbstractButton::clicked, this, &MarkdownFindBar::next);
    m_done = findBarButton(QStringLiteral("md.find.done"));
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
    m_replace->setPlaceholderText(L(QStringLiteral("md.find.replacePlaceholder")));
    m_replace->setFixedWidth(findFieldWidth);
    m_replaceOne = findBarButton(QStringLiteral("md.find.replace"));
    m_replaceAll = findBarButton(QStringLiteral("md.find.replaceAll"));
    connect(m_replaceOne, &QPushButton::clicked, this, &MarkdownFindBar::replaceCurrent);
    connect(m_replaceAll, &QPushButton::clicked, this, &MarkdownFindBar::replaceAll);
    line->addWidget(m_replace);
    line->addWidget(m_replaceOne);
    line->addWidget(m_replaceAll);
    line->addStretch();
    return row;
}

void MarkdownFindBar::setTextEdit(QPlainTextEdit *edit)
{
    if (isVisible())
        dismiss();
    m_edit = edit;
}

void MarkdownFindBar::open()
{
    if (!m_edit)
        return;
    if (!isVisible()) {
        m_replaceRow->setVisible(!m_edit->isReadOnly());
        show();
        // The edit's own signal: it follows the document the edit shows, which a long new text replaces.
        m_following = connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { search(false); });
    }
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
    search(true);
}

void MarkdownFindBar::dismiss()
{
    disconnect(m_following);
    m_matches.clear();
    hide();
    if (!m_edit)
        return;
    m_edit->setExtraSelections({});
    m_edit->setFocus(Qt::OtherFocusReason);
}

void MarkdownFindBar::search(bool select)
{
    m_matches.clear();
    const QString query = m_find->text();
    if (m_edit && !query.isEmpty()) {
        QTextDocument *document = m_edit->document();
        QTextCursor found = document->find(query, 0);
        while (!found.isNull() && found.hasSelection()) {
            m_matches.append({found.selectionStart(), found.selectionEnd()});
            found = document->find(query, found.selectionEnd());
        }
    }
    mark();
    if (!select || !m_edit || m_matches.isEmpty())
        return;
    const int caret = m_edit->textCursor().selectionStart();
    const auto after = std::find_if(m_matches.begin(), m_matches.end(), [caret](const Match &match) { return match.start >= caret; });
    selectMatch(after == m_matches.end() ? 0 : after - m_matches.begin());
}

void MarkdownFindBar::mark()
{
    if (m_find->text().isEmpty())
        m_count->clear();
    else if (m_matches.isEmpty())
        m_count->setText(L(QStringLiteral("md.find.none")));
    else
        m_count->setText(Lp(QStringLiteral("md.find.count"), qint64(m_matches.size())));
    if (!m_edit)
        return;
    QList<QTextEdit::ExtraSelection> marks;
    for (const Match &match : std::as_const(m_matches)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_edit->document());
        mark.cursor.setPosition(match.start);
        mark.cursor.setPosition(match.end, QTextCursor::KeepAnchor);
        mark.format.setBackground(PanelInk::withOpacity(PanelInk::warning(), 0.35));
        marks.append(mark);
    }
    m_edit->setExtraSelections(marks);
}

void MarkdownFindBar::selectMatch(qsizetype index)
{
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(m_matches[index].start);
    cursor.setPosition(m_matches[index].end, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
}

std::optional<qsizetype> MarkdownFindBar::selectedMatch() const
{
    const QTextCursor cursor = m_edit->textCursor();
    const Match selected{cursor.selectionStart(), cursor.selectionEnd()};
    const qsizetype index = m_matches.indexOf(selected);
    return index < 0 ? std::nullopt : std::optional(index);
}

void MarkdownFindBar::next()
{
    if (!m_edit || m_matches.isEmpty())
        return;
    const int start = m_edit->textCursor().selectionStart();
    const auto after = std::find_if(m_matches.begin(), m_matches.end(), [start](const Match &match) { return match.start > start; });
    selectMatch(after == m_matches.end() ? 0 : after - m_matches.begin());
}

void MarkdownFindBar::previous()
{
    if (!m_edit || m_matches.isEmpty())
        return;
    const int start = m_edit->textCursor().selectionStart();
    for (qsizetype i = m_matches.size() - 1; i >= 0; --i) {
        if (m_matches[i].start < start)
            return selectMatch(i);
    }
    selectMatch(m_matches.size() - 1);
}

void MarkdownFindBar::replaceCurrent()
{
    if (!m_edit || m_edit->isReadOnly())
        return;
    if (!selectedMatch())
        return next();
    m_edit->textCursor().insertText(m_replace->text());
    search(true);
}

void MarkdownFindBar::replaceAll()
{
    if (!m_edit || m_edit->isReadOnly() || m_matches.isEmpty())
        return;
    const QList<Match> matches = m_matches;
    QTextCursor cursor(m_edit->document());
    cursor.beginEditBlock();
    for (qsizetype i = matches.size() - 1; i >= 0; --i) {
        cursor.setPosition(matches[i].start);
        cursor.setPosition(matches[i].end, QTextCursor::KeepAnchor);
        cursor.insertText(m_replace->text());
    }
    cursor.endEditBlock();
    search(false);
}

bool MarkdownFindBar::eventFilter(QObject *watched, QEvent *event)
{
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
