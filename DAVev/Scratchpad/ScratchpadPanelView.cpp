#include "DAVev/Scratchpad/ScratchpadPanelView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/Graphemes.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/FieldPalette.h"
#include "DAVev/Panel/PanelFooterButton.h"
#include "DAVev/Panel/PanelHintTitle.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "DAVev/Scratchpad/ScratchpadStore.h"
#include "Platform/Runtime/Scheduler.h"

#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace tavrix {

ScratchpadPanelView::ScratchpadPanelView(ScratchpadStore &store, platform::Scheduler &scheduler, platform::SerialQueue::Mode queueMode,
                                         std::function<void()> copy, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_scheduler(scheduler)
    , m_copyNote(std::move(copy))
    , m_countQueue(QStringLiteral("me.melnor.tavrix.scratchpad.count"), scheduler, queueMode)
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHintTitle(L("scratchpad.title"), LauncherModifier::chordHint(LauncherModifier::leftOption, QStringLiteral("N")), QMargins(15, 13, 15, 13)));
    column->addWidget(makeEditor(), 1);
    column->addWidget(makeFooter());
    connect(&store, &ScratchpadStore::textChanged, this, &ScratchpadPanelView::showText);
    showText(store.text());
}

QWidget *ScratchpadPanelView::makeEditor()
{
    auto *area = new QWidget;
    auto *stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    m_editor = new WrapTextEdit;
    m_editor->setFont(PanelText::font(13, QFont::Normal));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setAttribute(Qt::WA_TranslucentBackground);
    m_editor->viewport()->setAutoFillBackground(false);
    FieldPalette::apply(*m_editor, PanelInk::primary());
    connect(m_editor, &WrapTextEdit::textChanged, this, [this] { m_store.setText(m_editor->text()); });

    m_placeholder = new PanelLabel(L("scratchpad.placeholder"), PanelText::font(13, QFont::Normal), PanelInk::quaternary());
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setContentsMargins(18, 12, 18, 12);
    m_placeholder->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *inset = new QWidget;
    auto *box = new QVBoxLayout(inset);
    // The editor's own margin makes up the rest of the 13 × 6 inset.
    box->setContentsMargins(13 - WrapTextEdit::margin, 6 - WrapTextEdit::margin, 13 - WrapTextEdit::margin, 6 - WrapTextEdit::margin);
    box->addWidget(m_editor);
    stack->addWidget(inset, 0, 0);
    stack->addWidget(m_placeholder, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    return area;
}

QWidget *ScratchpadPanelView::makeFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(10);
    m_count = new PanelLabel({}, PanelText::font(11, QFont::Normal), PanelInk::tertiary());
    m_copy = new PanelFooterButton(L("scratchpad.copy"), {.primary = true});
    m_clear = new PanelFooterButton(L("scratchpad.clear"), {});
    connect(m_copy, &QAbstractButton::clicked, this, &ScratchpadPanelView::pressCopy);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_store.setText({}); });
    row->addWidget(m_count);
    row->addStretch(1);
    row->addWidget(m_copy);
    row->addWidget(m_clear);
    return footer;
}

void ScratchpadPanelView::showText(const QString &text)
{
    if (m_editor->text() != text)
        m_editor->setText(text);
    m_placeholder->setVisible(text.isEmpty());
    showCount(text);
    m_copy->setEnabled(!text.isEmpty());
    m_clear->setEnabled(!text.isEmpty());
}

void ScratchpadPanelView::showCount(const QString &text)
{
    ++m_countGeneration;
    if (text.size() <= countedAtOnce) {
        m_uncounted = QString();
        m_count->setText(Lp("scratchpad.count", Graphemes::count(text)));
        return;
    }
    m_uncounted = text;
    if (!m_counting)
        countOnQueue();
}

void ScratchpadPanelView::countOnQueue()
{
    m_counting = true;
    m_countQueue.async<qsizetype>([text = std::exchange(m_uncounted, QString())] { return Graphemes::count(text); },
                                  [view = QPointer(this), generation = m_countGeneration](qsizetype count) {
                                      if (!view)
                                          return;
                                      view->m_counting = false;
                                      if (generation == view->m_countGeneration)
                                          view->m_count->setText(Lp("scratchpad.count", count));
                                      else if (!view->m_uncounted.isNull())
                                          view->countOnQueue();
                                  });
}

// Each press resets its own title; a later press does not hold back an earlier reset.
void ScratchpadPanelView::pressCopy()
{
    m_copyNote();
    m_copy->setTitle(L("scratchpad.copied"));
    m_scheduler.after(copiedDuration, [view = QPointer(this)] {
        if (view)
            view->m_copy->setTitle(L("scratchpad.copy"));
    });
}

} // namespace tavrix
