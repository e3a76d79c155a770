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
#include "DAVev/Panel/PanelTextEdit.h"
#include "DAVev/Scratchpad/ScratchpadStore.h"
#include "Platform/Runtime/Scheduler.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tavrix {

ScratchpadPanelView::ScratchpadPanelView(ScratchpadStore &store, platform::Scheduler &scheduler, std::function<void()> copy,
                                         QWidget *parent)
    : QWidget(parent), m_store(store), m_scheduler(scheduler), m_copyNote(std::move(copy))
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
    m_editor = new PanelTextEdit;
    m_editor->setFont(PanelText::font(13, QFont::Normal));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setAttribute(Qt::WA_TranslucentBackground);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->document()->setDocumentMargin(0);
    FieldPalette::apply(*m_editor, PanelInk::primary());
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { m_store.setText(m_editor->toPlainText()); });

    m_placeholder = new PanelLabel(L("scratchpad.placeholder"), PanelText::font(13, QFont::Normal), PanelInk::quaternary());
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setContentsMargins(18, 12, 18, 12);
    m_placeholder->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *inset = new QWidget;
    auto *box = new QVBoxLayout(inset);
    box->setContentsMargins(13, 6, 13, 6);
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
    if (m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
    m_placeholder->setVisible(text.isEmpty());
    m_count->setText(Lp("scratchpad.count", Graphemes::split(text).size()));
    m_copy->setEnabled(!text.isEmpty());
    m_clear->setEnabled(!text.isEmpty());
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
