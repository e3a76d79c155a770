#include "DAVev/Markdown/MarkdownSourceView.h"

#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "DAVev/Markdown/MarkdownFindBar.h"
#include "DAVev/Markdown/MarkdownHighlighter.h"
#include "DAVev/Markdown/MarkdownModel.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/MarkdownTextView.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "Platform/Runtime/Scheduler.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

// Only the text since a boundary that is certain is looked at (two ASCII characters other than a
// carriage return and its line feed always have one between them): finding every boundary of a
// long document took longer than replacing it.
bool isGraphemeBoundary(const QString &text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    constexpr qsizetype lookBack = 1024; // longer than any cluster but a contrived one
    const auto certain = [&text](qsizetype at) {
        return text[at - 1].unicode() < 0x80 && text[at].unicode() < 0x80 && !(text[at - 1] == u'\r' && text[at] == u'\n');
    };
    qsizetype from = position - 1;
    while (from > std::max<qsizetype>(0, position - lookBack) && !certain(from))
        --from;
    const qsizetype to = std::min(text.size(), position + 2);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    finder.setPosition(position - from);
    return finder.isAtBoundary();
}

// The source pane's colours: dark whatever the preview's theme.
const QColor sourceBackground = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
const QColor sourceText = QColor::fromRgbF(0.86f, 0.86f, 0.86f);

} // namespace

MarkdownSourceView::MarkdownSourceView(MarkdownModel &model, MarkdownSettings &settings, MDEditingBridge &bridge,
                                       MDLineChannel &s2p, MDLineChannel &p2s, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_model(model), m_settings(settings), m_s2p(s2p), m_p2s(p2s), m_scheduler(scheduler),
      m_text(new MarkdownTextView(this)), m_buffer(new QtTextBuffer(*m_text, scheduler)),
      m_findBar(new MarkdownFindBar(scheduler, this)), m_appliedRevision(model.sourceSnapshot().revision)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_text, 1);
    column->addWidget(m_findBar);
    m_findBar->setTextEdit(m_text, m_buffer);
    m_findBar->hide();
    m_text->setObjectName(QStringLiteral("markdownSource"));
    m_text->document()->setDocumentMargin(0);
    m_text->setPlainText(model.text());
    bridge.setTextBuffer(m_buffer);
    m_text->setBuffer(m_buffer);
    m_text->setOnImageFile([&model](const QString &path) { return model.saveImage(path); });
    m_text->setOnImageData([&model](const QByteArray &data, const QString &ext) { return model.saveImage(data, ext); });
    applyAppearance();

    followDocument(*m_text->document());
    connect(m_buffer, &QtTextBuffer::documentReplaced, this, &MarkdownSourceView::followDocument);
    connect(m_text, &QPlainTextEdit::textChanged, this, &MarkdownSourceView::forwardTextChange);
    connect(m_buffer, &TextBuffer::filled, this, &MarkdownSourceView::scheduleHighlight);
    connect(&model, &MarkdownModel::sourceSnapshotChanged, this, [this](const MarkdownSourceSnapshot &snapshot) {
        synchronize(snapshot);
    });
    connect(&model, &MarkdownModel::isOpeningChanged, m_text, &MarkdownTextView::setHolding);
    if (model.isOpening())
        m_text->setHolding(true);
    connect(m_text->verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownSourceView::reportScroll);
    // The edit moves its scroll bar with the bar's signals blocked when it scrolls to its caret
    // (Ctrl+End, a step of the find bar): the scroll of its viewport tells of those too.
    connect(m_text, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
        if (dy != 0)
            reportScroll();
    });
    // The channel announces its line before it raises its generation: look once both are set.
    connect(&p2s, &MDLineChannel::lineChanged, this, [this] {
        m_scheduler.post([self = QPointer(this)] {
            if (self)
                self->followRequest();
        });
    });
    connect(&settings, &MarkdownSettings::sourceFontSizeChanged, this, &MarkdownSourceView::applyAppearance);
    connect(&settings, &MarkdownSettings::sourceMonoChanged, this, &MarkdownSourceView::applyAppearance);
    connect(&settings, &MarkdownSettings::syntaxSchemeChanged, this, &MarkdownSourceView::scheduleHighlight);
    connect(&settings, &MarkdownSettings::accentHexChanged, this, &MarkdownSourceView::scheduleHighlight);
    scheduleHighlight();
}

MarkdownSourceView::~MarkdownSourceView() = default;

// A highlighted run keeps its colour as text is typed before it.
void MarkdownSourceView::followDocument(QTextDocument &document)
{
    connect(&document, &QTextDocument::contentsChange, this, [this, &document](int position, int removed, int added) {
        MarkdownHighlighter::shiftAfterEdit(document, position, removed, added, sourceText);
    });
}

void MarkdownSourceView::applyAppearance()
{
    m_text->setFont(m_settings.sourceFont());
    QPalette ink = m_text->palette();
    ink.setColor(QPalette::Base, sourceBackground);
    ink.setColor(QPalette::Window, sourceBackground);
    ink.setColor(QPalette::Text, sourceText);
    m_text->setPalette(ink);
    m_text->viewport()->setAutoFillBackground(true);
    setAutoFillBackground(true);
    QPalette pane = palette();
    pane.setColor(QPalette::Window, sourceBackground);
    setPalette(pane);
}

void MarkdownSourceView::forwardTextChange()
{
    if (m_applyingSnapshot)
        return;
    const QString text = m_buffer->text();
    if (text == m_model.text())
        return;
    m_model.setText(text);
    scheduleHighlight();
}

void MarkdownSourceView::scheduleHighlight()
{
    m_highlightWork.cancel();
    m_highlightWork = m_scheduler.after(highlightDelay, [self = QPointer(this)] {
        if (self)
            self->highlight();
    });
}

void MarkdownSourceView::highlight()
{
    // An input method's composition is left alone; the next edit asks again.
    const QTextLayout *layout = m_text->textCursor().block().layout();
    if (m_buffer->isFilling() || (layout && !layout->preeditAreaText().isEmpty()))
        return;
    MarkdownHighlighter::apply(*m_text->document(), m_buffer->text(), visibleHighlightRange(),
                               MarkdownSettings::rawValue(m_settings.syntaxScheme()), sourceText, m_settings.accentColor());
}

std::optional<MarkdownSourceView::Range> MarkdownSourceView::visibleHighlightRange() const
{
    const qsizetype length = m_text->document()->characterCount() - 1;
    if (length <= MarkdownHighlighter::wholeTextLimit)
        return std::nullopt;
    // The visible lines and one visible height of lines above and below them.
    const int height = m_text->viewport()->height();
    QTextBlock first = m_text->firstVisibleBlock();
    QTextBlock last = m_text->cursorForPosition(m_text->viewport()->rect().bottomLeft()).block();
    for (qreal above = 0; above < height && first.previous().isValid();) {
        first = first.previous();
        above += m_text->blockBoundingRect(first).height();
    }
    for (qreal below = 0; below < height && last.next().isValid();) {
        last = last.next();
        below += m_text->blockBoundingRect(last).height();
    }
    const qsizetype from = first.position();
    return Range{from, std::min<qsizetype>(length, last.position() + last.length()) - from};
}

bool MarkdownSourceView::synchronize(const MarkdownSourceSnapshot &snapshot)
{
    if (snapshot.revision == m_appliedRevision)
        return false;
    m_appliedRevision = snapshot.revision;
    m_applyingSnapshot = true;
    // What a paste still holds back goes in first: the replacement is measured against it.
    const Range selected = m_buffer->selection();
    const QString current = m_buffer->text();
    const int scroll = m_text->verticalScrollBar()->value();
    if (snapshot.text != current)
        m_buffer->setText(snapshot.text, rebasedSelection(selected, current, snapshot.text));
    m_applyingSnapshot = false;
    m_text->document()->clearUndoRedoStacks();
    scheduleHighlight();
    const auto restoreScroll = [bar = QPointer(m_text->verticalScrollBar()), scroll] {
        if (bar)
            bar->setValue(std::clamp(scroll, bar->minimum(), bar->maximum()));
    };
    restoreScroll();
    // A long text goes on going in: the place is kept again once it is all there.
    if (m_buffer->isFilling())
        connect(m_buffer, &TextBuffer::filled, this, restoreScroll, Qt::SingleShotConnection);
    return true;
}

MarkdownSourceView::Range MarkdownSourceView::rebasedSelection(Range old, const QString &oldText, const QString &newText)
{
    const qsizetype oldLength = oldText.size();
    const qsizetype newLength = newText.size();
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(oldLength, newLength);
    while (prefix < shorter && oldText[prefix] == newText[prefix])
        ++prefix;
    while (prefix > 0 && !(isGraphemeBoundary(oldText, prefix) && isGraphemeBoundary(newText, prefix)))
        --prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && oldText[oldLength - 1 - suffix] == newText[newLength - 1 - suffix])
        ++suffix;
    while (suffix > 0 && !(isGraphemeBoundary(oldText, oldLength - suffix) && isGraphemeBoundary(newText, newLength - suffix)))
        --suffix;
    const qsizetype delta = newLength - oldLength;
    const qsizetype middle = std::max<qsizetype>(0, newLength - prefix - suffix);
    const auto map = [&](qsizetype x) {
        qsizetype mapped = x;
        if (x <= prefix)
            mapped = x;
        else if (x < oldLength - suffix)
            mapped = prefix + std::min(x - prefix, middle);
        else
            mapped = std::max<qsizetype>(0, x + delta);
        return std::min(mapped, newLength);
    };
    const qsizetype start = map(std::clamp<qsizetype>(old.location, 0, oldLength));
    const qsizetype end = std::max(start, map(std::min(oldLength, old.location + old.length)));
    return {start, end - start};
}

double MarkdownSourceView::topLine() const
{
    const QTextBlock block = m_text->firstVisibleBlock();
    if (!block.isValid())
        return 0;
    const int lines = std::max(1, block.lineCount());
    const int above = m_text->verticalScrollBar()->value() - block.firstLineNumber();
    return block.blockNumber() + std::clamp(double(above) / lines, 0.0, 1.0);
}

void MarkdownSourceView::reportScroll()
{
    if (m_scheduler.now() < m_suppressEchoUntil)
        return;
    if (m_text->document()->characterCount() - 1 > scrollHighlightLimit)
        scheduleHighlight();
    const double line = topLine();
    if (std::abs(line - m_lastLine) < reportThreshold)
        return;
    m_lastLine = line;
    m_s2p.setLine(line);
}

void MarkdownSourceView::followRequest()
{
    const double line = m_p2s.line();
    if (line < 0 || m_p2s.generation() == m_lastAppliedGeneration)
        return;
    m_lastAppliedGeneration = m_p2s.generation();
    scrollSource(line);
}

void MarkdownSourceView::scrollSource(double line)
{
    if (!std::isfinite(line) || line < 0)
        return;
    QTextDocument *document = m_text->document();
    const int last = document->blockCount() - 1;
    const double whole = std::floor(line);
    const int index = whole > last ? last : int(whole);
    const QTextBlock block = document->findBlockByNumber(index);
    const int lines = std::max(1, block.lineCount());
    // The part past the last line counts in that line's heights, as whole visual lines.
    const double visual = std::round((line - index) * lines);
    m_suppressEchoUntil = m_scheduler.now() + echoWindow;
    m_text->verticalScrollBar()->setValue(int(std::min<double>(block.firstLineNumber() + visual, INT_MAX)));
}

} // namespace tavrix
